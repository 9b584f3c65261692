/*
 * Checks how the locations for songs, CMF files and SBI files are read from stavit.set, changed in
 * the Set Paths dialog and then used to find and save files. Startup or ReadSettings fills the
 * shown paths, SetPaths writes the file, and LocatedFiles gives the mask that FileCount, HostName
 * and FilePicker work on. Keys are queued on the scripted host before the call that reads them,
 * since a dialog runs to its end inside that call. Shown paths are code page text while the file
 * keeps the system's own bytes, and several tests turn on that difference.
 */
#include <gtest/gtest.h>

#include "disk/dos_files.h"
#include "files/file_picker.h"
#include "files/settings.h"
#include "files/song_file.h"
#include "files_fixture.h"
#include "screen/keyboard_mouse.h"

namespace {

struct SettingsCase {
    const char* name;
    const char* file;  // nullptr: no settings file
    const char* song;
    const char* cmf;
    const char* sbi;
};

class StartupReading : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(StartupReading, ThreeLocationsOrTheMarkers) {
    TempDir dir;
    const SettingsCase& c = GetParam();
    if (c.file) WriteText("stavit.set", c.file);
    host::ScriptHost h;
    Program p{h};
    // A leftover value shows that Startup sets the path even without a settings file; otherwise
    // "*.SVT" could be mistaken for an untouched default.
    p.SongPath = "stale";
    Startup(p);  // never stops, whatever the file holds
    EXPECT_EQ(p.SongPath, c.song);
    EXPECT_EQ(p.CmfPath, c.cmf);
    EXPECT_EQ(p.SbiPath, c.sbi);
    if (c.file) {
        EXPECT_EQ(ReadText("stavit.set"), c.file);  // reading never rewrites it
    } else {
        EXPECT_FALSE(fs::exists("stavit.set"));
    }
}

// Leading blanks are dropped and a comma ends the line, so "   songs\,old" gives "songs\". A
// missing separator is added in the style already used: "C:\CMF" gains a backslash, while
// "/music/songs" and the plain "sbi" gain a slash. An empty line puts the marker in for that
// location alone, but a file of only two lines, or one with control bytes, gives the markers for
// all three, even where a line such as "a/" could be read by itself.
INSTANTIATE_TEST_SUITE_P(
    Settings, StartupReading,
    ::testing::Values(
        SettingsCase{"no_file", nullptr, "*.SVT", "*.CMF", "*.SBI"},
        SettingsCase{"as_written", "C:\\SONGS\\\r\n*.CMF\r\n/home/me/sbi/\r\n", "C:\\SONGS\\", "*.CMF", "/home/me/sbi/"},
        SettingsCase{"blanks_and_commas", "   songs\\,old\r\n *.CMF\r\nA:\\\r\n", "songs\\", "*.CMF", "A:\\"},
        SettingsCase{"lf_and_no_last_newline", "a/\n b/\nc/", "a/", "b/", "c/"},
        SettingsCase{"separator_added_in_the_typed_style", "/music/songs\r\nC:\\CMF\r\nsbi\r\n", "/music/songs/",
                     "C:\\CMF\\", "sbi/"},
        SettingsCase{"utf8_shown_in_the_code_page", "\xc3\x9c" "bung\r\ncaf\xc3\xa9/\r\n~/x\r\n", "\x9a" "bung/",
                     "caf\x82/", "~/x/"},
        SettingsCase{"empty_line_is_the_marker", "\r\n*.cmf\r\nx/\r\n", "*.SVT", "*.cmf", "x/"},
        SettingsCase{"two_lines", "a/\r\nb/\r\n", "*.SVT", "*.CMF", "*.SBI"},
        SettingsCase{"empty_file", "", "*.SVT", "*.CMF", "*.SBI"},
        SettingsCase{"binary", "\x01\x02\xff\r\n\x1b[2J\r\nx\r\n", "*.SVT", "*.CMF", "*.SBI"}),
    [](const auto& info) { return std::string(info.param.name); });

// A marker equal to the default mask, ignoring case, adds no directory, so the name stays bare.
// Any other location is put in front as it stands, which is why stored locations must end in a
// separator.
TEST(Locations, NamesAndMasks) {
    EXPECT_EQ(LocatedName("*.SVT", "*.SVT", "A.SVT"), "A.SVT");
    EXPECT_EQ(LocatedName("*.svt", "*.SVT", "A.SVT"), "A.SVT");
    EXPECT_EQ(LocatedName("C:\\SONGS\\", "*.SVT", "A.SVT"), "C:\\SONGS\\A.SVT");
    EXPECT_EQ(LocatedMask("*.CMF", "*.CMF"), "*.CMF");
    EXPECT_EQ(LocatedMask("C:\\SONGS\\", "*.SVT"), "C:\\SONGS\\*.SVT");
    EXPECT_EQ(LocatedMask("/music/", "*.SBI"), "/music/*.SBI");
}

// Four entries answer three prompts, because the empty one does not count. A mask such as "*.cmf"
// keeps its case and gets no separator, and the blanks around "/opt/sbi" are cut before the slash
// is added.
TEST_F(FilesTest, SetPathsStoresWhatWasTypedAndWritesTheFile) {
    h.Key(keys::CtrlY);
    h.Type("C:\\SONGS\r");
    h.Key(keys::CtrlY);
    h.Key(keys::Enter);  // empty: asked again
    h.Key(keys::CtrlY);
    h.Type("*.cmf\r");
    h.Key(keys::CtrlY);
    h.Type("  /opt/sbi  \r");
    SetPaths(p);
    EXPECT_TRUE(h.Shown("Input Drive/Path for SBI Files ", 13, 4));
    EXPECT_TRUE(h.Shown("Set Paths", 11, 36));
    EXPECT_EQ(p.SongPath, "C:\\SONGS\\");
    EXPECT_EQ(p.CmfPath, "*.cmf");
    EXPECT_EQ(p.SbiPath, "/opt/sbi/");
    EXPECT_EQ(ReadText("stavit.set"), "C:\\SONGS\\\r\n*.cmf\r\n/opt/sbi/\r\n");
    EXPECT_EQ(LocatedMask(p.SongPath, "*.SVT"), "C:\\SONGS\\*.SVT");
    EXPECT_EQ(LocatedMask(p.CmfPath, "*.CMF"), "*.CMF");
}

// Esc keeps the locations but the file is still written. The missing line end after "c\" shows it,
// as it is there afterwards.
TEST_F(FilesTest, SetPathsEscAtFirstPromptRewritesTheFileUnchanged) {
    WriteText("stavit.set", "a\\\r\nb\\\r\nc\\");  // no newline after the last line
    ReadSettings(p);
    h.Key(keys::Esc);
    SetPaths(p);
    EXPECT_EQ(ReadText("stavit.set"), "a\\\r\nb\\\r\nc\\\r\n");
}

// Runs with HOME pointing elsewhere and puts it back.
struct OtherHome {
    std::string old = std::getenv("HOME") ? std::getenv("HOME") : "";
    explicit OtherHome(const fs::path& home) { setenv("HOME", home.c_str(), 1); }
    // The destructor also runs when an ASSERT leaves the test early, so later tests do not inherit
    // the changed home directory.
    ~OtherHome() { setenv("HOME", old.c_str(), 1); }
};

TEST_F(FilesTest, SongsGoWhereTheLocationSays) {
    fs::create_directories("songs");
    fs::create_directories("home/music");
    OtherHome home(fs::current_path() / "home");
    struct Case {
        const char* typed;
        const char* stored;
        const char* directory;  // where the song lands
    } cases[] = {
        {"songs", "songs/", "songs"},
        {"~/music", "~/music/", "home/music"},  // the home directory
    };
    for (const Case& c : cases) {
        h.Key(keys::CtrlY);
        h.Type(std::string(c.typed) + "\r");
        // Esc at the second prompt keeps the song location just entered and leaves the other two
        // at their markers.
        h.Key(keys::Esc);
        SetPaths(p);
        ASSERT_EQ(p.SongPath, c.stored);
        EXPECT_EQ(ReadText("stavit.set"), std::string(c.stored) + "\r\n*.CMF\r\n*.SBI\r\n");
        h.Key(keys::CtrlY);
        h.Type("tune\r");
        SaveSongFile(p);
        EXPECT_TRUE(fs::exists(fs::path(c.directory) / "TUNE.SVT")) << c.typed;
        h.Key(keys::Enter);
        LoadSongFile(p);
        // The heading shows "~/music/" as stored although the file lies in home/music, so "~" is
        // resolved only for the system. The count of 1 also shows that the tune saved in the first
        // round is not seen from the second location.
        EXPECT_TRUE(h.Shown("Directory of " + std::string(c.stored) + "*.SVT   1 Files", 1, 25)) << c.typed;
        EXPECT_EQ(p.SongTitle, "TUNE.SVT");
    }
}

TEST_F(FilesTest, AccentedLocationsAreUtf8OnTheSystemAndInTheFile) {
    fs::create_directory("\xc3\x9c" "bung");  // Übung
    WriteText("\xc3\x9c" "bung/lied.svt", "");
    h.Key(keys::CtrlY);
    h.Type("\x9a" "bung\r");  // Ü as the keyboard gives it
    h.Key(keys::Esc);
    SetPaths(p);
    EXPECT_EQ(p.SongPath, "\x9a" "bung/");
    EXPECT_EQ(ReadText("stavit.set"), "\xc3\x9c" "bung/\r\n*.CMF\r\n*.SBI\r\n");
    // The mask ends in "*.SVT" and the file is lied.svt, so the count needs both the conversion to
    // UTF-8 and a match that ignores case.
    EXPECT_EQ(FileCount(p, LocatedFiles(p, &Program::SongPath)), 1);
    EXPECT_FALSE(DosErrorPending(p));
}

TEST_F(FilesTest, ALocationTheCodePageCannotSpellStillWorks) {
    const std::string polish = "\xc5\x81\xc3\xb3" "dz";  // Łódz
    fs::create_directory(polish);
    WriteText(polish + "/a.svt", "");
    WriteText("stavit.set", polish + "\r\n*.CMF\r\n*.SBI\r\n");
    ReadSettings(p);
    EXPECT_EQ(p.SongPath, "?\xa2" "dz/");
    // The shown path has lost a letter to "?", so the directory can only be found through the
    // system's name kept beside it.
    EXPECT_EQ(FileCount(p, LocatedFiles(p, &Program::SongPath)), 1);
    h.Key(keys::Esc);
    SetPaths(p);
    EXPECT_EQ(ReadText("stavit.set"), polish + "/\r\n*.CMF\r\n*.SBI\r\n");
}

// Such a location is shown as the system names it, which is what Set Paths
// writes back: the next start shows it the same.
TEST_F(FilesTest, ALocationTheCodePageCannotSpellReadsBackTheSame) {
    fs::create_directory("s\x87ngs");  // not UTF-8
    WriteText("stavit.set", "s\x87ngs\\\r\n*.CMF\r\n*.SBI\r\n");
    ReadSettings(p);
    EXPECT_EQ(p.SongPath, "s?ngs/");
    h.Key(keys::Esc);
    SetPaths(p);
    EXPECT_EQ(ReadText("stavit.set"), "s\x87ngs/\r\n*.CMF\r\n*.SBI\r\n");
    ReadSettings(p);
    EXPECT_EQ(p.SongPath, "s?ngs/");
    // The directory holds no files, so 0 is right; the next check makes sure that no DOS error
    // lies behind it.
    EXPECT_EQ(FileCount(p, LocatedFiles(p, &Program::SongPath)), 0);
    EXPECT_FALSE(DosErrorPending(p));
}

// Locations whose names are not UTF-8 all show "?": the song's and the CMF
// location's alike, the SBI location's alike ignoring case. Each stays its
// own directory from the start, through Set Paths and the song's saves.
TEST(AlikeLocations, StayApartThroughStartUpSetPathsAndSaves) {
    TempDir dir;
    // The first two show the same "?mf/" and the third differs from them only in case, so a lookup
    // by shown text would take one directory for another.
    const std::string song = "\x9emf/", cmf = "\xd0mf/", sbi = "\xd0mF/";
    for (const std::string& d : {song, cmf, sbi}) fs::create_directory(d);
    WriteText(song + "song.svt", "");
    WriteText(cmf + "music.cmf", "");
    WriteText(sbi + "voice.sbi", "");
    const std::string settings = song + "\r\n" + cmf + "\r\n" + sbi + "\r\n";
    WriteText("stavit.set", settings);
    auto expectApart = [&](Program& p, int songs) {
        EXPECT_EQ(p.SongPath, "?mf/");
        EXPECT_EQ(p.CmfPath, "?mf/");
        EXPECT_EQ(p.SbiPath, "?mF/");
        EXPECT_EQ(HostName(p, LocatedFiles(p, &Program::SongPath)), song + "*.SVT");
        EXPECT_EQ(HostName(p, LocatedFiles(p, &Program::CmfPath)), cmf + "*.CMF");
        EXPECT_EQ(HostName(p, LocatedFiles(p, &Program::SbiPath)), sbi + "*.SBI");
        EXPECT_EQ(FileCount(p, LocatedFiles(p, &Program::SongPath)), songs);
        EXPECT_EQ(FileCount(p, LocatedFiles(p, &Program::CmfPath)), 1);
        EXPECT_EQ(FileCount(p, LocatedFiles(p, &Program::SbiPath)), 1);
    };
    WatchingHost h;
    Program p{h};
    Startup(p);
    expectApart(p, 1);

    // One Enter for each prompt accepts the offered text. The fields show only "?", yet the real
    // bytes must come back into the file.
    for (int i = 0; i < 3; ++i) h.Key(keys::Enter);
    SetPaths(p);
    EXPECT_EQ(ReadText("stavit.set"), settings);
    expectApart(p, 1);

    h.Key(keys::CtrlY);
    h.Type("tune\r");
    SaveSongFile(p);
    // song.svt is empty and could not be loaded, so a copy of the tune just saved serves as the
    // second song.
    WriteText(song + "old.svt", ReadText(song + "TUNE.SVT"));
    h.Type("S");  // sorted: TUNE.SVT, old.svt (chosen, and saved over), song.svt
    h.Key(keys::Down);
    h.Key(keys::Enter);
    LoadSongFile(p);
    ASSERT_EQ(p.SongTitle, "old.svt");
    // The offered title is accepted, so the save must go to old.svt itself; an extra OLD.SVT would
    // show in the listing below.
    h.Key(keys::Enter);
    SaveSongFile(p);
    EXPECT_EQ(Listing(song), (std::vector<std::string>{"TUNE.SVT", "old.svt", "song.svt"}));
    EXPECT_EQ(Listing(cmf), std::vector<std::string>{"music.cmf"});
    EXPECT_EQ(Listing(sbi), std::vector<std::string>{"voice.sbi"});

    host::ScriptHost again;
    Program q{again};
    Startup(q);
    expectApart(q, 3);
}

TEST_F(FilesTest, ALongLocationIsTypedWholeAndShownInsideTheFrames) {
    // The location has 30 + 1 + 30 + 1 + 8 = 70 characters, more than the field can show at once.
    const std::string location = std::string(30, 'a') + "/" + std::string(30, 'b') + "/" + std::string(8, 'c');
    fs::create_directories(location);
    WriteText(location + "/song.svt", "");
    h.Key(keys::CtrlY);
    h.Type(location + "\r");
    h.Key(keys::Esc);
    SetPaths(p);
    EXPECT_EQ(p.SongPath, location + "/");
    // The field scrolls between its prompt and the frame; nothing reaches row 14.
    for (const std::string& screen : h.screens)
        if (screen.compare(12 * 80 + 3, 14, "Input Drive/Pa") == 0) {
            // Screens are held as rows of 80 cells counted from 0, while Shown counts rows and
            // columns from 1. Index 12 * 80 + 77 is therefore row 13, column 78, where the frame
            // stands.
            EXPECT_EQ(screen[12 * 80 + 77], '\xba');
            EXPECT_EQ(screen.substr(13 * 80 + 2, 75), std::string(75, ' '));
        }
    // The "~", the last 40 characters and one blank fill columns 36 to 77, right up to the frame.
    EXPECT_TRUE(h.Shown("~" + location.substr(location.size() - 40) + " \xba", 13, 36));
    h.Key(keys::Enter);
    std::string chosen;
    FilePicker(p, LocatedFiles(p, &Program::SongPath), chosen);
    EXPECT_EQ(chosen, "song.svt");
    // The heading keeps the end of the mask and stays on row 1 inside the frame.
    const std::string mask = location + "/*.SVT";
    // From column 25, 14 characters of heading with its "~", 31 of the mask and 10 of the count
    // end in column 79, which leaves column 80 for the corner.
    EXPECT_TRUE(h.Shown("Directory of ~" + mask.substr(mask.size() - 31) + "   1 Files\xbb", 1, 25));
}

TEST_F(FilesTest, SettingsThatCannotBeWrittenGoToTheTrapAndKeepTheOldFile) {
    WriteText("stavit.set", "a\\\r\nb\\\r\nc\\\r\n");
    fs::permissions("stavit.set", fs::perms::owner_read);
    ReadSettings(p);
    h.Key(keys::CtrlY);
    h.Type("new\r");
    h.Key(keys::Esc);
    try {
        SetPaths(p);
        FAIL() << "no run-time error";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number, 87);
    }
    EXPECT_EQ(ReadText("stavit.set"), "a\\\r\nb\\\r\nc\\\r\n");

    fs::remove("stavit.set");
    fs::create_symlink("/dev/full", "stavit.set");  // no file: refused before a byte goes anywhere
    // Esc alone is enough here, since leaving the dialog still writes the file.
    h.Key(keys::Esc);
    try {
        SetPaths(p);
        FAIL() << "no run-time error";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number, 75);
    }
    // The link must still be there, so the refused write has not put a new file in its place.
    EXPECT_TRUE(fs::is_symlink("stavit.set"));
}

}  // namespace
