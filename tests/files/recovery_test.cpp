// The recovery file: the unsaved song kept beside its record while the
// program runs, gone once the song is saved or given up, and offered back at
// the next start when the program that wrote it no longer runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "disk/dos_files.h"
#include "files/recovery.h"
#include "files/settings.h"
#include "files/song_file.h"
#include "files_fixture.h"
#include "host/files/state_files.h"
#include "import/import.h"
#include "score/undo.h"
#include "screen/keyboard_mouse.h"
#include "shell/errors.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "sound/instrument_bank.h"
#include "sound/instrument_editor.h"
#include "../formats/formats_fixture.h"

namespace {

using formatstest::Measure;

const std::string kQuestion = "Unsaved Song Found! Recover (Y/N) ";

// One measure of voice 1 holding the codes, unsaved.
void WriteMeasure(Program& p, const std::string& codes, int fill) {
    p.song.MeasureCount = 1;
    p.song.MeasureNotes[1][1] = Measure(codes);
    p.song.MeasureFill[1][1] = fill;
    p.SongSaved = false;
}

// The id of a process that has ended (and been reaped).
long DeadPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return long(child);
}

// A record written on the given day of January 2026.
std::string RecordOf(const std::string& title, const std::string& location, int day, long pid,
                     long long started = 0) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-01-%02dT10:00:00.000000000Z", day);
    return "title=" + title + "\nlocation=" + location + "\ntime=" + time + "\npid=" + std::to_string(pid) +
           "\nstarted=" + std::to_string(started) + "\n";
}

// A song file of one voice and one measure holding the codes.
std::string SongOf(const std::string& codes, int fill) {
    std::string out = "1\r\n1\r\n1\r\n4\r\n1\r\n120\r\n120\r\n0\r\n100\r\n";
    for (int v = 1; v <= kVoices; ++v) out += " 1 \r\n";
    for (int k = 0; k < 14; ++k) out += "0\r\n";
    return out + " " + std::to_string(fill) + " \r\n" + Measure(codes) + "\r\n";
}

struct Recovery : ::testing::Test {
    TempDir dir;
    WatchingHost h;
    Program p{h};
    fs::path state = dir.path / "state" / "stavit";
    long me = host::ThisProcess().pid;

    Recovery() { h.stateDirectory = state.string(); }

    fs::path Copy(long pid) const { return state / ("recovery-" + std::to_string(pid) + ".svt"); }
    fs::path Record(long pid) const { return state / ("recovery-" + std::to_string(pid) + ".txt"); }

    // What a program that ended left behind.
    void LeaveOrphan(long pid, const std::string& song, const std::string& record) {
        fs::create_directories(state);
        WriteText(Copy(pid), song);
        WriteText(Record(pid), record);
    }

    // What this program keeps, left as a program that has ended would leave it.
    long LeaveOwnCopy() {
        const long dead = DeadPid();
        fs::rename(Copy(me), Copy(dead));
        fs::rename(Record(me), Record(dead));
        return dead;
    }

    void RunPasses() {
        try {
            for (;;) MainLoopPass(p);
        } catch (const host::ScriptEnded&) {
        }
    }
};

// --- Kept while unsaved ----------------------------------------------------

TEST_F(Recovery, TheUnsavedSongIsKeptAsTheSaveWouldWriteItWithItsRecord) {
    Startup(p);
    EXPECT_FALSE(fs::exists(state)) << "nothing is written for a saved song";
    WriteMeasure(p, " 449", 4);
    p.song.MeasureNotes[1][1].clear();  // a measure never written: blanks in the file
    p.song.MeasureFill[1][1] = 0;
    KeepRecoveryFile(p);
    EXPECT_TRUE(p.song.MeasureNotes[1][1].empty()) << "keeping the copy changed the song";

    const std::string copy = ReadText(Copy(me));
    const std::string record = ReadText(Record(me));
    EXPECT_NE(record.find("title=UNTITLED.SVT\n"), std::string::npos) << record;
    EXPECT_NE(record.find("location=" + dir.path.string() + "/\n"), std::string::npos) << record;
    EXPECT_NE(record.find("pid=" + std::to_string(me) + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("started=" + std::to_string(host::ThisProcess().started) + "\n"), std::string::npos);
    EXPECT_NE(record.find("Z\n"), std::string::npos) << "no time in " << record;
    EXPECT_EQ(Listing(state).size(), 2u) << "a temporary file was left behind";

    // The save writes the same bytes, and the copy goes.
    h.Key(keys::CtrlY);
    h.Type("song");
    h.Key(keys::Enter);
    SaveSongFile(p);
    EXPECT_EQ(ReadText("SONG.SVT"), copy);
    EXPECT_TRUE(Listing(state).empty());
}

TEST_F(Recovery, WrittenAgainOnlyWhenTheSongOrItsLocationChanges) {
    Startup(p);
    WriteMeasure(p, " 449", 4);
    KeepRecoveryFile(p);
    fs::remove(Copy(me));
    KeepRecoveryFile(p);
    EXPECT_FALSE(fs::exists(Copy(me))) << "an unchanged song was written again";

    p.song.Tempo = 90;
    KeepRecoveryFile(p);
    EXPECT_NE(ReadText(Copy(me)).find("\r\n90\r\n"), std::string::npos);

    p.SongPath = "/elsewhere/";
    KeepRecoveryFile(p);
    EXPECT_NE(ReadText(Record(me)).find("location=/elsewhere/\n"), std::string::npos);
}

TEST_F(Recovery, TheMainLoopKeepsANoteBeforeItWaitsAgain) {
    Startup(p);
    h.Key(keys::Enter);  // a quarter note at row 7, column 7
    h.Idle();
    RunPasses();
    ASSERT_EQ(p.song.MeasureFill[1][1], 4);
    EXPECT_NE(ReadText(Copy(me)).find(p.song.MeasureNotes[1][1]), std::string::npos);
}

TEST_F(Recovery, WithoutAStateDirectoryNothingIsWritten) {
    h.stateDirectory.clear();
    Startup(p);
    WriteMeasure(p, " 449", 4);
    KeepRecoveryFile(p);
    EXPECT_EQ(Listing(dir.path), std::vector<std::string>{});
}

// --- Given up with the song ------------------------------------------------

struct DiscardCase {
    const char* name;
    void (*operation)(Program&);
    const char* answer;
    bool removed;
};

class Discards : public Recovery, public ::testing::WithParamInterface<DiscardCase> {};

TEST_P(Discards, AConfirmedDiscardRemovesTheCopy) {
    const DiscardCase& c = GetParam();
    Startup(p);
    WriteMeasure(p, " 449", 4);
    KeepRecoveryFile(p);
    ASSERT_TRUE(fs::exists(Copy(me)));
    h.Type(c.answer);
    h.Key(keys::Esc);  // leaves the picker or the title dialog that may follow
    try {
        c.operation(p);
    } catch (const ProgramExit&) {
    } catch (const host::ScriptEnded&) {
    }
    EXPECT_EQ(!fs::exists(Copy(me)) && !fs::exists(Record(me)), c.removed);
}

INSTANTIATE_TEST_SUITE_P(Operations, Discards,
                         ::testing::Values(DiscardCase{"clear_buffer", ClearBuffer, "y", true},
                                           DiscardCase{"load", LoadSongFile, "Y", true},
                                           DiscardCase{"create", CreateSongFile, "y", true},
                                           DiscardCase{"exit", ExitProgram, "y", true},
                                           DiscardCase{"clear_buffer_refused", ClearBuffer, "n", false},
                                           DiscardCase{"exit_refused", ExitProgram, "N", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A signal: every wait ends, and the song is kept -------------------------

TEST_F(Recovery, ASignalEndsAnyWaitWithItsNumber) {
    Startup(p);
    WriteMeasure(p, " 449", 4);
    h.Type("x");
    h.EndRequest(SIGHUP);
    h.Type("y");
    try {
        ConfirmDiscard(p);  // a dialog waiting for its answer
        FAIL() << "the question went on after the signal";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.signal, SIGHUP);
    }
    EXPECT_TRUE(p.song.MeasureCount == 1 && !p.SongSaved) << "the song was given up";
    EXPECT_THROW(Pause(p, 1), ProgramEnd);
    EXPECT_THROW(WaitKeyOrTimeout(p, 1), ProgramEnd);

    // What main() does on its way out.
    KeepRecoveryFile(p);
    EXPECT_NE(ReadText(Copy(me)).find(Measure(" 449")), std::string::npos);
}

// --- Kept from every screen where the song can change -------------------------

// What a kill leaves, and what the hang-up path keeps, while a screen of its
// own waits after a change: the copy is on disk before the wait (kill -9),
// and still holds the change once the signal has ended the wait and main()
// has kept the song on its way out.
struct ScreenCopy : Recovery {
    fs::path Sounds(long pid) const { return state / ("recovery-" + std::to_string(pid) + ".ibk"); }
    // The screen runs until the signal ends its wait; the copy as it was
    // then, and the song brought back from it by the next start.
    void HangUpIn(const std::function<void()>& screen) {
        try {
            screen();
            FAIL() << "the screen went on after the signal";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.signal, SIGHUP);
        }
        ASSERT_TRUE(fs::exists(Copy(me))) << "no copy while the screen waited";
        copyBeforeExit = ReadText(Copy(me));
        soundsBeforeExit = ReadText(Sounds(me));
        KeepRecoveryFile(p);  // what main() does on its way out
        const long dead = DeadPid();
        fs::rename(Copy(me), Copy(dead));
        fs::rename(Record(me), Record(dead));
        if (fs::exists(Sounds(me))) fs::rename(Sounds(me), Sounds(dead));
        h2.stateDirectory = state.string();
        h2.Type("y");
        ASSERT_TRUE(Startup(q)) << "the next start offered nothing";
    }
    std::string copyBeforeExit, soundsBeforeExit;
    WatchingHost h2;
    Program q{h2};
};

TEST_F(ScreenCopy, TheInstrumentEditorsChangeCountsAtOnce) {
    Startup(p);
    StartHistory(p);
    ASSERT_TRUE(p.SongSaved);
    h.Key("+");  // slot 5, the modulator's attack rate one higher
    h.Idle();
    h.EndRequest(SIGHUP);
    const uint8_t changed = uint8_t(p.song.InstrumentCache[5][4] + 0x10);
    HangUpIn([&] { InstrumentEditor(p, 5); });
    EXPECT_FALSE(p.SongSaved) << "a changed slot is an unsaved song at once";
    ASSERT_EQ(soundsBeforeExit.size(), 3204u);
    EXPECT_EQ(uint8_t(soundsBeforeExit[4 + 16 * 4 + 4]), changed);
    EXPECT_EQ(q.song.InstrumentCache[5][4], changed);
    EXPECT_FALSE(q.SongSaved);
}

TEST_F(ScreenCopy, TheImportReportKeepsTheImportedSongAndItsSounds) {
    Startup(p);
    // A CMF file of one sine instrument and two quarter notes.
    std::string image = std::string("CTMF\x01\x01\x28\x00\x48\x00\x30\x00\x60\x00", 14) + std::string(6, '\0');
    image += std::string("\x01", 1) + std::string(15, '\0') + std::string("\x01\x00\x78\x00", 4);
    const std::string sine("\x21\x21\x3F\x00\xF0\xF0\x0F\x07\x00\x00\x00\x00\x00\x00\x00\x00", 16);
    image += sine + std::string(16, '\0');
    image += std::string("\x00\xC0\x00\x00\x90\x45\x7F\x30\x80\x45\x00\x00\x90\x47\x7F\x30\x80\x47\x00\x00\xFF\x2F\x00", 23);
    WriteText("TWO.CMF", image);
    h.Idle();
    h.EndRequest(SIGHUP);
    HangUpIn([&] { ImportInEditor(p, "TWO.CMF", ImportKind::Cmf); });
    const std::string notes = p.song.MeasureNotes[1][1];
    ASSERT_EQ(p.song.MeasureFill[1][1], 16);
    EXPECT_NE(copyBeforeExit.find(notes), std::string::npos);
    EXPECT_NE(soundsBeforeExit.find(sine.substr(0, 11)), std::string::npos) << "the file's instrument is not kept";
    EXPECT_EQ(q.song.MeasureNotes[1][1], notes);
    EXPECT_EQ(q.SongTitle, "TWO.SVT");
    bool found = false;
    for (int k = 1; k <= 16; ++k) found = found || std::memcmp(q.song.InstrumentCache[k], sine.data(), 11) == 0;
    EXPECT_TRUE(found) << "the song came back without its sounds";
}

// A dialog that changes the song and waits for more: the Instrument Cache
// dialog after an SBI file has gone into a slot.
TEST_F(ScreenCopy, ADialogWaitingAfterAChange) {
    Startup(p);
    StartHistory(p);
    std::string sbi = std::string("SBI\x1a", 4) + std::string(32, '\0');
    sbi += std::string("\x21\x21\x3F\x00\xF0\xF0\x0F\x07\x00\x00\x00\x00\x00\x00\x00\x00", 16);
    WriteText("SINE.SBI", sbi);
    h.Type("3");
    h.Key(keys::Enter);
    h.Key(keys::Enter);  // the picker's one file
    h.Idle();
    h.EndRequest(SIGHUP);
    HangUpIn([&] { InstrumentCacheDialog(p); });
    EXPECT_EQ(q.song.InstrumentNames[3], "SINE");
    EXPECT_EQ(q.song.InstrumentCache[3][2], 0x3F);
}

// --- Offered back at start -----------------------------------------------------

TEST_F(Recovery, NewestFirstNRemovesAndYLoadsTheSongUnsavedWithItsTitleAndLocation) {
    const long older = DeadPid(), newer = DeadPid();
    LeaveOrphan(older, SongOf(" 449 449", 8), RecordOf("OLD.SVT", "/songs/", 1, older));
    LeaveOrphan(newer, SongOf(" 452", 4), RecordOf("NEW.SVT", "/new/", 2, newer));
    h.Type("xn");  // other keys change nothing
    h.Type("y");
    EXPECT_TRUE(Startup(p)) << "a song was brought back";

    EXPECT_TRUE(h.Shown(kQuestion, 12, 22));
    EXPECT_EQ(h.ColourWhenShown(kQuestion, 12, 22), 78);
    EXPECT_EQ(h.ColourWhenShown(std::string(1, char(0xC9)), 10, 10), 79);
    EXPECT_TRUE(h.ScriptEmpty()) << "one question for each copy";

    EXPECT_EQ(p.song.MeasureNotes[1][1], Measure(" 449 449"));
    EXPECT_EQ(p.SongTitle, "OLD.SVT");
    EXPECT_EQ(p.SongPath, "/songs/");
    EXPECT_FALSE(p.SongSaved);
    EXPECT_EQ(ScreenText(p, 2, 35, 13), "Title: OLD.SV");
    EXPECT_EQ(p.CursorRow, 7);
    // Both old files gone; the song now kept as this program's own.
    EXPECT_EQ(Listing(state), (std::vector<std::string>{"recovery-" + std::to_string(me) + ".svt",
                                                         "recovery-" + std::to_string(me) + ".txt"}));
    EXPECT_EQ(ReadText(Copy(me)), SongOf(" 449 449", 8));
}

// The main loop takes the song brought back as it is: unsaved, nothing to
// undo, and the wheel turned over the question turns no page afterwards.
TEST_F(Recovery, TheMainLoopGoesOnFromTheSongBroughtBack) {
    const long dead = DeadPid();
    LeaveOrphan(dead, SongOf(" 449", 4), RecordOf("BACK.SVT", "/songs/", 1, dead));
    h.Wheel(2);
    h.Type("y");
    h.Idle();
    h.Key(keys::CtrlZ);
    ASSERT_TRUE(Startup(p));
    try {
        MainLoop(p);
    } catch (const host::ScriptEnded&) {
    }
    EXPECT_EQ(p.CurrentPage, 1);
    EXPECT_EQ(p.song.MeasureFill[1][1], 4);
    EXPECT_FALSE(p.SongSaved);
    EXPECT_EQ(std::count(h.sounds.begin(), h.sounds.end(), "beep"), 1) << "nothing to undo";
}

TEST_F(Recovery, TheSongsSoundsAreKeptBesideItsCopyAndComeBackWithIt) {
    Startup(p);
    WriteMeasure(p, " 449", 4);
    p.song.InstrumentCache[3][2] = 0x3F;
    p.song.InstrumentNames[3] = "QUIET";
    KeepRecoveryFile(p);
    const fs::path sounds = state / ("recovery-" + std::to_string(me) + ".ibk");
    ASSERT_TRUE(fs::exists(sounds));
    // Back to the built-in bank: the sounds beside the copy go.
    LoadResidentRecords(p);
    KeepRecoveryFile(p);
    EXPECT_FALSE(fs::exists(sounds));
    EXPECT_TRUE(fs::exists(Copy(me)));
    p.song.InstrumentCache[3][2] = 0x3F;
    p.song.InstrumentNames[3] = "QUIET";
    KeepRecoveryFile(p);

    // As a program that ended left them.
    const long dead = DeadPid();
    fs::rename(Copy(me), Copy(dead));
    fs::rename(Record(me), Record(dead));
    fs::rename(sounds, state / ("recovery-" + std::to_string(dead) + ".ibk"));
    p.RecoveryKept.clear();
    WatchingHost h2;
    h2.stateDirectory = state.string();
    Program q{h2};
    h2.Type("y");
    Startup(q);
    EXPECT_EQ(q.song.MeasureFill[1][1], 4);
    EXPECT_EQ(q.song.InstrumentCache[3][2], 0x3F);
    EXPECT_EQ(q.song.InstrumentNames[3], "QUIET");
    EXPECT_FALSE(q.SongSaved);
}

TEST_F(Recovery, TheRecoveredSongIsSavedToTheFileItCameFrom) {
    // A directory and a file whose names are not ASCII: the record keeps the
    // system's names, the program shows them in its code page.
    const fs::path songs = dir.path / "M\u00fcsik";
    fs::create_directory(songs);
    const std::string file = (songs / "Lied \u00fc.svt").string();
    WriteText(file, "the old song");
    const long dead = DeadPid();
    LeaveOrphan(dead, SongOf(" 449", 4),
                "title=Lied \x81.svt\nlocation=" + songs.string() + "/\nfile=" + file + "\npid=" +
                    std::to_string(dead) + "\n");
    h.Type("y");
    Startup(p);
    EXPECT_EQ(p.SongPath, dir.path.string() + "/M\x81sik/");
    EXPECT_EQ(p.SongTitle, "Lied \x81.svt");

    h.Key(keys::Enter);  // the save dialog offers the title
    SaveSongFile(p);
    EXPECT_EQ(ReadText(file), SongOf(" 449", 4));
    EXPECT_EQ(Listing(songs).size(), 1u);
}

TEST_F(Recovery, ADamagedCopyIsRemovedWithTheLoadErrorAndStartUpGoesOn) {
    const long refused = DeadPid(), shortFile = DeadPid(), good = DeadPid();
    LeaveOrphan(refused, ",\r\n", RecordOf("A.SVT", "", 3, refused));
    LeaveOrphan(shortFile, "1\r\n1\r\n", RecordOf("B.SVT", "", 2, shortFile));
    LeaveOrphan(good, SongOf(" 449", 4),
                RecordOf("C.SVT", dir.path.string() + "/", 1, good));
    h.Type("yyy");
    Startup(p);

    EXPECT_EQ(h.TimesShown("FILE LOAD ERROR ! !", 12, 30), 2);
    EXPECT_EQ(h.ColourWhenShown("FILE LOAD ERROR ! !", 12, 30), 15);
    EXPECT_EQ(p.SongTitle, "C.SVT");
    EXPECT_EQ(p.SongPath, "*.SVT") << "the location is where the program runs";
    EXPECT_EQ(p.song.MeasureFill[1][1], 4);
    EXPECT_FALSE(fs::exists(Copy(refused)) || fs::exists(Record(refused)));
    EXPECT_FALSE(fs::exists(Copy(shortFile)) || fs::exists(Record(shortFile)));
    EXPECT_EQ(Listing(state).size(), 2u);
}

// The copy brought back is removed only once this program's own holds the
// song: when that cannot be written, and when this program has the id (and so
// the file names) of the program that left it.
TEST_F(Recovery, TheOldCopyGoesOnlyWhenTheSongIsSafeInThisProgramsOwn) {
    const long dead = DeadPid();
    LeaveOrphan(dead, SongOf(" 449", 4), RecordOf("OLD.SVT", "", 1, dead));
    fs::create_directory(state / ("recovery-" + std::to_string(me) + ".svt.tmp"));  // no copy can be written
    h.Type("y");
    ASSERT_TRUE(Startup(p));
    EXPECT_EQ(p.song.MeasureFill[1][1], 4);
    EXPECT_EQ(ReadText(Copy(dead)), SongOf(" 449", 4)) << "the only copy on disk was removed";
}

TEST_F(Recovery, ACopyLeftUnderThisProgramsIdIsReplacedNotRemoved) {
    LeaveOrphan(me, SongOf(" 449", 4), RecordOf("OLD.SVT", "", 1, me, 1));  // an earlier program, same id
    h.Type("y");
    ASSERT_TRUE(Startup(p));
    EXPECT_EQ(ReadText(Copy(me)), SongOf(" 449", 4));
    EXPECT_NE(ReadText(Record(me)).find("started=" + std::to_string(host::ThisProcess().started) + "\n"),
              std::string::npos);
}

TEST_F(Recovery, AfterARecoveryTheOlderCopiesWaitForTheNextStart) {
    const long older = DeadPid(), newer = DeadPid();
    LeaveOrphan(older, SongOf(" 449", 4), RecordOf("OLD.SVT", "", 1, older));
    LeaveOrphan(newer, SongOf(" 452", 4), RecordOf("NEW.SVT", "", 2, newer));
    h.Type("y");
    Startup(p);
    EXPECT_EQ(h.TimesShown(kQuestion, 12, 22), 1);
    EXPECT_EQ(p.SongTitle, "NEW.SVT");
    EXPECT_TRUE(fs::exists(Copy(older)) && fs::exists(Record(older)));
}

// A song brought back, then a file named on the command line.
struct NamedAtStart : Recovery {
    void SetUp() override {
        const long dead = DeadPid();
        LeaveOrphan(dead, SongOf(" 449", 4), RecordOf("BACK.SVT", "/songs/", 1, dead));
        fs::create_directory("other");
        WriteText("other/NAMED.SVT", SongOf(" 452 452", 8));
        h.Type("y");
        ASSERT_TRUE(Startup(p));
    }
};

TEST_F(NamedAtStart, RefusedTheSongBroughtBackStaysWithItsLocation) {
    h.Type("n");
    LoadFileAtStart(p, "other/NAMED.SVT");
    EXPECT_TRUE(h.Shown("Song Buffer NOT SAVED! Continue (Y/N) ", 12, 22));
    EXPECT_EQ(p.song.MeasureFill[1][1], 4);
    EXPECT_EQ(p.SongTitle, "BACK.SVT");
    EXPECT_EQ(p.SongPath, "/songs/");
    EXPECT_FALSE(p.SongSaved);
    EXPECT_TRUE(fs::exists(Copy(me)));
}

TEST_F(NamedAtStart, AcceptedTheFileReplacesTheSongAndItsCopy) {
    h.Type("y");
    LoadFileAtStart(p, "other/NAMED.SVT");
    EXPECT_EQ(p.song.MeasureFill[1][1], 8);
    EXPECT_EQ(p.SongTitle, "NAMED.SVT");
    EXPECT_EQ(p.SongPath, "other/");
    EXPECT_TRUE(p.SongSaved);
    EXPECT_FALSE(fs::exists(Copy(me)));
}

TEST_F(Recovery, ACopyWhoseProgramStillRunsIsLeftAlone) {
    const host::ProcessMark self = host::ThisProcess();
    LeaveOrphan(self.pid, SongOf(" 449", 4), RecordOf("MINE.SVT", "", 1, self.pid, self.started));
    // Process 1 always runs, but not since this start time: its id was
    // recycled, and the copy is an orphan.
    LeaveOrphan(1, SongOf(" 452", 4), RecordOf("RECYCLED.SVT", "", 2, 1, 1));
    h.Type("n");
    EXPECT_FALSE(Startup(p));
    EXPECT_EQ(h.TimesShown(kQuestion, 12, 22), 1);
    EXPECT_TRUE(h.ScriptEmpty());
    EXPECT_FALSE(fs::exists(Copy(1)));
    EXPECT_EQ(ReadText(Copy(self.pid)), SongOf(" 449", 4));
    EXPECT_TRUE(fs::exists(Record(self.pid)));
}

TEST_F(Recovery, LeftoversOfEndedProgramsWithoutACopyAreTidiedAway) {
    const long dead = DeadPid();
    fs::create_directories(state);
    WriteText(Record(dead), RecordOf("A.SVT", "", 1, dead));
    WriteText(state / ("recovery-" + std::to_string(dead) + ".svt.tmp"), "half");
    WriteText(state / ("recovery-" + std::to_string(me) + ".svt.tmp"), "mine, still being written");
    WriteText(state / "notes.txt", "not ours");
    Startup(p);
    EXPECT_EQ(h.TimesShown(kQuestion, 12, 22), 0);
    EXPECT_EQ(Listing(state),
              (std::vector<std::string>{"notes.txt", "recovery-" + std::to_string(me) + ".svt.tmp"}));
}

TEST_F(Recovery, ACopyWithoutItsRecordIsOfferedByTheIdInItsName) {
    const long dead = DeadPid();
    fs::create_directories(state);
    WriteText(Copy(dead), SongOf(" 449", 4));
    h.Type("y");
    Startup(p);
    EXPECT_EQ(p.SongTitle, "UNTITLED.SVT");
    EXPECT_EQ(p.SongPath, "*.SVT");
    EXPECT_EQ(p.song.MeasureFill[1][1], 4);
    EXPECT_FALSE(fs::exists(Copy(dead)));
}

}  // namespace

namespace {

// --- Any name comes back as it was -------------------------------------------

struct NameCase {
    const char* name;
    std::string directory;  // as the system names it, under the test's directory
    std::string file;
};

class RecoveredName : public Recovery, public ::testing::WithParamInterface<NameCase> {};

TEST_P(RecoveredName, ComesBackWithItsTitleLocationAndFile) {
    const NameCase& c = GetParam();
    fs::create_directory(dir.path / c.directory);
    const std::string file = (dir.path / c.directory / c.file).string();
    WriteText(file, SongOf(" 452", 4));
    Startup(p);
    LoadFileAtStart(p, file);
    ASSERT_EQ(p.song.MeasureFill[1][1], 4) << "the song did not load";
    const std::string title = p.SongTitle;
    WriteMeasure(p, " 449", 4);
    ASSERT_TRUE(KeepRecoveryFile(p));
    LeaveOwnCopy();

    WatchingHost h2;
    h2.stateDirectory = state.string();
    Program p2{h2};
    h2.Type("y");
    ASSERT_TRUE(Startup(p2));
    EXPECT_EQ(p2.SongTitle, title);
    EXPECT_EQ(HostName(p2, LocatedFile(p2, &Program::SongPath, p2.SongTitle)), file);
    EXPECT_EQ(p2.song.MeasureNotes[1][1], Measure(" 449"));
    // Save goes to that very file.
    h2.Key(keys::Enter);
    SaveSongFile(p2);
    EXPECT_EQ(ReadText(file), SongOf(" 449", 4));
    EXPECT_EQ(Listing(dir.path / c.directory).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RecoveredName,
    ::testing::Values(NameCase{"LineFeed", "songs", "a\nb.SVT"},
                      NameCase{"CarriageReturn", "songs", "a\rb.SVT"},
                      NameCase{"LineFeedInTheLocation", "new\nline", "SONG.SVT"},
                      NameCase{"Equals", "k=v", "a=b.SVT"},
                      NameCase{"PercentAsIfEscaped", "50%0A", "100%0A.SVT"},
                      NameCase{"InvalidUtf8", "\xc3(", "\xff\xfe.SVT"}),
    [](const auto& info) { return std::string(info.param.name); });

// Removed before the program started: no directory is known, and the record
// names the file alone (where the next program runs), never one at "/".
TEST_F(Recovery, AWorkingDirectoryGoneBeforeStartLeavesTheLocationOpen) {
    const fs::path work = dir.path / "work";
    fs::create_directory(work);
    fs::current_path(work);
    fs::remove(work);
    Startup(p);
    WriteMeasure(p, " 449", 4);
    ASSERT_TRUE(KeepRecoveryFile(p));
    fs::current_path(dir.path);
    const std::string record = ReadText(Record(me));
    EXPECT_NE(record.find("\nlocation=\n"), std::string::npos) << record;
    EXPECT_NE(record.find("\nfile=UNTITLED.SVT\n"), std::string::npos) << record;

    const long dead = LeaveOwnCopy();
    WatchingHost h2;
    h2.stateDirectory = state.string();
    Program p2{h2};
    h2.Type("y");
    ASSERT_TRUE(Startup(p2));
    EXPECT_EQ(p2.SongPath, "*.SVT") << "the song belongs where the program now runs";
    EXPECT_FALSE(fs::exists(Copy(dead)));
}

// The record keeps the song's file as that program knew it: changed since,
// the save of the song brought back asks first.
TEST_F(Recovery, AFileChangedSinceAsksBeforeTheSave) {
    const std::string file = (dir.path / "SONG.SVT").string();
    WriteText(file, SongOf(" 452", 4));
    Startup(p);
    LoadFileAtStart(p, file);
    WriteMeasure(p, " 449", 4);
    ASSERT_TRUE(KeepRecoveryFile(p));
    LeaveOwnCopy();
    WriteText(file, SongOf(" 452 452", 8));  // another editor's save

    WatchingHost h2;
    h2.stateDirectory = state.string();
    Program p2{h2};
    h2.Type("y");
    ASSERT_TRUE(Startup(p2));
    h2.Key(keys::Enter);
    h2.Type("n");
    h2.Key(keys::Esc);
    SaveSongFile(p2);
    EXPECT_TRUE(h2.Shown("File Changed On Disk! Overwrite (Y/N) ", 12, 22));
    EXPECT_EQ(ReadText(file), SongOf(" 452 452", 8));
}

// The song's bank is known as that program knew it too: unchanged, the save
// of the song brought back asks nothing of it, though its names are no
// longer the song's; changed since, it asks.
TEST_F(Recovery, TheSongsBankIsKnownAsThatProgramLeftIt) {
    for (const bool changed : {false, true}) {
        TempDir here;
        const std::string file = (here.path / "SONG.SVT").string();
        WriteText(file, SongOf(" 452", 4));
        Program first{h};
        Startup(first);
        first.song.InstrumentNames[3] = "QUIET";
        const std::string bank = SongSoundsBytes(first);
        WriteText(here.path / "SONG.IBK", bank);
        Startup(p);
        LoadFileAtStart(p, file);
        ASSERT_EQ(p.song.InstrumentNames[3], "QUIET");
        p.song.InstrumentNames[3] = "LOUD";
        ASSERT_TRUE(KeepRecoveryFile(p));
        const long dead = LeaveOwnCopy();
        fs::rename(state / ("recovery-" + std::to_string(me) + ".ibk"),
                   state / ("recovery-" + std::to_string(dead) + ".ibk"));
        p.RecoveryKept.clear();
        if (changed) {
            // Another file in its place, a moment later.
            fs::remove(here.path / "SONG.IBK");
            WriteText(here.path / "SONG.IBK", bank);
            fs::last_write_time(here.path / "SONG.IBK", fs::last_write_time(here.path / "SONG.IBK") + std::chrono::seconds(2));
        }
        WatchingHost h2;
        h2.stateDirectory = state.string();
        Program p2{h2};
        h2.Type("y");
        ASSERT_TRUE(Startup(p2));
        h2.Key(keys::Enter);
        if (changed) h2.Type("y");
        SaveSongFile(p2);
        EXPECT_TRUE(h2.ScriptEmpty()) << changed;
        EXPECT_EQ(h2.Shown("File Changed On Disk! Overwrite (Y/N) ", 12, 22), changed);
        EXPECT_NE(ReadText(here.path / "SONG.IBK").find("LOUD"), std::string::npos) << changed;
    }
}

// A record written before values were escaped holds them as they are.
TEST_F(Recovery, ARecordOfTheOldFormReadsAsItStands) {
    const long dead = DeadPid();
    LeaveOrphan(dead, SongOf(" 449", 4), RecordOf("100%0A.SVT", "/songs/", 1, dead));
    h.Type("y");
    ASSERT_TRUE(Startup(p));
    EXPECT_EQ(p.SongTitle, "100%0A.SVT");
    EXPECT_EQ(p.SongPath, "/songs/");
}

// The directory the program started in is removed under it: the record keeps
// that one, never "/", and the song brought back asks for a location on Save.
TEST_F(Recovery, ARemovedWorkingDirectoryLeavesTheLastOneKnown) {
    const fs::path work = dir.path / "work";
    fs::create_directory(work);
    fs::current_path(work);
    Startup(p);
    fs::remove(work);
    ASSERT_TRUE(host::CurrentDirectory().empty()) << "the directory could still be read";
    WriteMeasure(p, " 449", 4);
    ASSERT_TRUE(KeepRecoveryFile(p));
    fs::current_path(dir.path);
    const std::string record = ReadText(Record(me));
    ASSERT_NE(record.find("\nlocation=" + work.string() + "/\n"), std::string::npos) << record;
    ASSERT_NE(record.find("\nfile=" + work.string() + "/UNTITLED.SVT\n"), std::string::npos) << record;

    const long dead = DeadPid();
    fs::rename(Copy(me), Copy(dead));
    fs::rename(Record(me), Record(dead));
    WatchingHost h2;
    h2.stateDirectory = state.string();
    Program p2{h2};
    h2.Type("y");
    ASSERT_TRUE(Startup(p2));
    EXPECT_EQ(p2.SongPath, work.string() + "/");

    // Esc at the location: no name is asked, nothing written.
    h2.Key(keys::Esc);
    SaveSongFile(p2);
    EXPECT_TRUE(h2.Shown("Input Drive/Path for SVT Files ", 13, 4));
    EXPECT_FALSE(h2.Shown("SAVE SONG FILE", 10, 36));
    EXPECT_FALSE(p2.SongSaved);

    fs::create_directory("kept");
    h2.Key(keys::CtrlY);
    h2.Type((dir.path / "kept").string());
    h2.Key(keys::Enter);  // the location
    h2.Key(keys::Enter);  // the name offered
    SaveSongFile(p2);
    EXPECT_EQ(p2.SongPath, (dir.path / "kept").string() + "/");
    EXPECT_EQ(ReadText("kept/UNTITLED.SVT"), SongOf(" 449", 4));
    EXPECT_TRUE(p2.SongSaved);
    EXPECT_FALSE(fs::exists("stavit.set")) << "the location is this run's alone";
}

}  // namespace
