// The import from the command line (the real program, no terminal) and in
// the editor (over the script host): the song file written, the report on
// stderr or in its box, refusals with their reason and nothing written.
#include <gtest/gtest.h>

#include <algorithm>

#include "../files/files_fixture.h"
#include "import_fixture.h"

namespace {

using namespace importtest;

std::string Tune(const WorkDir& dir, const std::string& name = "tune.mid") {
    return WriteMidi(dir, name,
                     MidiCsv({{"0, Tempo, 500000", "0, Time_signature, 3, 2, 24, 8"},
                              {"0, Program_c, 0, 56", "0, Note_on_c, 0, 67, 90", "100, Note_off_c, 0, 67, 0",
                               "96, Note_on_c, 0, 69, 90", "192, Note_off_c, 0, 69, 0", "192, Note_on_c, 0, 71, 90",
                               "576, Note_off_c, 0, 71, 0"}}));
}

const char kTuneReport[] =
    "stavit: tune.mid: 3 notes in 1 voice, 2 measures of 3/4, Tempo 120\n"
    "stavit: tune.mid: 1 note start or end moved to the nearest sixteenth (at most 0.17)\n"
    "stavit: tune.mid: No key signature: C major, the key of the most notes\n";

TEST(ImportCommandLine, MidiToSongFileWithTheReportOnStderr) {
    WorkDir dir;
    Tune(dir);
    const Outcome r = RunStavit({"-o", "tune.svt", "tune.mid"}, dir.path.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, kTuneReport);
    EXPECT_EQ(r.out, "");
    // The song file is the song the import makes.
    host::ScriptHost h;
    Program p(h);
    Startup(p);
    ASSERT_TRUE(ImportFile(p, FileName(dir / "tune.mid"), ImportKind::Midi).Ok());
    EXPECT_EQ(ReadBytes(dir / "tune.svt"), SongFileBytes(p));
    EXPECT_EQ(p.song.InstrumentNames[p.song.VoiceInstrument[1]], "TRUMPETJ");
}

// A .mid input serves every output as the song it makes: the CMF file is
// the one its song file converts to.
TEST(ImportCommandLine, MidiInputForEveryOutput) {
    WorkDir dir;
    Tune(dir, "Tune.MIDI");
    Outcome r = RunStavit({"-o", "a.svt", "-o", "a.cmf", "-o", "a.mid", "-o", "a.wav", "-o", "a.vgm", "Tune.MIDI"},
                          dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunStavit({"-o", "b.cmf", "a.svt"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / "a.cmf"), ReadBytes(dir / "b.cmf"));
    EXPECT_GT(ReadBytes(dir / "a.wav").size(), 44u);
    EXPECT_EQ(ReadBytes(dir / "a.vgm").substr(0, 4), "Vgm ");
    // The song's voice, named after the instrument it plays.
    EXPECT_NE(ReadBytes(dir / "a.mid").find("TRUMPETJ"), std::string::npos);
}

// A CMF input: a song file of its music; with --import, every output is of
// that song (its MIDI file has voices, not the file's channels).
TEST(ImportCommandLine, CmfInputAsSongFileAndWithImport) {
    WorkDir dir;
    WriteBytes(dir / "four.svt", SongText(FourQuarters()));
    ASSERT_EQ(RunStavit({"-o", "four.cmf", "four.svt"}, dir.path.string()).status, 0);
    Outcome r = RunStavit({"-o", "back.svt", "-o", "plain.mid", "four.cmf"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind("stavit: four.cmf: 4 notes in 1 voice, 1 measure of 4/4, Tempo 120\n", 0), 0u) << r.err;
    EXPECT_NE(ReadBytes(dir / "plain.mid").find("Channel 1"), std::string::npos);
    r = RunStavit({"--import", "-o", "song.mid", "four.cmf"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadBytes(dir / "song.mid").find("PIANOJ"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir / "song.mid").find("Channel 1"), std::string::npos);
    // The song file converts to the CMF file it came from.
    r = RunStavit({"-o", "again.cmf", "back.svt"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / "again.cmf"), ReadBytes(dir / "four.cmf"));
}

TEST(ImportCommandLine, RefusedFileExitsOneAndWritesNothing) {
    WorkDir dir;
    WriteMidi(dir, "two.mid", MidiCsv({{"0, Note_on_c, 0, 60, 90", "96, Note_off_c, 0, 60, 0"}}, 96, 2));
    const Outcome r = RunStavit({"-o", "two.svt", "-o", "two.wav", "two.mid"}, dir.path.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "stavit: two.mid: FILE LOAD ERROR ! ! (format 2 MIDI files are not read)\n");
    EXPECT_FALSE(fs::exists(dir / "two.svt"));
    EXPECT_FALSE(fs::exists(dir / "two.wav"));
    const Outcome missing = RunStavit({"-o", "none.svt", "none.mid"}, dir.path.string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "stavit: none.mid: FILE LOAD ERROR ! ! (file not found)\n");
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

const UsageCase kUsageCases[] = {
    {"SongFileFromASong", {"-o", "b.svt", "a.svt"}, "stavit: 'b.svt' is made from a .CMF, .MID or score input, not from a song\n"},
    {"ImportOfASong", {"--import", "a.svt"}, "stavit: 'a.svt' is not a .CMF, .MID or MusicXML file to import\n"},
    {"ImportWithoutAFile", {"--import"}, "stavit: --import needs a file (.CMF, .MID or a score)\n"},
    {"ImportWithAValue", {"--import=x", "a.cmf"}, "stavit: option '--import' takes no value\n"},
    {"UnknownInput", {"-o", "b.svt", "a.txt"}, "stavit: 'a.txt' is not a .SVT song, a .CMF, a .MID or a MusicXML file\n"},
};

struct UsageCases : ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageCases, AreRefusedWithStatusTwo) {
    WorkDir dir;
    const Outcome r = RunStavit(GetParam().args, dir.path.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string(GetParam().message) + "Try 'stavit --help' for more information.\n");
}

INSTANTIATE_TEST_SUITE_P(CommandLine, UsageCases, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- In the editor -------------------------------------------------------

bool AnyScreenHas(const WatchingHost& h, const std::string& text) {
    return std::any_of(h.screens.begin(), h.screens.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
}

struct EditorImport : ::testing::Test {
    WorkDir dir;
    WatchingHost h;
    std::unique_ptr<Program> p = std::make_unique<Program>(h);
    void SetUp() override {
        fs::create_directory(dir.path / "music");
        Startup(*p);
    }
};

TEST_F(EditorImport, MidiFileBecomesANewUnsavedSongWithItsReportBox) {
    Tune(dir, "music/tune.mid");
    h.Key("x");  // closes the report
    LoadFileAtStart(*p, dir / "music/tune.mid");
    EXPECT_EQ(p->SongTitle, "TUNE.SVT");
    EXPECT_FALSE(p->SongSaved);
    EXPECT_EQ(p->SongPath, dir / "music/");  // saved beside the file it came from
    EXPECT_EQ(p->song.MeasureCount, 2);
    EXPECT_EQ(p->song.SignatureText, "3/4");
    EXPECT_TRUE(AnyScreenHas(h, "Import Report"));
    EXPECT_TRUE(AnyScreenHas(h, "3 notes in 1 voice, 2 measures of 3/4, Tempo 120"));
    EXPECT_TRUE(AnyScreenHas(h, "No key signature: C major, the key of the most notes"));
    // Any key closed it: the screen is the editor's again.
    std::string screen(2000, ' ');
    for (int i = 0; i < 2000; ++i) screen[size_t(i)] = char(p->Video[size_t(i)] & 0xFF);
    EXPECT_EQ(screen.find("Import Report"), std::string::npos);
    EXPECT_NE(screen.find("TUNE.SVT"), std::string::npos);
    EXPECT_TRUE(h.ScriptEmpty());
}

TEST_F(EditorImport, ReportBoxWaitsForAKeyInMessageBoxColours) {
    Tune(dir, "music/tune.mid");
    EXPECT_THROW(LoadFileAtStart(*p, dir / "music/tune.mid"), host::ScriptEnded);  // no key yet
    std::string screen(2000, ' ');
    for (int i = 0; i < 2000; ++i) screen[size_t(i)] = char(p->Video[size_t(i)] & 0xFF);
    const size_t at = screen.find("3 notes in 1 voice");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(p->Video[at] >> 8, 31);
}

// A line too long for the box goes on below it, broken between words.
TEST_F(EditorImport, LongReportLinesGoOnBelow) {
    const std::string longLine = "3019 note starts and ends moved to the nearest sixteenth, and more words past the edge";
    EXPECT_THROW(ShowImportReport(*p, {"Summary", longLine}), host::ScriptEnded);
    std::string screen(2000, ' ');
    for (int i = 0; i < 2000; ++i) screen[size_t(i)] = char(p->Video[size_t(i)] & 0xFF);
    const size_t first = screen.find("3019 note starts and ends moved to the nearest sixteenth, and more words");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(screen.substr(first + 80, 17), "  past the edge  ");
}

TEST_F(EditorImport, RefusedFileShowsTheLoadErrorBoxAndKeepsTheSong) {
    WriteBytes(dir / "four.svt", SongText(FourQuarters()));
    LoadFileAtStart(*p, dir / "four.svt");
    const std::string before = SongFileBytes(*p);
    WriteMidi(dir, "music/two.mid", MidiCsv({{"0, Note_on_c, 0, 60, 90", "96, Note_off_c, 0, 60, 0"}}, 96, 2));
    h.Key("x");
    LoadFileAtStart(*p, dir / "music/two.mid");
    EXPECT_TRUE(AnyScreenHas(h, "FILE LOAD ERROR ! !"));
    EXPECT_TRUE(AnyScreenHas(h, "format 2 MIDI files are not read"));
    EXPECT_EQ(SongFileBytes(*p), before);
    EXPECT_EQ(p->SongTitle, "four.svt");
    EXPECT_TRUE(p->SongSaved);
}

// A reason too long for one row of the box goes on in the next, whole words.
TEST_F(EditorImport, LongRefusalIsShownWhole) {
    WriteBytes(dir / "music/t.musicxml", "<?xml version=\"1.0\"?><score-timewise version=\"4.0\"/>");
    h.Key("x");
    LoadFileAtStart(*p, dir / "music/t.musicxml");
    EXPECT_TRUE(AnyScreenHas(h, "score-timewise MusicXML is not read"));
    EXPECT_TRUE(AnyScreenHas(h, "(only score-partwise)"));
}

TEST_F(EditorImport, CmfFileWithImportBecomesASong) {
    WriteBytes(dir / "four.svt", SongText(FourQuarters()));
    ASSERT_EQ(RunStavit({"-o", "music/four.cmf", "four.svt"}, dir.path.string()).status, 0);
    h.Key("x");
    LoadFileAtStart(*p, dir / "music/four.cmf", true);
    EXPECT_EQ(p->SongTitle, "FOUR.SVT");
    EXPECT_EQ(p->song.MeasureCount, 1);
    EXPECT_EQ(StripMeasure(p->song.MeasureNotes[1][1]), "449451453454");
    EXPECT_FALSE(p->SongSaved);
}

// A song brought back unsaved is not given up unasked.
TEST_F(EditorImport, UnsavedSongIsKeptOnNo) {
    Tune(dir, "music/tune.mid");
    p->song.MeasureCount = 2;
    p->SongSaved = false;
    h.Key("n");
    LoadFileAtStart(*p, dir / "music/tune.mid");
    EXPECT_EQ(p->song.MeasureCount, 2);
    EXPECT_EQ(p->SongTitle, "UNTITLED.SVT");
}

// Said yes to, a refused file still gives nothing up: the song brought back
// stays, unsaved, where it was (and so in the recovery copy).
TEST_F(EditorImport, UnsavedSongIsKeptWhenTheFileIsRefused) {
    WriteBytes(dir / "four.svt", SongText(FourQuarters()));
    LoadFileAtStart(*p, dir / "four.svt");
    p->SongSaved = false;
    const std::string before = SongFileBytes(*p);
    const std::string location = p->SongPath;
    WriteMidi(dir, "music/two.mid", MidiCsv({{"0, Note_on_c, 0, 60, 90", "96, Note_off_c, 0, 60, 0"}}, 96, 2));
    h.Key("y");
    h.Key("x");
    LoadFileAtStart(*p, dir / "music/two.mid");
    EXPECT_TRUE(AnyScreenHas(h, "format 2 MIDI files are not read"));
    EXPECT_EQ(SongFileBytes(*p), before);
    EXPECT_EQ(p->SongTitle, "four.svt");
    EXPECT_FALSE(p->SongSaved);
    EXPECT_EQ(p->SongPath, location);
    EXPECT_TRUE(h.ScriptEmpty());
}

// A file that needs every kind of change a MIDI file can: the box lists
// each line the command line reports, none left off at its foot.
TEST_F(EditorImport, ReportBoxShowsEveryLineOfTheLongestReport) {
    TrackText conductor = {"0, Time_signature, 2, 1, 24, 8", "384, Time_signature, 3, 2, 24, 8",
                           "0, Tempo, 1000000", "96, Tempo, 500000"};
    TrackText a = {"0, Program_c, 0, 5", "96, Program_c, 0, 6",
                   "0, Note_on_c, 0, 60, 90", "100, Note_off_c, 0, 60, 0",           // off the grid
                   "192, Note_on_c, 0, 61, 90", "192, Note_off_c, 0, 61, 0",         // no length
                   "288, Note_on_c, 0, 62, 90", "290, Note_off_c, 0, 62, 0",         // a grace note
                   "288, Note_on_c, 0, 64, 80", "384, Note_off_c, 0, 64, 0",
                   "384, Note_on_c, 0, 5, 90", "480, Note_off_c, 0, 5, 0",           // too low
                   "480, Note_on_c, 0, 48, 90", "2400, Note_off_c, 0, 48, 0",        // five measures
                   "22656, Note_on_c, 0, 52, 90", "23424, Note_off_c, 0, 52, 0",     // past the end
                   "23040, Note_on_c, 0, 50, 90", "23136, Note_off_c, 0, 50, 0"};    // after it
    TrackText b = {"0, Program_c, 1, 40"};
    for (int key : {60, 64, 67, 72, 76}) {
        a.push_back("3000, Note_on_c, 0, " + std::to_string(key) + ", 90");
        a.push_back("3096, Note_off_c, 0, " + std::to_string(key) + ", 0");
        b.push_back("3000, Note_on_c, 1, " + std::to_string(key - 1) + ", 90");
        b.push_back("3096, Note_off_c, 1, " + std::to_string(key - 1) + ", 0");
    }
    const TrackText c = {"0, Note_on_c, 2, 70, 90", "96, Note_off_c, 2, 70, 0"};
    const TrackText drums = {"0, Note_on_c, 9, 36, 90", "48, Note_off_c, 9, 36, 0"};
    WriteMidi(dir, "music/all.mid", MidiCsv({conductor, a, b, c, drums}));
    const Outcome r = RunStavit({"-o", "all.svt", "music/all.mid"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(r.err.substr(at, end - at).substr(std::string("stavit: music/all.mid: ").size()));
    ASSERT_GE(lines.size(), 19u) << r.err;
    EXPECT_THROW(LoadFileAtStart(*p, dir / "music/all.mid"), host::ScriptEnded);  // the box waits
    std::string screen(2000, ' ');
    for (int i = 0; i < 2000; ++i) screen[size_t(i)] = char(p->Video[size_t(i)] & 0xFF);
    for (const std::string& line : lines) EXPECT_NE(screen.find(line), std::string::npos) << line;
}

TEST(ImportedTitle, IsTheFileNameAsASongName) {
    EXPECT_EQ(ImportedTitle("dir/tune.mid"), "TUNE.SVT");
    EXPECT_EQ(ImportedTitle("My.Song.midi"), "MY_SONG.SVT");
    EXPECT_EQ(ImportedTitle("averyveryverylongname.mid"), "AVERYVERYVERYLON.SVT");
    EXPECT_EQ(ImportedTitle(".mid"), "UNTITLED.SVT");
}

}  // namespace
