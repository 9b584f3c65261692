#include <gtest/gtest.h>

#include <utility>

#include "files/own_files.h"
#include "files/settings.h"
#include "files/song_file.h"
#include "files/song_info.h"
#include "../files/files_fixture.h"
#include "screen/keyboard_mouse.h"
#include "screen/message_boxes.h"
#include "shell/errors.h"

namespace {

// What the menu does with a save: a run-time error goes to the trap.
void SaveAsTheMenuDoes(Program& p) {
    try {
        SaveSongFile(p);
    } catch (const RunTimeError& e) {
        ErrorTrap(p, e.number);
    }
}

struct MessageCase {
    int number;
    const char* trapText;
    const char* boxText;
};

class Messages : public FilesTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(Messages, TrapAndBoxNameTheError) {
    const MessageCase& c = GetParam();
    // The box, then the save dialog again, left with Esc: the screen the last
    // operation saved comes back.
    PrintAt(p, "the editor", 5, 5, 112);
    SaveWholeScreen(p);
    const auto editor = p.Video;
    FillRegion(p, 1, 1, 25, 80, 71);  // what the failing operation drew
    h.Type("x");
    h.Key(keys::Esc);
    ErrorTrap(p, c.number);
    EXPECT_TRUE(h.Shown(c.trapText, 14, 32));
    EXPECT_TRUE(h.Shown("ERROR!   ERROR!", 12, 33));
    EXPECT_TRUE(h.Shown("Press Any Key", 16, 34));
    EXPECT_EQ(h.ColourWhenShown(c.trapText, 14, 32), 78);
    EXPECT_TRUE(h.Shown("SAVE SONG FILE", 10, 36));
    EXPECT_EQ(p.Video, editor);
    EXPECT_TRUE(h.ScriptEmpty());

    // The dialogs' box returns to its caller with the screen as it was.
    FillRegion(p, 1, 1, 25, 80, 110);
    const auto picker = p.Video;
    h.Key(keys::Enter);
    DosErrorBox(p, c.number);
    EXPECT_TRUE(h.Shown(c.boxText, 14, 30));
    EXPECT_EQ(p.Video, picker);
}

INSTANTIATE_TEST_SUITE_P(ErrorNumbers, Messages,
                         ::testing::Values(MessageCase{72, "Disk Media Error!", "Disk Media Error!"},
                                           MessageCase{71, "Disk Not Ready Error!", "Disk Not Ready Error!"},
                                           MessageCase{57, "Disk I/O Error!", "Disk I/O Error!"},
                                           MessageCase{61, "Disk Full Error!", "Disk Full Error!"},
                                           MessageCase{64, "Illegal File Name Error!", "Illegal File Name Error!"},
                                           MessageCase{76, "Invalid Path Error!", "Invalid Path Error!"},
                                           MessageCase{53, "DOS FILE ERROR", "DOS File Error!"},
                                           MessageCase{0, "DOS FILE ERROR", "DOS File Error!"}),
                         [](const auto& info) { return "error_" + std::to_string(info.param.number); });

// --- Saving under real failures: the message, and nothing lost -------------

struct SaveFailure {
    const char* name;
    void (*prepare)(Program& p);  // makes the failure; the song file is SONG.SVT in SongPath
    const char* message;
    const char* songFile;  // where the old file lies, nullptr: there is none
};

class FailingSave : public FilesTest, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(FailingSave, ShowsItsMessageOffersTheSaveAgainAndLosesNothing) {
    const SaveFailure& c = GetParam();
    GetParam().prepare(p);
    const std::string old = c.songFile ? ReadText(c.songFile) : "";
    const auto listing = Listing();
    p.SongSaved = false;
    p.SongTitle = "SONG.SVT";
    const auto before = p.Video;

    h.Key(keys::Enter);    // save SONG
    h.Key(keys::Enter);    // closes the first box
    h.Key(keys::Enter);    // the save offered again fails again
    h.Key(keys::Enter);    // closes the second box
    h.Key(keys::Esc);      // and the third dialog is left
    SaveAsTheMenuDoes(p);

    EXPECT_EQ(h.TimesShown(c.message, 14, 32), 2);
    EXPECT_TRUE(h.ScriptEmpty());  // the Esc was taken by a third save dialog
    EXPECT_EQ(p.Video, before);
    EXPECT_FALSE(p.SongSaved);
    EXPECT_EQ(p.SongTitle, "SONG.SVT");
    if (c.songFile) {
        EXPECT_EQ(ReadText(c.songFile), old);
    }
    EXPECT_EQ(Listing(), listing);  // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, FailingSave,
    ::testing::Values(
        SaveFailure{"missing_directory", [](Program& p) { p.SongPath = "gone\\"; }, "Invalid Path Error!", nullptr},
        SaveFailure{"parent_is_a_file",
                    [](Program& p) {
                        WriteText("notadir", "keep");
                        p.SongPath = "notadir/";
                    },
                    "Invalid Path Error!", "notadir"},
        SaveFailure{"read_only_file",
                    [](Program& p) {
                        WriteText("SONG.SVT", "the old song");
                        KeepOwnFile(p, "SONG.SVT");  // the song's own file, made read-only
                        fs::permissions("SONG.SVT", fs::perms::owner_read);
                    },
                    "DOS FILE ERROR", "SONG.SVT"},
        // No file to keep a song in: refused at once, nothing written to it.
        SaveFailure{"link_to_a_device",
                    [](Program&) { fs::create_symlink("/dev/null", "SONG.SVT"); },
                    "DOS FILE ERROR", nullptr},
        SaveFailure{"fifo", [](Program&) { ASSERT_EQ(mkfifo("SONG.SVT", 0644), 0); }, "DOS FILE ERROR", nullptr},
        SaveFailure{"link_to_a_fifo",
                    [](Program&) {
                        ASSERT_EQ(mkfifo("pipe", 0644), 0);
                        fs::create_symlink("pipe", "SONG.SVT");
                    },
                    "DOS FILE ERROR", nullptr},
        SaveFailure{"location_part_too_long", [](Program& p) { p.SongPath = std::string(256, 'd') + "/"; },
                    "Illegal File Name Error!", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, FullDiskSaveKeepsTheOldSongAndASecondTrySucceeds) {
    SmallDisk disk("disk", "size=64k");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small disk here";
    p.SongPath = "disk/";
    WriteText("disk/SONG.SVT", "the old song");
    KeepOwnFile(p, LocatedFile(p, &Program::SongPath, "SONG.SVT"));  // the song's own
    WriteText("disk/filler", std::string(80 * 1024, 'f'));
    p.song.MeasureCount = 60;
    p.song.VoicesUsed = 9;  // about 100 KB of song
    p.SongSaved = false;
    p.SongTitle = "SONG.SVT";
    h.Key(keys::Enter);
    h.Key(keys::Enter);  // closes the box
    h.Key(keys::Enter);  // the save the trap offers: by then there is room
    try {
        SaveSongFile(p);
        FAIL() << "the save did not fail";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number, 61);
    }
    EXPECT_EQ(ReadText("disk/SONG.SVT"), "the old song");
    EXPECT_EQ(Listing("disk"), (std::vector<std::string>{"SONG.SVT", "filler"}));
    fs::remove("disk/filler");
    ErrorTrap(p, 61);
    EXPECT_TRUE(h.Shown("Disk Full Error!", 14, 32));
    EXPECT_TRUE(p.SongSaved);
    EXPECT_EQ(ReadText("disk/SONG.SVT").substr(0, 7), "9\r\n60\r\n");
}

// Removes a file when the program next asks for a key.
struct VanishingHost : WatchingHost {
    std::string victim;
    std::string PollKey() override {
        if (!victim.empty()) fs::remove(std::exchange(victim, ""));
        return WatchingHost::PollKey();
    }
};

TEST(FileTrap, ALoadTheSystemRefusesGoesToTheTrap) {
    TempDir dir;
    VanishingHost h;
    Program p{h};
    Startup(p);
    // Listed, but no longer there when it is read.
    WriteText("gone.svt", "1\r\n1\r\n");
    h.victim = "gone.svt";
    h.Key(keys::Enter);
    int number = 0;
    try {
        LoadSongFile(p);
    } catch (const RunTimeError& e) {
        number = e.number;
    }
    EXPECT_EQ(number, 53);
    EXPECT_EQ(p.SongTitle, "UNTITLED.SVT");
}

// --- Shell and exit ---------------------------------------------------------

struct ShellCapture : WatchingHost {
    std::string screenAtShell;
    int colourAtShell = -1;
    bool RunShell(const std::string& banner) override {
        screenAtShell = screens.back();
        colourAtShell = (unsigned char)colours.back()[500];
        return ScriptHost::RunShell(banner);
    }
};

struct ShellAndExit : ::testing::Test {
    TempDir dir;
    ShellCapture h;
    Program p{h};
    void SetUp() override { Startup(p); }
};

TEST_F(ShellAndExit, RunsTheInterpreterOnAClearScreenAndRestoresIt) {
    h.card.status = 1;
    const auto before = p.Video;
    DosShell(p);
    EXPECT_EQ(h.shellRuns, 1);
    EXPECT_EQ(h.shellBanner, "Type EXIT to Return to Stavit");
    EXPECT_EQ(h.screenAtShell, std::string(2000, ' '));
    EXPECT_EQ(h.colourAtShell, 7);
    EXPECT_EQ(p.Video, before);
    EXPECT_EQ(h.card.status, 0);  // the music was stopped first
}

TEST_F(ShellAndExit, SaysSoWhenNoInterpreterStarts) {
    h.shellAvailable = false;
    const auto before = p.Video;
    DosShell(p);
    EXPECT_TRUE(h.Shown("Can Not Start Command Interpreter", 13, 24));
    EXPECT_EQ(h.ColourWhenShown("Can Not Start Command Interpreter", 13, 24), 15);
    EXPECT_GE(h.clock, 3.0);
    EXPECT_EQ(p.Video, before);
}

struct ExitCase {
    const char* name;
    bool saved;
    std::string keys;
    bool exits;
};

class Exit : public ShellAndExit, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(Exit, AsksOnlyForAnUnsavedSong) {
    const ExitCase& c = GetParam();
    p.SongSaved = c.saved;
    h.Type(c.keys);
    const auto before = p.Video;
    bool exited = false;
    try {
        ExitProgram(p);
    } catch (const ProgramExit& e) {
        exited = true;
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(exited, c.exits);
    EXPECT_TRUE(h.ScriptEmpty());
    EXPECT_EQ(h.Shown("Song Buffer NOT SAVED! Continue (Y/N) ", 12, 22), !c.saved);
    if (c.exits) {
        for (int i = 0; i < 2000; ++i) EXPECT_EQ(p.Video[i], 0x0720) << i;
    } else {
        EXPECT_EQ(p.Video, before);
        EXPECT_EQ(p.SongSaved, c.saved);
    }
}

INSTANTIATE_TEST_SUITE_P(Program, Exit,
                         ::testing::Values(ExitCase{"saved", true, "", true},
                                           ExitCase{"unsaved_no", false, "n", false},
                                           ExitCase{"unsaved_other_keys_then_no", false, "q\rN", false},
                                           ExitCase{"unsaved_yes", false, "xY", true},
                                           ExitCase{"unsaved_small_yes", false, "y", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Song information ---------------------------------------------------------

TEST_F(ShellAndExit, InfoOfAnEmptySong) {
    h.Type("q");
    const auto before = p.Video;
    ShowSongInfo(p);
    EXPECT_TRUE(h.Shown("UNTITLED.SVT", 6, 35));
    EXPECT_TRUE(h.Shown("No Song File Created or Loaded", 12, 27));
    EXPECT_TRUE(h.Shown("SVT File Info", 4, 34));
    EXPECT_TRUE(h.Shown("Press Any Key to Exit", 22, 30));
    EXPECT_EQ(p.Video, before);
    EXPECT_TRUE(h.ScriptEmpty());
}

TEST_F(ShellAndExit, InfoCutsALongTitleAtTheFrame) {
    p.SongTitle = "a_song_name_much_longer_than_the_window.svt";
    h.Type("q");
    ShowSongInfo(p);
    EXPECT_TRUE(h.Shown("a_song_name_much_longer_th~\xba", 6, 35));
}

TEST_F(ShellAndExit, InfoOfNineVoices) {
    p.SongTitle = "NINE.SVT";
    p.song.VoicesUsed = 9;
    p.song.MeasureCount = 12;
    p.song.Tempo = 96;
    p.song.VoiceVelocity[9] = 33;
    p.song.VoiceInstrumentName[9] = "FLUTE";
    h.Type(" ");
    ShowSongInfo(p);
    EXPECT_TRUE(h.Shown("Voices Used =  9", 8, 20));
    EXPECT_TRUE(h.Shown("Tempo =  96", 9, 20));
    EXPECT_TRUE(h.Shown("Measures =  12", 10, 20));
    EXPECT_TRUE(h.Shown("Voice        Instrument         Velocity", 11, 20));
    EXPECT_TRUE(h.Shown(" 9", 20, 20));
    EXPECT_TRUE(h.Shown("FLUTE", 20, 35));
    EXPECT_TRUE(h.Shown(" 33", 20, 53));
    EXPECT_EQ(h.ColourWhenShown(" 33", 20, 53), 31);
}

}  // namespace
