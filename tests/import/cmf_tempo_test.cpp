// A CMF file's tempo: its ticks to the quarter note over its ticks a second,
// however far apart the header's two words are.
#include <gtest/gtest.h>

#include "../export/export_fixture.h"
#include "import_fixture.h"

namespace {

using namespace importtest;

struct TempoCase {
    const char* name;
    int ticksPerQuarter, ticksPerSecond;
    int tempo;
};

// 4295 s to the quarter is just past what a 32-bit count of microseconds
// holds: cut short, it would be a quarter of 33 ms, the fastest tempo.
const TempoCase kTempoCases[] = {
    {"AsTheSongHasIt", 44, 96, 130},
    {"TheSlowestHeld", 48, 1, 10},
    {"PastThirtyTwoBitsOfMicroseconds", 42950, 10, 10},
    {"LongestQuarter", 65535, 1, 10},
};

// michaeld.cmf with other words for its ticks to the quarter and a second.
std::string SongWithTempoWords(int ticksPerQuarter, int ticksPerSecond) {
    std::string file = ReadBytes(std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf");
    file[0x0A] = char(ticksPerQuarter & 0xFF), file[0x0B] = char(ticksPerQuarter >> 8);
    file[0x0C] = char(ticksPerSecond & 0xFF), file[0x0D] = char(ticksPerSecond >> 8);
    return file;
}

class CmfTempo : public ImportTest, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(CmfTempo, ComesFromTheHeadersTwoWords) {
    const TempoCase& c = GetParam();
    WriteBytes(dir / "tempo.cmf", SongWithTempoWords(c.ticksPerQuarter, c.ticksPerSecond));
    const ImportResult r = Import(dir / "tempo.cmf", ImportKind::Cmf);
    ASSERT_TRUE(r.Ok()) << r.refusal;
    EXPECT_EQ(p->song.Tempo, c.tempo);
}

// The program itself, from the command line: the song file and its report.
TEST_F(ImportTest, TheSlowestTempoIsReportedByTheProgram) {
    WriteBytes(dir / "slow.cmf", SongWithTempoWords(42950, 10));
    const Outcome r = RunStavit({"-o", "slow.svt", "slow.cmf"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Tempo of 0 quarter notes a minute held at 10\n"), std::string::npos) << r.err;
    ASSERT_TRUE(ReadSongText(*p, ReadBytes(dir / "slow.svt")));
    EXPECT_EQ(p->song.Tempo, 10);
}

INSTANTIATE_TEST_SUITE_P(Headers, CmfTempo, ::testing::ValuesIn(kTempoCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
