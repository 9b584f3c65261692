// The command line and the import make and convert songs without a screen:
// no cell of the program's screen is written and nothing is presented.
#include <gtest/gtest.h>

#include <algorithm>

#include "../import/import_fixture.h"
#include "export/export.h"
#include "host/batch/batch_host.h"
#include "host/script/script_host.h"
#include "import/import.h"
#include "program.h"
#include "sound/instrument_bank.h"

namespace {

using namespace importtest;

// A cell counts as written only when it is nonzero, so one written with 0 goes unnoticed, and an
// empty Video passes.
bool NoCellWritten(const Program& p) {
    return std::all_of(p.Video.begin(), p.Video.end(), [](uint16_t cell) { return cell == 0; });
}

// Returns the path of a MIDI file with two notes end to end: key 60 over ticks 0-96, key 64 over
// 96-192.
std::string TwoNotes(const WorkDir& dir) {
    return WriteMidi(dir, "two.mid",
                     MidiCsv({{"0, Note_on_c, 0, 60, 100", "96, Note_off_c, 0, 60, 0",
                               "96, Note_on_c, 0, 64, 100", "192, Note_off_c, 0, 64, 0"}}));
}

TEST(Headless, AnImportDrawsNothing) {
    WorkDir dir;
    host::ScriptHost h;
    Program p(h);
    LoadResidentBank(p);
    const ImportResult r = ImportFile(p, FileName(TwoNotes(dir)), ImportKind::Midi);
    // Stops here on a refusal, since a refused import could leave the screen blank too and the
    // checks below would prove nothing.
    ASSERT_TRUE(r.refusal.empty()) << r.refusal;
    EXPECT_EQ(p.song.MeasureCount, 1);
    EXPECT_TRUE(NoCellWritten(p));
    EXPECT_EQ(h.presents, 0);
}

struct ExportCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores, and
    // must be unique.
    const char* name;
    bool midiInput;
    std::vector<std::string> outputs;
};

class HeadlessExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(HeadlessExport, DrawsNothing) {
    WorkDir dir;
    const ExportCase& c = GetParam();
    ExportRequest request;
    if (c.midiInput) {
        request.input = TwoNotes(dir);
    } else {
        request.input = dir / "four.svt";
        WriteBytes(request.input, SongText(FourQuarters()));
    }
    // Puts each output in the work directory, whatever the current directory is.
    for (const std::string& out : c.outputs) request.outputs.push_back(dir / out);
    host::BatchHost batch;
    Program p(batch);
    ASSERT_EQ(RunExports(p, batch, request), 0);
    // Shows that the conversion really ran: without output, a blank screen would mean little.
    for (const std::string& out : c.outputs) EXPECT_FALSE(ReadBytes(dir / out).empty()) << out;
    EXPECT_TRUE(NoCellWritten(p));
}

// The last argument names each test after its case, as in
// Outputs/HeadlessExport.DrawsNothing/MidiToWav.
INSTANTIATE_TEST_SUITE_P(
    Outputs, HeadlessExport,
    ::testing::Values(ExportCase{"SongToCmfAndMidi", false, {"a.cmf", "a.mid"}},
                      ExportCase{"MidiToSongAndCmf", true, {"b.svt", "b.cmf"}},
                      ExportCase{"MidiToWav", true, {"c.wav"}}),
    [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

}  // namespace
