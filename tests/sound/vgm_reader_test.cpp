// The VGM reader of the tests against a real one (libadplug's VGM player):
// on the driver's own logs both see the same writes in the same order, and
// the reader's times add up to the header's length.
#include <adplug/fprovide.h>
#include <adplug/opl.h>
#include <adplug/vgm.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "vgm_reader.h"

namespace {

// Every write libadplug's player makes of a file.
struct RecordingOpl : Copl {
    std::vector<std::pair<int, int>> writes;
    void write(int reg, int value) override { writes.push_back({reg, value}); }
    void init() override {}
};

std::vector<std::pair<int, int>> PlayerWrites(const std::string& path, bool& loaded) {
    RecordingOpl opl;
    CvgmPlayer player(&opl);
    CProvider_Filesystem files;
    loaded = player.load(path, files);
    if (loaded)
        while (player.update()) {
        }
    return opl.writes;
}

struct LogFile {
    const char* name;
    bool probe;  // in testdata/probes/, else one of the four songs' logs beside the clone
};

class DriverLogs : public ::testing::TestWithParam<LogFile> {};

TEST_P(DriverLogs, ReadAsTheRealPlayerReadsThem) {
    const std::string path = GetParam().probe
        ? std::string(STAVIT_TESTDATA) + "/probes/" + GetParam().name + "_122.vgm"
        : std::string(STAVIT_DRIVER_SONGS) + "/" + GetParam().name + "_122.vgm";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no card driver log " << path << " (these logs are kept out of the repository)";
    const vgm::File f = vgm::ReadFile(path);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.version, 0x151u);
    EXPECT_EQ(f.ym3812Clock, 3579545u);
    EXPECT_EQ(f.endSample, f.totalSamples);
    EXPECT_EQ(f.loopOffset, 0u);
    ASSERT_FALSE(f.writes.empty());
    for (size_t i = 1; i < f.writes.size(); ++i) ASSERT_LE(f.writes[i - 1].sample, f.writes[i].sample);
    bool loaded = false;
    std::vector<std::pair<int, int>> theirs = PlayerWrites(path, loaded);
    ASSERT_TRUE(loaded);
    std::vector<std::pair<int, int>> ours;
    for (const vgm::Write& w : f.writes) ours.push_back({w.reg, w.value});
    EXPECT_EQ(ours, theirs);
}

INSTANTIATE_TEST_SUITE_P(Files, DriverLogs,
                         ::testing::Values(LogFile{"01", false}, LogFile{"15", false}, LogFile{"FUNKY", false},
                                           LogFile{"VOLTEST", false}, LogFile{"rhythm_drums", true},
                                           LogFile{"steal_same_tick", true}),
                         [](const auto& info) { return "Log" + std::string(info.param.name); });

std::string Header(uint32_t dataOffset = 0x4C) {
    std::string b(0x80, '\0');
    b.replace(0, 4, "Vgm ");
    b[0x08] = 0x51, b[0x09] = 0x01;
    b[0x34] = char(dataOffset);
    return b;
}

// The file as it should be: its end-of-file offset set.
std::string Sized(std::string b) {
    const uint32_t eof = uint32_t(b.size() - 4);
    for (int i = 0; i < 4; ++i) b[4 + i] = char(eof >> (8 * i));
    return b;
}

// Each wait command and the time it adds; a file that is not whole is refused.
TEST(VgmReader, WaitsAddUpAndDamageIsRefused) {
    const vgm::File f = vgm::Read(Sized(Header() + std::string("\x5A\x20\x01\x61\x10\x27\x5A\x20\x02\x62\x63"
                                                              "\x70\x7F\x5A\x20\x03\x66", 17)));
    ASSERT_EQ(f.error, "");
    ASSERT_EQ(f.writes.size(), 3u);
    EXPECT_EQ(f.writes[0].sample, 0u);
    EXPECT_EQ(f.writes[1].sample, 10000u);
    EXPECT_EQ(f.writes[2].sample, 10000u + 735 + 882 + 1 + 16);
    EXPECT_EQ(f.endSample, f.writes[2].sample);
    struct Damage {
        std::string bytes, error;
    };
    for (const Damage& d : {Damage{Sized(Header() + "\x5A\x20"), "cut-off write"},
                            Damage{Sized(Header() + "\x5A\x20\x01"), "commands run past the end"},
                            Damage{Sized(Header() + "\x52\x20\x01\x66"), "unknown command 82"},
                            Damage{Header() + "\x66", "end-of-file offset"},
                            Damage{Sized(Header().replace(0, 4, "VGM ") + "\x66"), "no VGM header"}})
        EXPECT_EQ(vgm::Read(d.bytes).error.find(d.error), 0u) << d.error << ": " << vgm::Read(d.bytes).error;
}

}  // namespace
