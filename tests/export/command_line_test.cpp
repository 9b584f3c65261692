// The command line as a shell uses it: help, version, usage errors, and the
// CMF export with the failures that must leave no file behind.
#include <gtest/gtest.h>

#include "export_fixture.h"

namespace {

using namespace exporttest;

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;  // on stdout, "" for nothing
    const char* err;  // on stderr, "" for nothing
};

class CommandLine : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CommandLine, AnswersWithItsStatus) {
    const UsageCase& c = GetParam();
    WorkDir dir;
    Outcome r = RunStavit(c.args, dir.path.string());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (!*c.out) {
        EXPECT_EQ(r.out, "");
    }
    if (!*c.err) {
        EXPECT_EQ(r.err, "");
    }
    if (c.status == 2) {
        // One line, then the hint.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        EXPECT_NE(r.err.find("Try 'stavit --help'"), std::string::npos);
    }
    // Nothing was written anywhere.
    EXPECT_TRUE(fs::is_empty(dir.path));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        UsageCase{"Help", {"--help"}, 0, "Usage: stavit [--import] [FILE]", ""},
        UsageCase{"ShortHelp", {"-h"}, 0, "-o, --output=OUT", ""},
        UsageCase{"Version", {"--version"}, 0, "STAVIT MUSIC UTILITY Ver.1.0\n", ""},
        UsageCase{"ShortVersion", {"-V"}, 0, "STAVIT MUSIC UTILITY", ""},
        UsageCase{"UnknownOption", {"--frobnicate"}, 2, "", "unknown option '--frobnicate'"},
        UsageCase{"UnknownShortOption", {"-q"}, 2, "", "unknown option '-q'"},
        UsageCase{"OutputWithoutValue", {"-o"}, 2, "", "option '-o' needs a value"},
        UsageCase{"ValueForAnOptionWithout", {"--version=2"}, 2, "", "option '--version' takes no value"},
        UsageCase{"ValueForHelp", {"--help=all"}, 2, "", "option '--help' takes no value"},
        UsageCase{"UnknownLetterAfterALongOption", {"--help", "-qh"}, 2, "", "unknown option '-q'"},
        UsageCase{"MissingInput", {"-o", "out.cmf"}, 2, "", "-o needs an input file"},
        UsageCase{"TwoInputs", {"-o", "out.cmf", "a.svt", "b.svt"}, 2, "", "one file at a time"},
        UsageCase{"TwoFilesForTheEditor", {"a.svt", "b.svt"}, 2, "", "one file at a time"},
        UsageCase{"InputOfAnotherKind", {"-o", "out.cmf", "song.txt"}, 2, "", "is not a .SVT song, a .CMF, a .MID or a MusicXML file"},
        UsageCase{"OutputOfAnotherKind", {"-o", "out.mp3", "song.svt"}, 2, "", "is not a .cmf, .wav, .mid, .vgm, .musicxml, .xml, .mxl or .svt file"},
        UsageCase{"MaxSecondsAlone", {"--max-seconds=5"}, 2, "", "--max-seconds goes with -o"},
        UsageCase{"MaxSecondsNotANumber", {"--max-seconds=soon", "-o", "a.wav", "a.cmf"}, 2, "", "--max-seconds needs"},
        UsageCase{"MaxSecondsBeyondAnHour", {"--max-seconds=3601", "-o", "a.wav", "a.cmf"}, 2, "", "up to 3600"},
        UsageCase{"TuningUnknown", {"--tuning=just", "-o", "a.wav", "a.cmf"}, 2, "", "--tuning is a440 or card, not 'just'"},
        UsageCase{"TuningWithoutValue", {"--tuning"}, 2, "", "option '--tuning' needs a value"},
        UsageCase{"InputThatDoesNotExist", {"-o", "out.cmf", "nosuch.svt"}, 1, "",
                  "stavit: nosuch.svt: FILE LOAD ERROR ! ! (file not found)\n"},
        UsageCase{"CmfInputThatDoesNotExist", {"-o", "out.mid", "nosuch.cmf"}, 1, "",
                  "nosuch.cmf: FILE LOAD ERROR ! ! (file not found)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Help or version that cannot be written (a full disk) is a failure.
TEST(CommandLineOutput, UnwritableStandardOutputFails) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const char* option : {"--help", "--version"}) {
        const std::string command = std::string(STAVIT_BINARY) + " " + option + " >/dev/full 2>/dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 1) << option;
    }
}

// The example of four quarter notes: the image byte for byte.
TEST(CmfExport, FourQuarterSongIsTheExampleImage) {
    WorkDir dir;
    WriteBytes(dir / "four.svt", SongText(FourQuarters()));
    Outcome r = RunStavit({"-o", "X.CMF", "four.svt"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string expected =
        std::string("CTMF\x01\x01\x28\x00\x48\x00\x30\x00\x60\x00\x00\x00\x00\x00\x00\x00", 20) +
        std::string("\x01", 1) + std::string(15, '\0') + std::string("\x01\x00\x78\x00", 4) +
        std::string("\x01\x31\x4E\x00\xF2\xF2\x64\x74\x00\x00\x08", 11) + std::string(5 + 16, '\0') +
        std::string("\x00\xB0\x67\x00\x00\xC0\x00"
                    "\x00\x90\x3C\x64\x30\x90\x3C\x00\x00\x90\x3E\x64\x30\x90\x3E\x00"
                    "\x00\x90\x40\x64\x30\x90\x40\x00\x00\x90\x41\x64\x30\x90\x41\x00"
                    "\x00\xFF\x2F", 42);
    ASSERT_EQ(expected.size(), 114u);
    EXPECT_EQ(ReadBytes(dir / "X.CMF"), expected);
}

// Empty measures at the end of a file (an older version wrote them) are no
// part of its song: it converts as the song without them.
TEST(CmfExport, EmptyMeasuresAtTheEndAreNoPartOfTheSong) {
    WorkDir dir;
    FileSong trailing = FourQuarters();
    trailing.measures[0].push_back("");
    trailing.measures[0].push_back("");
    WriteBytes(dir / "four.svt", SongText(FourQuarters()));
    WriteBytes(dir / "trailing.svt", SongText(trailing));
    ASSERT_EQ(RunStavit({"-o", "A.CMF", "four.svt"}, dir.path.string()).status, 0);
    Outcome r = RunStavit({"-o", "B.CMF", "trailing.svt"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(ReadBytes(dir / "B.CMF"), ReadBytes(dir / "A.CMF"));
}

// Several outputs of one input, and a CMF input written back as loaded.
TEST(CmfExport, SeveralOutputsAndACmfInput) {
    WorkDir dir;
    WriteBytes(dir / "four.svt", SongText(FourQuarters()));
    Outcome r = RunStavit({"-o", "a.cmf", "--output=b.mid", "-o", "c.wav", "four.svt"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / "a.cmf").size(), 114u);
    EXPECT_EQ(ReadBytes(dir / "b.mid").substr(0, 4), "MThd");
    EXPECT_EQ(ReadBytes(dir / "c.wav").substr(0, 4), "RIFF");

    // From a CMF input the file as loaded, rounded to whole words as a save writes it.
    std::string odd = ReadBytes(dir / "a.cmf") + std::string("\x00", 1);
    WriteBytes(dir / "odd.cmf", odd);
    r = RunStavit({"-o", "back.cmf", "odd.cmf"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / "back.cmf"), odd + std::string("\x00", 1));
}

struct FailureCase {
    const char* name;
    std::string input;        // file name in the work directory
    std::string inputBytes;
    std::string output;       // relative to the work directory
    const char* message;
};

class ExportFailure : public ::testing::TestWithParam<FailureCase> {};

FileSong IncompleteSong() {
    // Voice 2 leaves measure 3 empty.
    FileSong s;
    s.voices = 2;
    const std::string whole = " 401";  // a whole note C4
    s.measures = {{whole, whole, whole}, {whole, whole, ""}};
    return s;
}

// Exit status 1, the message on stderr, and no output file: an old one stays as it was.
TEST_P(ExportFailure, LeavesNoFile) {
    const FailureCase& c = GetParam();
    WorkDir dir;
    WriteBytes(dir / c.input, c.inputBytes);
    WriteBytes(dir / "blocker", "a file where a directory should be");
    for (const char* out : {"out.cmf", "out.wav", "out.mid", "out.vgm"}) {
        std::string target = c.output.empty() ? out : c.output + "/" + out;
        Outcome r = RunStavit({"-o", target, c.input}, dir.path.string());
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir / target)) << target;
    }
    // A file of the output's name is left untouched.
    if (c.output.empty()) {
        WriteBytes(dir / "old.cmf", "old contents");
        EXPECT_EQ(RunStavit({"-o", "old.cmf", c.input}, dir.path.string()).status, 1);
        EXPECT_EQ(ReadBytes(dir / "old.cmf"), "old contents");
    }
    // Nothing but what the test put there.
    for (auto& e : fs::directory_iterator(dir.path)) {
        std::string n = e.path().filename().string();
        EXPECT_TRUE(n == c.input || n == "blocker" || n == "old.cmf") << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ExportFailure,
    ::testing::Values(
        FailureCase{"IncompleteSong", "short.svt", SongText(IncompleteSong()), "",
                    "stavit: short.svt: Checksum Error in Voice # 2 At Measure # 3\n"},
        FailureCase{"NotASongFile", "junk.svt", ",\r\nnot a song\r\n", "",
                    "stavit: junk.svt: FILE LOAD ERROR ! ! (not a song file)\n"},
        FailureCase{"SongCutShort", "cut.svt", "1\r\n1\r\n1\r\n", "", "cut.svt: FILE LOAD ERROR ! ! (the file ends early)"},
        FailureCase{"SongWithoutMeasures", "empty.svt", SongText(FileSong{}), "", "empty.svt: Stavit File not Converted"},
        FailureCase{"OldCmfVersion", "old10.cmf", std::string("CTMF\x00\x01", 6) + std::string(60, '\0'), "",
                    "old10.cmf: Old version not supported.\n"},
        FailureCase{"EmptyCmfFile", "empty.cmf", "", "", "stavit: empty.cmf: FILE LOAD ERROR ! ! (the file is empty)\n"},
        FailureCase{"MissingOutputDirectory", "four.svt", SongText(FourQuarters()), "no/such/dir",
                    "cannot write (path not found)"},
        FailureCase{"OutputDirectoryIsAFile", "four.svt", SongText(FourQuarters()), "blocker", "cannot write"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Names outside ASCII reach the files the shell named, in their directory.
TEST(CmfExport, NamesAsTheSystemHasThem) {
    using namespace exporttest;
    WorkDir dir;
    fs::create_directory(dir.path / "chansons été");
    WriteBytes(dir / "chansons été/Frère.svt", SongText(FourQuarters()));
    Outcome r = RunStavit({"-o", "chansons été/Frère.cmf", "chansons été/Frère.svt"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / "chansons été/Frère.cmf").size(), 114u);
}

}  // namespace

namespace {

// A directory the user may not write to (root may write anywhere).
TEST(CmfExport, ReadOnlyOutputLeavesNoFile) {
    using namespace exporttest;
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    WorkDir dir;
    WriteBytes(dir / "four.svt", SongText(FourQuarters()));
    fs::create_directory(dir.path / "locked");
    fs::permissions(dir.path / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    for (const char* out : {"locked/out.cmf", "locked/out.wav", "locked/out.mid", "locked/out.vgm"}) {
        Outcome r = RunStavit({"-o", out, "four.svt"}, dir.path.string());
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_NE(r.err.find("cannot write (the directory does not take a new file)"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_empty(dir.path / "locked"));
    // An existing file the user may not write keeps its contents.
    WriteBytes(dir / "kept.cmf", "old contents");
    fs::permissions(dir.path / "kept.cmf", fs::perms::owner_read);
    Outcome r = RunStavit({"-o", "kept.cmf", "four.svt"}, dir.path.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kept.cmf: cannot write (the file is read-only)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(dir / "kept.cmf"), "old contents");
    fs::permissions(dir.path / "locked", fs::perms::owner_all);
}

}  // namespace

namespace {

// Past the file-size limit (ulimit -f) an export fails as on a full disk: its
// message, status 1, no temporary file, and the old file as it was.
TEST(CmfExport, FileSizeLimitIsAFullDisk) {
    using namespace exporttest;
    WorkDir dir;
    WriteBytes(dir / "four.svt", SongText(FourQuarters()));
    WriteBytes(dir / "old.wav", "old contents");
    for (const char* out : {"new.wav", "old.wav"}) {
        const std::string command = "cd '" + dir.path.string() + "' && ulimit -f 8 && exec '" + STAVIT_BINARY +
                                    "' -o " + out + " four.svt </dev/null 2>err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << out << " ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1) << out;
        EXPECT_EQ(ReadBytes(dir / "err.txt"), std::string("stavit: ") + out + ": cannot write (disk full)\n");
    }
    EXPECT_FALSE(fs::exists(dir / "new.wav"));
    EXPECT_EQ(ReadBytes(dir / "old.wav"), "old contents");
    for (const auto& entry : fs::directory_iterator(dir.path)) {
        const std::string n = entry.path().filename().string();
        EXPECT_TRUE(n == "four.svt" || n == "old.wav" || n == "err.txt") << n;
    }
}

}  // namespace
