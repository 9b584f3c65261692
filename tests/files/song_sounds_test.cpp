// Songs keep their sounds: NAME.IBK beside NAME.SVT while the instrument
// cache differs from the built-in bank.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "cmf/conversion.h"
#include "files/song_file.h"
#include "files_fixture.h"
#include "formats/ibk_file.h"
#include "score/undo.h"
#include "screen/keyboard_mouse.h"
#include "shell/errors.h"
#include "sound/instrument_bank.h"

namespace {

const uint8_t kHorn[16] = {0x21, 0x21, 0x1D, 0x03, 0x71, 0x81, 0xAE, 0x9E, 0x00, 0x01, 0x0E, 0, 0x0C, 0, 0, 0};

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::vector<uint8_t> Record(const uint8_t* r) { return {r, r + 16}; }

struct SongSounds : FilesTest {
    void SetUp() override {
        FilesTest::SetUp();
        p.song.VoicesUsed = 1;
        p.song.MeasureCount = 1;
        p.song.MeasureNotes[1][1] = std::string(" 458 458 458 458") + std::string(76, ' ');
        p.song.MeasureFill[1][1] = 16;
        p.song.VoiceInstrument[1] = 5;
        StartHistory(p);
    }
    void EditSlot5() {
        std::memcpy(p.song.InstrumentCache[5], kHorn, 16);
        p.song.InstrumentNames[5] = "HORN";
    }
    void Save(Program& q, WatchingHost& g, const std::string& title) {
        g.Key(keys::CtrlY);
        g.Type(title);
        g.Key(keys::Enter);
        SaveSongFile(q);
    }
    // The record the conversion writes for voice 1.
    std::vector<uint8_t> ConvertedVoice1(Program& q) {
        std::vector<uint8_t> image(kCmfImageSize, 0);
        EXPECT_EQ(BuildCmfImage(q.song, image).status, CmfBuildStatus::Ok);
        int at = image[6] | image[7] << 8;
        return {image.begin() + at, image.begin() + at + 16};
    }
};

TEST_F(SongSounds, AnEditedSlotIsSavedBesideTheSongAndComesBackWithIt) {
    EditSlot5();
    Save(p, h, "horns");
    ASSERT_TRUE(fs::exists("HORNS.SVT"));
    ASSERT_TRUE(fs::exists("HORNS.IBK"));
    EXPECT_EQ(Bytes(ReadText("HORNS.IBK")), IbkFileBytes(p.song.InstrumentCache, p.song.InstrumentNames));

    WatchingHost h2;
    Program q{h2};
    Startup(q);
    LoadNamedSongFile(q, "HORNS.SVT");
    EXPECT_EQ(Record(q.song.InstrumentCache[5]), Record(kHorn));
    EXPECT_EQ(q.song.InstrumentNames[5], "HORN");
    EXPECT_EQ(q.song.VoiceInstrumentName[1], "HORN");
    EXPECT_EQ(Record(q.song.InstrumentCache[1]), Record(p.song.InstrumentCache[1]));
    RecordStep(q);
    EXPECT_TRUE(q.SongSaved);
    EXPECT_EQ(ConvertedVoice1(q), Record(kHorn));
}

TEST_F(SongSounds, WithoutItsBankASongPlaysTheBuiltInOnes) {
    Save(p, h, "plain");
    EXPECT_FALSE(fs::exists("PLAIN.IBK"));  // nothing differs from the built-in bank
    EditSlot5();
    p.song.InstrumentNames[2] = "MINE";
    LoadNamedSongFile(p, "PLAIN.SVT");
    Program fresh{h};
    LoadResidentBank(fresh);
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(Record(p.song.InstrumentCache[k]), Record(fresh.song.InstrumentCache[k])) << k;
        EXPECT_EQ(p.song.InstrumentNames[k], fresh.song.InstrumentNames[k]);
    }
    EXPECT_EQ(p.song.VoiceInstrumentName[1], "CLARINET");
}

TEST_F(SongSounds, TheBuiltInBankAgainIsUnsavedUntilSavedWhichRemovesTheBank) {
    EditSlot5();
    Save(p, h, "horns");
    RecordStep(p);
    ASSERT_TRUE(p.SongSaved);
    ASSERT_TRUE(fs::exists("HORNS.IBK"));
    LoadResidentBank(p);
    RecordStep(p);
    EXPECT_FALSE(p.SongSaved);  // it sounds different now
    Undo(p);
    EXPECT_EQ(Record(p.song.InstrumentCache[5]), Record(kHorn));
    EXPECT_TRUE(p.SongSaved);
    Redo(p);
    EXPECT_FALSE(p.SongSaved);
    Save(p, h, "horns");
    EXPECT_TRUE(fs::exists("HORNS.SVT"));
    EXPECT_FALSE(fs::exists("HORNS.IBK"));
}

TEST_F(SongSounds, ASongWhoseBankIsDamagedIsNotLoaded) {
    EditSlot5();
    Save(p, h, "horns");
    WriteText("HORNS.IBK", "IBK\x1a too short");
    WatchingHost h2;
    Program q{h2};
    Startup(q);
    q.song.MeasureCount = 0;
    EXPECT_FALSE(ReadSongFile(q, "HORNS.SVT"));
    EXPECT_EQ(q.song.MeasureCount, 0);
    EXPECT_EQ(q.song.InstrumentNames[5], "CLARINET");
}

// Opened by the user, the song still comes in (its notes are not held
// hostage by its sounds): the built-in sounds, a message naming the bank, and
// the damaged bank left on disk as it is until the song is saved again.
TEST_F(SongSounds, ASongWhoseBankIsDamagedOpensWithTheBuiltInSoundsAndSaysSo) {
    EditSlot5();
    Save(p, h, "horns");
    for (const char* damaged : {"IBK\x1a too short", ""}) {
        WriteText("HORNS.IBK", damaged);
        WatchingHost h2;
        Program q{h2};
        Startup(q);
        LoadNamedSongFile(q, "HORNS.SVT");
        EXPECT_EQ(q.SongTitle, "HORNS.SVT");
        EXPECT_EQ(q.song.MeasureCount, 1);
        EXPECT_EQ(q.song.MeasureNotes[1][1], p.song.MeasureNotes[1][1]);
        EXPECT_TRUE(CacheIsResident(q));
        EXPECT_EQ(q.song.VoiceInstrumentName[1], "CLARINET");
        const std::string said = "HORNS.IBK is no IBK bank: built-in sounds used";
        EXPECT_TRUE(h2.Shown(said, 12, 41 - int(said.size()) / 2));
        EXPECT_EQ(ReadText("HORNS.IBK"), damaged);
        RecordStep(q);
        EXPECT_TRUE(q.SongSaved);  // nothing to save: leaving keeps the bank as it is
        Save(q, h2, "horns");
        EXPECT_FALSE(fs::exists("HORNS.IBK"));  // saved with the sounds it has
    }
}

TEST_F(SongSounds, ASongThatCannotBeWrittenLeavesItsOldBank) {
    EditSlot5();
    Save(p, h, "horns");
    const std::string before = ReadText("HORNS.IBK");
    p.song.InstrumentNames[5] = "HORN2";
    // The song's name is taken by a directory: its write is refused.
    fs::rename("HORNS.SVT", "KEPT.SVT");
    fs::create_directory("HORNS.SVT");
    h.Key(keys::CtrlY), h.Type("horns"), h.Key(keys::Enter);
    EXPECT_THROW(SaveSongFile(p), RunTimeError);
    EXPECT_EQ(ReadText("HORNS.IBK"), before);
}

// Whatever the save was to do with the bank (write it anew, write it over an
// old one, remove the old one), a song write that fails leaves the bank on
// disk as it was, so the old song keeps its own sounds.
TEST_F(SongSounds, AFailedSongWriteLeavesTheBankAsItWasInEveryCase) {
    struct Case {
        bool oldBank, edited;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
        TempDir here;
        WatchingHost g;
        Program q{g};
        Startup(q);
        q.song.VoicesUsed = q.song.MeasureCount = 1;
        q.song.MeasureNotes[1][1] = p.song.MeasureNotes[1][1];
        q.song.MeasureFill[1][1] = 16;
        if (c.oldBank) std::memcpy(q.song.InstrumentCache[5], kHorn, 16);
        Save(q, g, "horns");
        ASSERT_EQ(fs::exists("HORNS.IBK"), c.oldBank);
        const std::string before = c.oldBank ? ReadText("HORNS.IBK") : "";
        if (c.edited) q.song.InstrumentCache[5][2] ^= 0x3F;
        else LoadResidentBank(q);
        fs::rename("HORNS.SVT", "KEPT.SVT");
        fs::create_directory("HORNS.SVT");
        EXPECT_THROW(Save(q, g, "horns"), RunTimeError) << c.oldBank << c.edited;
        EXPECT_EQ(fs::exists("HORNS.IBK"), c.oldBank) << c.oldBank << c.edited;
        if (c.oldBank) {
            EXPECT_EQ(ReadText("HORNS.IBK"), before) << c.edited;
        }
    }
}

// Names are found ignoring case, so a bank whose name differs only in case
// is the song's bank too once the other is gone: the built-in bank saved
// leaves none of them to be loaded in its place.
TEST_F(SongSounds, TheBuiltInBankSavedLeavesNoCaseTwinOfTheBank) {
    EditSlot5();
    Save(p, h, "horns");
    const std::vector<uint8_t> other = IbkFileBytes(p.song.InstrumentCache, p.song.InstrumentNames);
    WriteText("horns.ibk", std::string(other.begin(), other.end()));
    LoadResidentBank(p);
    Save(p, h, "horns");
    EXPECT_FALSE(fs::exists("HORNS.IBK"));
    EXPECT_FALSE(fs::exists("horns.ibk"));
    WatchingHost h2;
    Program q{h2};
    Startup(q);
    LoadNamedSongFile(q, "HORNS.SVT");
    EXPECT_TRUE(CacheIsResident(q));
}

// A bank of the song's name with no song of that name beside it is some
// other file, a bank of the user's: the save asks before writing over it or
// removing it, and "N" leaves it and writes nothing.
TEST_F(SongSounds, ABankOfTheNameWithoutItsSongIsWrittenOverOnlyWhenAllowed) {
    const std::string bank = ReadText(std::string(STAVIT_TESTDATA) + "/instruments/GM.IBK");
    struct Case {
        bool edited;
        char answer;
    };
    for (const Case c : {Case{true, 'n'}, Case{false, 'n'}, Case{true, 'y'}, Case{false, 'y'}}) {
        TempDir here;
        WatchingHost g;
        Program q{g};
        Startup(q);
        if (c.edited) std::memcpy(q.song.InstrumentCache[5], kHorn, 16);
        WriteText("GM.IBK", bank);
        g.Key(keys::CtrlY), g.Type("gm"), g.Key(keys::Enter), g.Type(std::string(1, c.answer));
        if (c.answer == 'n') g.Key(keys::Esc);
        SaveSongFile(q);
        const std::string asked = "GM.IBK Exists! Overwrite (Y/N) ";
        EXPECT_TRUE(g.Shown(asked, 12, 22)) << c.edited << c.answer;
        EXPECT_EQ(fs::exists("GM.SVT"), c.answer == 'y') << c.edited << c.answer;
        if (c.answer == 'n') EXPECT_TRUE(ReadText("GM.IBK") == bank) << c.edited;
        else EXPECT_EQ(fs::exists("GM.IBK"), c.edited);
    }
}

// --- The bank's questions and refusals ------------------------------------------

// The song's own bank, changed on disk by another program since this one
// wrote it, is asked about; N writes nothing, Y writes the pair.
TEST_F(SongSounds, TheSongsBankChangedOnDiskIsAskedAbout) {
    for (const char answer : {'n', 'y'}) {
        TempDir here;
        WatchingHost g;
        Program q{g};
        Startup(q);
        q.song.VoicesUsed = q.song.MeasureCount = 1;
        q.song.MeasureNotes[1][1] = p.song.MeasureNotes[1][1];
        q.song.MeasureFill[1][1] = 16;
        std::memcpy(q.song.InstrumentCache[5], kHorn, 16);
        Save(q, g, "horns");
        // Another editor's save: a new file in its place.
        std::vector<uint8_t> theirs = IbkFileBytes(q.song.InstrumentCache, q.song.InstrumentNames);
        theirs[4 + 16 * 4 + 2] ^= 0x3F;
        fs::remove("HORNS.IBK");
        WriteText("HORNS.IBK", std::string(theirs.begin(), theirs.end()));
        // A moment later: within one tick of the file system's clock a new
        // file of the same size may even take the old one's inode.
        fs::last_write_time("HORNS.IBK", fs::last_write_time("HORNS.IBK") + std::chrono::seconds(2));
        const std::string song = ReadText("HORNS.SVT");
        q.song.InstrumentCache[5][4] ^= 0x10;
        g.Key(keys::CtrlY), g.Type("horns"), g.Key(keys::Enter), g.Type(std::string(1, answer));
        if (answer == 'n') g.Key(keys::Esc);
        SaveSongFile(q);
        EXPECT_TRUE(g.Shown("File Changed On Disk! Overwrite (Y/N) ", 12, 22)) << answer;
        EXPECT_TRUE(g.ScriptEmpty()) << answer;
        if (answer == 'n') {
            EXPECT_EQ(Bytes(ReadText("HORNS.IBK")), theirs);
            EXPECT_EQ(ReadText("HORNS.SVT"), song);
        } else {
            EXPECT_EQ(Bytes(ReadText("HORNS.IBK")), IbkFileBytes(q.song.InstrumentCache, q.song.InstrumentNames));
        }
    }
}

// A bank of the user's under the song's bank name, beside the song's own
// file: one of more than 16 instruments, or of other names. The save asks
// before it writes over it (the song's sounds edited) or removes it (the
// built-in sounds), and N leaves every file as it was.
TEST_F(SongSounds, ABankOfTheUsersOwnIsAskedAboutBeforeItIsWrittenOverOrRemoved) {
    std::vector<uint8_t> bigger = IbkFileBytes(p.song.InstrumentCache, p.song.InstrumentNames);
    std::memcpy(&bigger[0x804 + 9 * 16], "EXTRA", 5);  // the 17th
    bigger[4 + 16 * 16] = 0x21;
    std::vector<uint8_t> renamed = IbkFileBytes(p.song.InstrumentCache, p.song.InstrumentNames);
    std::memcpy(&renamed[0x804 + 9 * 2], "MYORGAN", 7);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bank;
        bool edited;
        char answer;
    };
    for (const Case& c : {Case{"bigger", &bigger, true, 'n'}, Case{"bigger", &bigger, true, 'y'},
                          Case{"bigger", &bigger, false, 'n'}, Case{"bigger", &bigger, false, 'y'},
                          Case{"renamed", &renamed, true, 'n'}, Case{"renamed", &renamed, true, 'y'},
                          Case{"renamed", &renamed, false, 'n'}, Case{"renamed", &renamed, false, 'y'}}) {
        const std::string what = std::string(c.name) + (c.edited ? " edited " : " built-in ") + c.answer;
        TempDir here;
        WatchingHost g;
        Program q{g};
        Startup(q);
        Save(q, g, "mine");  // the song's own file, with no bank beside it
        WriteText("MINE.IBK", std::string(c.bank->begin(), c.bank->end()));
        const std::string song = ReadText("MINE.SVT");
        q.song.Tempo = 90;
        if (c.edited) std::memcpy(q.song.InstrumentCache[5], kHorn, 16);
        g.Key(keys::CtrlY), g.Type("mine"), g.Key(keys::Enter), g.Type(std::string(1, c.answer));
        if (c.answer == 'n') g.Key(keys::Esc);
        SaveSongFile(q);
        EXPECT_TRUE(g.Shown("MINE.IBK Exists! Overwrite (Y/N) ", 12, 22)) << what;
        EXPECT_TRUE(g.ScriptEmpty()) << what;
        if (c.answer == 'n') {
            EXPECT_EQ(Bytes(ReadText("MINE.IBK")), *c.bank) << what;
            EXPECT_EQ(ReadText("MINE.SVT"), song) << what;
        } else {
            EXPECT_NE(ReadText("MINE.SVT"), song) << what;
            EXPECT_EQ(fs::exists("MINE.IBK"), c.edited) << what;
        }
    }
}

// The song's bank as this program left it asks nothing, and a bank of the
// song's names (an older save of the same song) neither.
TEST_F(SongSounds, TheSongsOwnBankAsksNothing) {
    EditSlot5();
    Save(p, h, "horns");
    p.song.InstrumentCache[5][4] ^= 0x10;
    Save(p, h, "horns");
    EXPECT_TRUE(h.ScriptEmpty());
    WatchingHost g;
    Program q{g};
    Startup(q);
    LoadNamedSongFile(q, "HORNS.SVT");
    LoadResidentBank(q);
    Save(q, g, "horns");  // the bank it read, removed without a question
    EXPECT_TRUE(g.ScriptEmpty());
    EXPECT_FALSE(fs::exists("HORNS.IBK"));
}

// A bank the save cannot write, or one that is the song file itself, is
// refused naming it: the error box says which, and nothing is written.
TEST_F(SongSounds, ABankThatCannotBeWrittenIsRefusedNamingIt) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* about;
    };
    const Case cases[] = {
        {"fifo", [] { ASSERT_EQ(mkfifo("HORNS.IBK", 0644), 0); }, "HORNS.IBK is not a regular file"},
        {"device", [] { fs::create_symlink("/dev/null", "HORNS.IBK"); }, "HORNS.IBK is not a regular file"},
        {"the song", [] {
             WriteText("HORNS.SVT", "old");
             fs::create_symlink("HORNS.SVT", "HORNS.IBK");
         }, "HORNS.IBK is the song file itself"},
    };
    for (const Case& c : cases) {
        TempDir here;
        WatchingHost g;
        Program q{g};
        Startup(q);
        std::memcpy(q.song.InstrumentCache[5], kHorn, 16);
        c.make();
        const std::vector<std::string> before = Listing();
        g.Key(keys::CtrlY), g.Type("horns"), g.Key(keys::Enter), g.Type("y");
        try {
            SaveSongFile(q);
            ADD_FAILURE() << c.name << ": saved";
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.number, 75) << c.name;
            EXPECT_EQ(e.about, c.about) << c.name;
            g.Key(keys::Esc);  // the box, then the save dialog it offers again
            g.Key(keys::Esc);
            ErrorTrap(q, e.number, e.about);
            const int column = 22 + (37 - int(std::string(c.about).size())) / 2;
            EXPECT_TRUE(g.Shown(c.about, 15, column)) << c.name;
            EXPECT_TRUE(g.Shown("DOS FILE ERROR", 13, 33)) << c.name;
        }
        EXPECT_EQ(Listing(), before) << c.name;
    }
}

// --- The pair after a kill ---------------------------------------------------

// A save killed at any moment leaves the old song beside its old bank or the
// new song beside its new one: the next read completes a save cut short.
// Two songs take turns, each with a tempo and a slot of its own; a process
// saves them over and over until it is killed at a random moment.
TEST_F(SongSounds, AKillAtAnyMomentLeavesTheOldPairOrTheNew) {
    auto songOf = [&](Program& q, int turn) {
        q.song.Tempo = turn % 2 ? 90 : 100;
        q.song.DurationScale = 240 - q.song.Tempo;
        std::memcpy(q.song.InstrumentCache[5], kHorn, 16);
        q.song.InstrumentCache[5][2] = uint8_t(turn % 2 ? 0x2A : 0x15);
    };
    // The kills fall anywhere in the first few saves, however long a save
    // takes here (most of it is spent waiting for the disk).
    const auto start = std::chrono::steady_clock::now();
    for (int turn = 2; turn >= 0; turn -= 2) {
        songOf(p, turn);
        WriteSongAndSounds(p, PlanSongSave(p, "PAIR.SVT", SongFileBytes(p)));
    }
    const auto save = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 2;
    std::mt19937 random(25);
    int completed = 0;
    for (int round = 0; round < 80; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            for (int turn = 1;; ++turn) {
                songOf(p, turn);
                try {
                    WriteSongAndSounds(p, PlanSongSave(p, "PAIR.SVT", SongFileBytes(p)));
                } catch (...) {
                    _exit(1);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (3 * save.count() + 1)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saves failed";
        for (const std::string& name : Listing())
            if (name.ends_with(".pair")) ++completed;
        WatchingHost g;
        Program q{g};
        Startup(q);
        ASSERT_TRUE(ReadSongFile(q, "PAIR.SVT")) << round;
        const uint8_t slot = q.song.InstrumentCache[5][2];
        ASSERT_TRUE((q.song.Tempo == 100 && slot == 0x15) || (q.song.Tempo == 90 && slot == 0x2A))
            << "after kill " << round << ": tempo " << q.song.Tempo << " beside slot byte " << int(slot);
        for (const std::string& name : Listing())
            EXPECT_FALSE(name.ends_with(".pair")) << "a note left after the read";
    }
    RecordProperty("cut_saves_completed", completed);
}

TEST(CompanionNames, TheExtensionGivesWayToIbk) {
    struct Case {
        FileName song;
        std::string text, system;
    };
    for (const Case& c : {Case{{"SONG.SVT"}, "SONG.IBK", ""}, Case{{"dir/SONG.SVT", "dir/song.svt"}, "dir/SONG.IBK", "dir/song.IBK"},
                          Case{{"A.B/SONG"}, "A.B/SONG.IBK", ""}, Case{{"..\\X.SVT"}, "..\\X.IBK", ""}}) {
        FileName got = CompanionName(c.song);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.system, c.system);
    }
}

}  // namespace
