/*
 * Drives the save, load, create and clear commands through their dialogs with scripted keys, then
 * compares the files, the song model and the screen with what is expected. Saving is held to an
 * exact line layout, and loading to the same song coming back. Damaged files must end in a message
 * or a run-time error while the song in memory stays whole. The fixture's program p and host h are
 * shared by the helpers, and the keys must be queued before the command is called, because it
 * reads them until its dialogs are done.
 */
#include <gtest/gtest.h>

#include <random>

#include "files/own_files.h"
#include "files/song_file.h"
#include "files_fixture.h"
#include "screen/keyboard_mouse.h"
#include "score/song_model.h"
#include "score/staff_display.h"
#include "../formats/formats_fixture.h"

namespace {

using formatstest::Measure;
using formatstest::Crlf;

// The save dialog: clear the offered title, type a new one, Enter.
void TypeTitle(WatchingHost& h, const std::string& title) {
    h.Key(keys::CtrlY);
    h.Type(title);
    h.Key(keys::Enter);
}

// The title is queued first and the dialog then reads it. A test that needs other keys, such as
// Esc or End, queues them itself and calls SaveSongFile directly.
void Save(Program& p, WatchingHost& h, const std::string& title) {
    TypeTitle(h, title);
    SaveSongFile(p);
}

// Loads the first file of the sorted picker list into a program.
void LoadFirst(Program& p, WatchingHost& h) {
    h.Type("S");
    h.Key(keys::Enter);
    LoadSongFile(p);
}

// Everything the song file holds must be what the model allows.
void ExpectModelInRange(const Program& p) {
    EXPECT_GE(p.song.VoicesUsed, 1);
    EXPECT_LE(p.song.VoicesUsed, 9);
    EXPECT_GE(p.song.MeasureCount, 0);
    EXPECT_LE(p.song.MeasureCount, 60);
    EXPECT_GE(p.LastPage, 1);
    EXPECT_LE(p.LastPage, 20);
    EXPECT_GE(p.CurrentOctave, 1);
    EXPECT_LE(p.CurrentOctave, 7);
    EXPECT_GE(p.song.SignatureIndex, 1);
    EXPECT_LE(p.song.SignatureIndex, 4);
    EXPECT_GE(p.song.SequenceCount, 0);
    EXPECT_LE(p.song.SequenceCount, 12);
    // Voices and measures count from 1, and the unused ones are checked as well, so a stray write
    // beyond the song's own size is noticed.
    for (int v = 1; v <= 9; ++v) {
        EXPECT_GE(p.song.VoiceInstrument[v], 1);
        EXPECT_LE(p.song.VoiceInstrument[v], 16);
        for (int m = 1; m <= 60; ++m) {
            const std::string& t = p.song.MeasureNotes[v][m];
            // A measure is either untouched, and so empty, or exactly 92 characters: 23 cells of
            // four characters each. The limit on the fill below uses the same 23 cells at 16
            // sixteenths apiece.
            EXPECT_TRUE(t.empty() || t.size() == 92u) << v << "/" << m;
            EXPECT_GE(p.song.MeasureFill[v][m], 0);
            EXPECT_LE(p.song.MeasureFill[v][m], 23 * 16);
        }
    }
}

TEST_F(FilesTest, TwoVoicesThreeMeasuresWriteTheFortyFiveLineLayout) {
    p.song.VoicesUsed = 2;
    p.song.MeasureCount = 3;
    p.song.MeasureNotes[1][1] = Measure(" 449 449 449 449");
    p.song.MeasureFill[1][1] = 16;
    p.song.MeasureNotes[2][3] = Measure("R408");
    p.song.MeasureFill[2][3] = 16;
    p.song.VoiceVelocity[2] = -5;  // negative values have their own padded form
    Save(p, h, "song");

    // Eight values come first: voices, measures, last page, octave, signature, tempo, duration
    // scale and sequence count. The count is 0, so no sequence pairs follow, and then comes one
    // velocity for each of the two voices used. With 9 instruments, 14 key flags, 6 fills and 6
    // measure texts this makes 10 + 9 + 14 + 6 + 6 = 45 lines.
    std::vector<std::string> lines = {"2", "3", "1", "4", "1", "120", "120", "0", "100", "-5"};
    for (int v = 1; v <= 9; ++v) lines.push_back(" 1 ");
    for (int k = 0; k < 14; ++k) lines.push_back("0");
    // Fills run voice by voice: 16, 0, 0 for the three measures of voice 1, then 0, 0, 16 for
    // voice 2. The measure texts follow in the same order.
    for (const char* fill : {" 16 ", " 0 ", " 0 ", " 0 ", " 0 ", " 16 "}) lines.push_back(fill);
    lines.push_back(Measure(" 449 449 449 449"));
    // Measures 2 and 3 of voice 1 and measures 1 and 2 of voice 2 were never written, and each
    // still takes a line of 92 blanks.
    for (int k = 0; k < 4; ++k) lines.push_back(std::string(92, ' '));
    lines.push_back(Measure("R408"));
    ASSERT_EQ(lines.size(), 45u);
    EXPECT_EQ(ReadText("SONG.SVT"), Crlf(lines));
    EXPECT_EQ(p.SongTitle, "SONG.SVT");
    EXPECT_TRUE(p.SongSaved);
    // A measure never written is blanks in the model too after the save.
    EXPECT_EQ(p.song.MeasureNotes[1][2], std::string(92, ' '));
}

TEST_F(FilesTest, ASongWithEverythingComesBackEqual) {
    p.song.VoicesUsed = 3;
    p.song.MeasureCount = 4;
    p.LastPage = 27;  // saved as 20, in the model too
    p.CurrentOctave = 5;
    SetSignature(p.song, 2);
    p.song.Tempo = 97;
    p.song.DurationScale = 143;
    p.song.SequenceCount = 2;
    p.song.SequenceFrom[1] = 1, p.song.SequenceTo[1] = 2;
    p.song.SequenceFrom[2] = 1, p.song.SequenceTo[2] = 4;
    // Index 0 is only a filler, as voices count from 1. The values include 0, which must come back
    // as 0 and not as a default.
    const int velocities[] = {0, 17, 124, 0};
    const int instruments[] = {0, 3, 16, 1, 9, 2, 2, 5, 7, 11};
    for (int v = 1; v <= 9; ++v) p.song.VoiceInstrument[v] = instruments[v];
    for (int v = 1; v <= 3; ++v) p.song.VoiceVelocity[v] = velocities[v];
    // C is given a sharp and a flat at once, so the two sets of flags must be stored apart and
    // neither may clear the other.
    p.song.KeySharp[LetterF] = p.song.KeySharp[LetterC] = true;
    p.song.KeyFlat[LetterB] = p.song.KeyFlat[LetterC] = true;
    p.song.MeasureNotes[1][1] = Measure(" 449 449 449"), p.song.MeasureFill[1][1] = 12;
    // Blank cells between the codes count nothing: the six codes add up to 3 + 2 + 2 + 2 + 1 + 1 =
    // 11 sixteenths.
    p.song.MeasureNotes[1][2] = Measure("Z467    b383    #573%673X485T585"), p.song.MeasureFill[1][2] = 3 + 2 + 2 + 2 + 1 + 1;
    // A fill of 16 is more than the 12 of the 3/4 signature set above, and it must load all the
    // same: the song's own signature does not limit its measures.
    p.song.MeasureNotes[2][4] = Measure("R408"), p.song.MeasureFill[2][4] = 16;
    // 72 blanks are 18 empty cells, so the only code stands in the 19th and must stay there when
    // the song is loaded.
    p.song.MeasureNotes[3][3] = Measure(std::string(72, ' ') + "Y626"), p.song.MeasureFill[3][3] = 8;
    Save(p, h, "round");
    EXPECT_EQ(p.LastPage, 20);

    WatchingHost h2;
    Program q{h2};
    Startup(q);
    q.song.VoiceVelocity[7] = 55;  // voices the file does not hold keep their velocity
    LoadFirst(q, h2);
    EXPECT_EQ(q.SongTitle, "ROUND.SVT");
    EXPECT_TRUE(q.SongSaved);
    EXPECT_EQ(q.song.VoicesUsed, 3);
    EXPECT_EQ(q.song.MeasureCount, 4);
    EXPECT_EQ(q.LastPage, 20);
    EXPECT_EQ(q.CurrentOctave, 5);
    EXPECT_EQ(q.song.SignatureIndex, 2);
    EXPECT_EQ(q.song.SignatureText, "3/4");
    EXPECT_EQ(q.song.MeasureLength, 12);
    EXPECT_EQ(q.song.Tempo, 97);
    EXPECT_EQ(q.song.DurationScale, 143);
    EXPECT_EQ(q.song.SequenceCount, 2);
    for (int s = 1; s <= 12; ++s) {
        EXPECT_EQ(q.song.SequenceFrom[s], p.song.SequenceFrom[s]);
        EXPECT_EQ(q.song.SequenceTo[s], p.song.SequenceTo[s]);
    }
    for (int v = 1; v <= 9; ++v) {
        EXPECT_EQ(q.song.VoiceInstrument[v], instruments[v]);
        // The file holds only instrument numbers, so the names have to be looked up again while
        // loading.
        EXPECT_EQ(q.song.VoiceInstrumentName[v], q.song.InstrumentNames[instruments[v]]);
        for (int m = 1; m <= 60; ++m) {
            // This holds for all 60 measures because saving also changed the model of p: unwritten
            // measures inside the saved size became blanks there, just as they are loaded, and
            // those outside stay empty in both programs.
            EXPECT_EQ(q.song.MeasureNotes[v][m], p.song.MeasureNotes[v][m]) << v << "/" << m;
            EXPECT_EQ(q.song.MeasureFill[v][m], p.song.MeasureFill[v][m]) << v << "/" << m;
        }
    }
    for (int v = 1; v <= 3; ++v) EXPECT_EQ(q.song.VoiceVelocity[v], velocities[v]);
    EXPECT_EQ(q.song.VoiceVelocity[7], 55);
    for (int l = 0; l < 7; ++l) {
        EXPECT_EQ(q.song.KeySharp[l], p.song.KeySharp[l]) << l;
        EXPECT_EQ(q.song.KeyFlat[l], p.song.KeyFlat[l]) << l;
    }
    EXPECT_EQ(q.CurrentPage, 1);
    EXPECT_EQ(q.CurrentVoice, 1);
    EXPECT_EQ(ScreenText(q, 24, 66, 4), "3/4 ");  // the status bar follows the song
    EXPECT_EQ(ScreenText(q, 24, 78, 3), " 5 ");

    // Saved again unchanged, the file is the same byte for byte.
    const std::string first = ReadText("ROUND.SVT");
    Save(q, h2, "round");
    EXPECT_EQ(ReadText("ROUND.SVT"), first);
}

// The name is put in capitals and gets the extension unless a full stop stands fourth from the
// end. Without its extension it may have 16 characters, so 16 letters pass and 17 are refused. The
// song's own name is exempt from the limit; it is compared ignoring case and extension, so a song
// loaded as .SVT may also be written as .CMF, but one more letter makes it a different name.
TEST(SongFileNames, NormaliseFileNameRules) {
    struct Case {
        const char* typed;
        const char* extension;
        const char* own;  // the song's own name
        bool accepted;
        const char* result;
    } cases[] = {
        {"song", ".SVT", "", true, "SONG.SVT"},
        {"mysong.cpy", ".SVT", "", true, "MYSONG.CPY"},
        {"abc", ".SVT", "", true, "ABC.SVT"},
        {"abcdefgh", ".SVT", "", true, "ABCDEFGH.SVT"},              // 8
        {"ninechars", ".SVT", "", true, "NINECHARS.SVT"},
        {"ode_to_joy", ".SVT", "", true, "ODE_TO_JOY.SVT"},
        {"abcdefghijklmnop", ".SVT", "", true, "ABCDEFGHIJKLMNOP.SVT"},  // 16
        {"abcdefghijklmnopq", ".SVT", "", false, "ABCDEFGHIJKLMNOPQ"},   // 17
        {"abcdefghijklmnop.svt", ".SVT", "", true, "ABCDEFGHIJKLMNOP.SVT"},  // 20 in all
        {"abcdefghijklmnopq.svt", ".SVT", "", false, "ABCDEFGHIJKLMNOPQ.SVT"},  // 21
        {"Untitled", ".SVT", "", true, "UNTITLED.SVT"},
        {"x.c", ".SVT", "", true, "X.C.SVT"},  // a full stop not fourth from the end is no extension
        {"tune", ".CMF", "", true, "TUNE.CMF"},
        {"tune.svt", ".CMF", "", true, "TUNE.SVT"},
        // The song's own name, as loaded or saved, whatever its length.
        {"MY_FAVOURITE_SONG", ".SVT", "my_favourite_song.svt", true, "MY_FAVOURITE_SONG.SVT"},
        {"my_favourite_song.svt", ".SVT", "my_favourite_song.svt", true, "MY_FAVOURITE_SONG.SVT"},
        {"MY_FAVOURITE_SONG", ".CMF", "MY_FAVOURITE_SONG.SVT", true, "MY_FAVOURITE_SONG.CMF"},
        {"MY_FAVOURITE_SONGS", ".SVT", "my_favourite_song.svt", false, "MY_FAVOURITE_SONGS"},
        {"abcdefghijklmnopq", ".SVT", "UNTITLED.SVT", false, "ABCDEFGHIJKLMNOPQ"},
    };
    for (const Case& c : cases) {
        // The name is changed in place, even when it is refused: 17 letters come back in capitals
        // but without an extension.
        std::string name = c.typed;
        EXPECT_EQ(NormaliseFileName(name, c.extension, c.own), c.accepted) << c.typed;
        EXPECT_EQ(name, c.result) << c.typed;
    }
}

TEST_F(FilesTest, ARefusedNameSaysSoAndIsAskedAgain) {
    // The first title has 17 letters. The second entry starts by clearing the field, because the
    // refused name is offered again.
    TypeTitle(h, "abcdefghijklmnopq");
    TypeTitle(h, "ode_to_joy");
    SaveSongFile(p);
    EXPECT_TRUE(h.Shown("Name too long", 13, 36));
    EXPECT_EQ(h.ColourWhenShown("Name too long", 13, 36), 15);
    EXPECT_EQ(Listing(), std::vector<std::string>{"ODE_TO_JOY.SVT"});
}

TEST_F(FilesTest, AShortTitleStillLeavesRoomToTypeTheLongestName) {
    // The offered name and its nine blanks are fewer cells than a name may have.
    for (const char* typed : {"abcdefghijklmnop", "abcdefghijklmnop.cpy"}) {
        // The title is set anew each round, since the first save leaves the long name in it and
        // the field would then be wide enough anyway. "ABC" and nine blanks are 12 cells, four
        // short of the 16 letters typed.
        p.SongTitle = "ABC.SVT";
        Save(p, h, typed);
    }
    EXPECT_EQ(Listing(), (std::vector<std::string>{"ABCDEFGHIJKLMNOP.CPY", "ABCDEFGHIJKLMNOP.SVT"}));
}

TEST_F(FilesTest, ALongOwnNameSavesAndScrollsInsideTheTitleField) {
    WriteText("my_favourite_song_of_all.svt", "");
    // Without its extension the name has 24 characters, past the limit of 16, so the save is
    // accepted only because the file is kept as the song's own.
    KeepOwnFile(p, "my_favourite_song_of_all.svt");
    p.SongTitle = "my_favourite_song_of_all.svt";
    h.Key(keys::End);
    h.Key(keys::Enter);
    // The ten cells to the right of the frame are read before the dialog opens, as the loop below
    // compares each dialog screen with them. The low byte of a video cell is its character.
    std::string besideTheFrame;
    for (int c = 70; c < 80; ++c) besideTheFrame += char(p.Video[11 * 80 + c] & 0xFF);
    SaveSongFile(p);
    EXPECT_EQ(Listing(), std::vector<std::string>{"my_favourite_song_of_all.svt"});
    // The file was empty before; it now starts with one voice and no measures, so the song really
    // went into the existing file under its small letters.
    EXPECT_EQ(ReadText("my_favourite_song_of_all.svt").substr(0, 6), "1\r\n0\r\n");
    EXPECT_EQ(p.SongTitle, "MY_FAVOURITE_SONG_OF_ALL.SVT");
    // Offered at first from its start, with "~" where it goes on; nothing
    // ever stands on the frame or past it.
    EXPECT_TRUE(h.Shown("MY_FAVOURITE_SONG_OF_ALL~\xba", 12, 45));
    // The field has 25 cells, columns 45 to 69. After End it shows the "~", the last 14 letters
    // and blanks up to the frame.
    EXPECT_TRUE(h.Shown("~TE_SONG_OF_ALL          \xba", 12, 45));  // End
    for (const std::string& screen : h.screens)
        if (screen.compare(11 * 80 + 27, 17, "Input SongTitle: ") == 0) {
            EXPECT_EQ(screen[11 * 80 + 69], '\xba');
            EXPECT_EQ(screen.substr(11 * 80 + 70, 10), besideTheFrame);
        }
}

struct SaveCase {
    const char* name;
    std::vector<std::string> keys;  // everything typed into the dialogs
    const char* file;
};

// FilesTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second test base class.
class SaveDialog : public FilesTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveDialog, EntrySavesTheNamedFile) {
    for (const std::string& k : GetParam().keys) h.Key(k);
    SaveSongFile(p);
    EXPECT_EQ(Listing(), std::vector<std::string>{GetParam().file});
    EXPECT_EQ(p.SongTitle, GetParam().file);
    // No key may be left over. In the case of the refused name this shows that the second prompt
    // did read the rest of the script.
    EXPECT_TRUE(h.ScriptEmpty());
    // The information line names the file just written.
    std::string shown = GetParam().file;
    // The information line has 12 cells for the name. NINECHARS.SVT has 13 characters and is shown
    // as "NINECHARS.S~"; shorter names are filled up with blanks.
    if (shown.size() > 12) shown = shown.substr(0, 11) + "~";
    shown.resize(12, ' ');
    EXPECT_EQ(ScreenText(p, 2, 42, 12), shown);
}

TEST_F(FilesTest, SavingKeepsTheCurrentMeasure) {
    p.song.MeasureCount = 2;
    p.CurrentMeasure = 2;
    Save(p, h, "song");
    EXPECT_EQ(p.CurrentMeasure, 2);
}

// An empty entry gives UNTITLED.SVT. In the case with seventeen letters, End goes behind the nine
// blanks that follow the offered name, so the 23 backspaces remove those blanks and 14 letters,
// which leaves "SEV".
INSTANTIATE_TEST_SUITE_P(
    Names, SaveDialog,
    ::testing::Values(SaveCase{"plain", {keys::CtrlY, "s", "o", "n", "g", keys::Enter}, "SONG.SVT"},
                      SaveCase{"own_extension", {keys::CtrlY, "m", "y", "s", "o", "n", "g", ".", "c", "p", "y", keys::Enter}, "MYSONG.CPY"},
                      SaveCase{"empty_entry", {keys::CtrlY, keys::Enter}, "UNTITLED.SVT"},
                      SaveCase{"three_letters", {keys::CtrlY, "a", "b", "c", keys::Enter}, "ABC.SVT"},
                      SaveCase{"nine_letters", {keys::CtrlY, "n", "i", "n", "e", "c", "h", "a", "r", "s", keys::Enter},
                               "NINECHARS.SVT"},
                      // seventeen letters are refused and asked again with the name as it stands
                      SaveCase{"seventeen_letters_again",
                               {keys::CtrlY, "s", "e", "v", "e", "n", "t", "e", "e", "n", "l", "e", "t",
                                "t", "e", "r", "s", "x", keys::Enter, keys::End, keys::Backspace,
                                keys::Backspace, keys::Backspace, keys::Backspace, keys::Backspace,
                                keys::Backspace, keys::Backspace, keys::Backspace, keys::Backspace,
                                keys::Backspace, keys::Backspace, keys::Backspace, keys::Backspace,
                                keys::Backspace, keys::Backspace, keys::Backspace, keys::Backspace,
                                keys::Backspace, keys::Backspace, keys::Backspace, keys::Backspace,
                                keys::Backspace, keys::Enter},
                               "SEV.SVT"},
                      SaveCase{"offered_title_untitled", {keys::Enter}, "UNTITLED.SVT"}),
    [](const auto& info) { return std::string(info.param.name); });

// A typed extension is kept when a name is normalised, so offering "SONG.CMF" would save the song
// under that name. With "SONG" alone the save adds its own extension.
TEST_F(FilesTest, SaveDialogOffersTheTitleWithoutItsExtension) {
    p.SongTitle = "song.cmf";
    h.Key(keys::Esc);
    const auto before = p.Video;
    SaveSongFile(p);
    EXPECT_TRUE(h.Shown("Input SongTitle: SONG         ", 12, 28));
    EXPECT_TRUE(h.Shown("SAVE SONG FILE", 10, 36));
    EXPECT_EQ(p.Video, before);        // Esc: the screen as before
    EXPECT_EQ(p.SongTitle, "song.cmf");  // and the title untouched
    EXPECT_TRUE(Listing().empty());
    EXPECT_EQ(p.CursorRow, 7);
    EXPECT_EQ(p.CursorColumn, 7);
}

// --- Loading files written elsewhere and hostile files -----------------------

// A valid file of 2 voices and 2 measures as a DOS copy writes it.
std::vector<std::string> ValidLines() {
    // The sequence count of 1 adds the pair 1 and 2 before the two velocities, so there are 12
    // lines here. The load cases replace lines by index: 0 voices, 1 measures, 2 last page, 3
    // octave, 4 signature, 5 tempo, 7 to 9 the sequence, 10 and 11 velocities, 12 to 20
    // instruments, 21 to 34 key flags, 35 to 38 fills.
    std::vector<std::string> lines = {"2", "2", "1", "4", "1", "120", "120", "1", "1", "2", "100", "90"};
    for (int v = 1; v <= 9; ++v) lines.push_back(" 1 ");
    for (int k = 0; k < 14; ++k) lines.push_back(k == 6 ? "1" : "0");
    // The fills must agree with the four texts below, voice by voice: 16 and 4 for voice 1, 0 and
    // 8 for voice 2. A file where they differ is refused.
    for (const char* fill : {" 16 ", " 4 ", " 0 ", " 8 "}) lines.push_back(fill);
    lines.push_back(Measure(" 449 449 449 449"));
    lines.push_back(Measure("R452"));
    lines.push_back(std::string(92, ' '));
    lines.push_back(Measure(" 525"));
    return lines;
}
// The sum is 39, so the first fill is at kFirstText - 4 = 35 and the last text at kFirstText + 3 =
// 42. It has to change together with the number of lines in ValidLines.
constexpr int kFirstText = 12 + 9 + 14 + 4;  // index of the first measure line

// Refused means the message on the screen and a normal return; Trapped means a RunTimeError and no
// message. NotLoaded accepts either of them and is meant for random bytes, where only the failure
// matters.
enum Outcome { Loads, Refused, Trapped, NotLoaded };

struct LoadCase {
    const char* name;
    int line;           // index into ValidLines, -1: the text is given whole
    std::string value;  // replacement line, or the whole text
    Outcome outcome;
    int number = 0;  // run-time error number when trapped
};

class HostileFile : public FilesTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(HostileFile, NeverCrashesAndNeverLeavesTheModelOutOfRange) {
    const LoadCase& c = GetParam();
    std::string text;
    if (c.line < 0) {
        text = c.value;
    } else {
        auto lines = ValidLines();
        lines[c.line] = c.value;
        text = Crlf(lines);
    }
    WriteText("TEST.SVT", text);
    // a song in memory, saved, so the load may replace it
    p.song.MeasureCount = 1;
    p.song.MeasureNotes[1][1] = Measure(" 449 449 449 449");
    p.song.MeasureFill[1][1] = 16;
    h.Key(keys::Enter);
    // 0 stands for no error thrown, so the outcomes below can test the number in either case.
    int number = 0;
    try {
        LoadSongFile(p);
    } catch (const RunTimeError& e) {
        number = e.number;
    }
    // The range check comes before the outcomes are told apart, so it also covers a load broken
    // off by an exception, when a half-filled model would show.
    ExpectModelInRange(p);
    const bool refusedShown = h.Shown("FILE LOAD ERROR ! !", 12, 30);
    switch (c.outcome) {
        case Loads:
            EXPECT_EQ(number, 0);
            EXPECT_FALSE(refusedShown);
            EXPECT_EQ(p.SongTitle, "TEST.SVT");
            break;
        case Refused:
            EXPECT_EQ(number, 0);
            EXPECT_TRUE(refusedShown);
            EXPECT_EQ(h.ColourWhenShown("FILE LOAD ERROR ! !", 12, 30), 15);
            break;
        case Trapped:
            EXPECT_EQ(number, c.number);
            EXPECT_FALSE(refusedShown);
            break;
        case NotLoaded:
            EXPECT_TRUE(refusedShown || number != 0);
            break;
    }
    if (c.outcome != Loads) {
        // Nothing of the file reached the song, and the song in memory is
        // kept whole, so a save offered by the trap cannot write it emptied.
        EXPECT_EQ(p.song.MeasureCount, 1);
        // Most of the damaged files ask for other sizes than the one voice and one measure in
        // memory, so values taken over before the failure was found would be seen here.
        EXPECT_EQ(p.song.VoicesUsed, 1);
        EXPECT_EQ(p.SongTitle, "UNTITLED.SVT");
        EXPECT_EQ(p.song.MeasureNotes[1][1], Measure(" 449 449 449 449"));
        EXPECT_EQ(p.song.MeasureFill[1][1], 16);
        for (int v = 1; v <= 9; ++v)
            for (int m = 1; m <= 60; ++m) {
                if (v != 1 || m != 1) {
                    EXPECT_TRUE(p.song.MeasureNotes[v][m].empty());
                }
            }
    }
}

// The same seed gives the same bytes with every standard library, as the output of mt19937 is
// fixed by the C++ standard, so a failing case can be repeated.
std::string Garbage(unsigned seed, size_t size) {
    std::mt19937 random(seed);
    std::string s(size, '\0');
    for (char& c : s) c = char(random());
    return s;
}

// A value that can be read but does not fit the song is refused, while a number beyond 16 bits
// gives run-time error 6 and a text that ends too early gives 62. Some values are adjusted
// instead: 2.5 rounds to the even 2, which still matches the lines that follow, and a last page of
// 25 or a signature of 9 is brought down to its limit. Instruments are checked for all nine
// voices, so a 0 at index 20, the ninth, is refused although the song uses only two.
INSTANTIATE_TEST_SUITE_P(
    Corpus, HostileFile,
    ::testing::Values(
        LoadCase{"valid", 0, "2", Loads},
        LoadCase{"padded_plain_values", 0, " 2 ", Loads},
        LoadCase{"comma_ends_a_value", 5, "120,fast", Loads},
        LoadCase{"half_rounds_to_even", 0, "2.5", Loads},
        LoadCase{"last_page_limited", 2, "25", Loads},
        LoadCase{"signature_limited", 4, "9", Loads},
        LoadCase{"trailing_blanks_cut_by_an_editor", kFirstText + 1, "R452", Loads},
        LoadCase{"lf_only", -1, [] {
                     std::string s;
                     for (auto& l : ValidLines()) s += l + "\n";
                     return s;
                 }(), Loads},
        LoadCase{"dos_end_of_file_mark", -1, Crlf(ValidLines()) + "\x1a", Loads},
        LoadCase{"first_value_empty", 0, ",2", Refused},
        LoadCase{"only_a_comma", -1, ",\r\n", Refused},
        LoadCase{"second_value_empty", 1, "   ", Refused},
        LoadCase{"ten_voices", 0, "10", Refused},
        LoadCase{"no_voices", 0, "0", Refused},
        LoadCase{"sixty_one_measures", 1, "61", Refused},
        LoadCase{"negative_measures", 1, "-1", Refused},
        LoadCase{"octave_eight", 3, "8", Refused},
        LoadCase{"signature_zero", 4, "0", Refused},
        LoadCase{"tempo_too_fast", 5, "231", Refused},
        LoadCase{"thirteen_sequence_entries", 7, "13", Refused},
        LoadCase{"sequence_past_sixty", 9, "61", Refused},
        LoadCase{"velocity_too_high", 10, "128", Refused},
        LoadCase{"instrument_seventeen", 12, " 17 ", Refused},
        LoadCase{"instrument_zero", 20, " 0 ", Refused},
        LoadCase{"flag_of_two", 21, "2", Refused},
        LoadCase{"fill_disagrees_with_text", kFirstText - 4, " 8 ", Refused},
        LoadCase{"measure_too_long", kFirstText, Measure(" 449 449 449 449") + "x", Refused},
        LoadCase{"bad_modifier", kFirstText, Measure("Q449 449 449 449"), Refused},
        LoadCase{"index_past_96", kFirstText + 1, Measure("R497"), Refused},
        LoadCase{"octave_digit_zero", kFirstText + 3, Measure(" 037"), Refused},
        // Text and fill agree, but no measure of any signature holds 32 sixteenths.
        LoadCase{"fuller_than_any_measure", -1, [] {
                     auto lines = ValidLines();
                     // Fill and text change together, since a change to one of them would already
                     // be refused as a disagreement. Two codes of 16 sixteenths each make the 32.
                     lines[kFirstText - 4] = " 32 ";
                     lines[kFirstText] = Measure(" 401 401");
                     return Crlf(lines);
                 }(), Refused},
        // A text with no note code and a fill of -1 agree only on the failure.
        LoadCase{"bad_code_with_fill_minus_one", -1, [] {
                     auto lines = ValidLines();
                     lines[kFirstText - 4] = "-1 ";
                     lines[kFirstText] = Measure("Q449");
                     return Crlf(lines);
                 }(), Refused},
        LoadCase{"binary_in_measure", kFirstText, std::string("\0\x01\xff\x80", 4) + std::string(88, ' '), Refused},
        LoadCase{"number_past_16_bits", 5, "40000", Trapped, 6},
        LoadCase{"four_hundred_digits", 3, std::string(400, '9'), Trapped, 6},
        LoadCase{"empty_file", -1, "", Trapped, 62},
        LoadCase{"cut_short", -1, Crlf(ValidLines()).substr(0, 200), Trapped, 62},
        LoadCase{"only_two_lines", -1, "1\r\n1\r\n", Trapped, 62},
        LoadCase{"binary_garbage", -1, Garbage(7, 4000), NotLoaded},
        LoadCase{"numeric_garbage", -1, "9\r\n60\r\n" + Garbage(11, 3000), NotLoaded}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks that the loaded values land in the right fields, which the load cases above do not look
// at. Padding and the text after a comma must leave the number itself unchanged.
TEST_F(FilesTest, LoadedFileOfAnotherWriterGetsItsValues) {
    auto lines = ValidLines();
    lines[0] = " 2 ";
    lines[5] = "120,fast";
    WriteText("DOS.SVT", Crlf(lines));
    h.Key(keys::Enter);
    LoadSongFile(p);
    EXPECT_EQ(p.song.VoicesUsed, 2);
    EXPECT_EQ(p.song.Tempo, 120);
    EXPECT_EQ(p.song.SequenceFrom[1], 1);
    EXPECT_EQ(p.song.SequenceTo[1], 2);
    EXPECT_EQ(p.song.VoiceVelocity[2], 90);
    EXPECT_TRUE(p.song.KeySharp[LetterF]);
    EXPECT_EQ(p.song.MeasureNotes[1][2], Measure("R452"));
    // A blank line is kept as 92 blanks, not as the empty text of a measure never touched.
    EXPECT_EQ(p.song.MeasureNotes[2][1], std::string(92, ' '));
    EXPECT_EQ(p.song.MeasureNotes[2][2], Measure(" 525"));
    EXPECT_EQ(p.song.MeasureFill[2][2], 8);
}

TEST_F(FilesTest, RefusedFileLeavesTheSongAndItsScreen) {
    WriteText("BAD.SVT", ",\r\n");
    p.song.MeasureCount = 1;
    p.song.MeasureNotes[1][1] = Measure(" 449 449 449 449");
    p.song.MeasureFill[1][1] = 16;
    // The song was put straight into the model, so the page has to be drawn before the screen is
    // recorded; otherwise the comparison would expect a staff without its notes.
    RedrawPage(p);
    const auto before = p.Video;
    h.Key(keys::Enter);
    LoadSongFile(p);
    EXPECT_TRUE(h.Shown("FILE LOAD ERROR ! !", 12, 30));
    EXPECT_EQ(p.Video, before);  // the song's own staff comes back
    EXPECT_EQ(p.song.MeasureFill[1][1], 16);
    EXPECT_GE(h.clock, 2.0);  // the message stood for two seconds
}

// --- Discarding, creating and clearing --------------------------------------

struct UnsavedSong : FilesTest {
    void SetUp() override {
        FilesTest::SetUp();
        p.song.VoicesUsed = 2;
        p.song.MeasureCount = 2;
        p.song.MeasureNotes[2][2] = Measure(" 449");
        p.song.MeasureFill[2][2] = 4;
        p.song.KeyFlat[LetterB] = true;
        p.SongTitle = "OLD.SVT";
        p.SongSaved = false;
    }
};

TEST_F(UnsavedSong, QuestionIgnoresOtherKeysAndNKeepsEverything) {
    using Op = void (*)(Program&);
    // All three commands ask the same question and run on the same song one after the other. That
    // works because "n" changes nothing, so the next round again finds an unsaved song.
    for (Op op : {Op(LoadSongFile), Op(CreateSongFile), Op(ClearBuffer)}) {
        // None of x, q and Enter is an answer, so the question has to read on until the "n".
        h.Type("xq\r");
        h.Type("n");
        const auto before = p.Video;
        op(p);
        EXPECT_TRUE(h.Shown("Song Buffer NOT SAVED! Continue (Y/N) ", 12, 22));
        EXPECT_TRUE(h.ScriptEmpty());
        EXPECT_EQ(p.Video, before);
        EXPECT_FALSE(p.SongSaved);
        EXPECT_EQ(p.song.MeasureCount, 2);
        EXPECT_EQ(p.song.MeasureNotes[2][2], Measure(" 449"));
        EXPECT_EQ(p.SongTitle, "OLD.SVT");
    }
}

// "y" empties the song before the title is asked for, so Esc there cannot bring the notes back; it
// only keeps the old title. Unlike ClearBuffer, creating leaves the number of voices and the key
// signature alone.
TEST_F(UnsavedSong, CreateAfterYesAndEscEmptiesButKeepsTitleVoicesAndKey) {
    h.Type("y");
    h.Key(keys::Esc);
    CreateSongFile(p);
    // The emptied song counts as saved, so the next command does not ask again.
    EXPECT_TRUE(p.SongSaved);
    EXPECT_EQ(p.song.MeasureCount, 0);
    EXPECT_TRUE(p.song.MeasureNotes[2][2].empty());
    EXPECT_EQ(p.SongTitle, "OLD.SVT");
    EXPECT_EQ(p.song.VoicesUsed, 2);
    EXPECT_TRUE(p.song.KeyFlat[LetterB]);
}

// After the question the title is stored exactly as typed, with its blank and small letters and
// without an extension. A song that was already saved takes another path, where the title is
// normalised.
TEST_F(UnsavedSong, CreateAfterYesTakesTheTitleAsTyped) {
    h.Type("Y");
    TypeTitle(h, "my tune");
    CreateSongFile(p);
    EXPECT_EQ(p.SongTitle, "my tune");
    EXPECT_EQ(p.song.MeasureCount, 0);
}

// Clearing goes further than creating: voices, key signature and title return to their starting
// values too, and the tempo goes from 80 back to 120.
TEST_F(UnsavedSong, ClearBufferResetsVoicesKeyAndTitle) {
    h.Type("Y");
    p.song.Tempo = 80;
    ClearBuffer(p);
    EXPECT_TRUE(p.SongSaved);
    EXPECT_EQ(p.song.VoicesUsed, 1);
    EXPECT_FALSE(p.song.KeyFlat[LetterB]);
    EXPECT_EQ(p.SongTitle, "UNTITLED.SVT");
    EXPECT_EQ(p.song.Tempo, 120);
    EXPECT_TRUE(p.song.MeasureNotes[2][2].empty());
}

TEST_F(UnsavedSong, ClearBufferLeavesTheScreenOfAFreshStart) {
    p.CurrentVoice = 2;
    p.CurrentOctave = 6;
    p.CurrentPage = 2;
    RedrawPage(p);  // the flat of the key signature on the staff
    ShowInfoLine(p);
    h.Type("Y");
    ClearBuffer(p);
    WatchingHost h2;
    // A newly started program serves as the model for the whole screen, so the test still holds
    // when the starting screen changes.
    Program fresh{h2};
    Startup(fresh);
    EXPECT_EQ(p.Video, fresh.Video);
    EXPECT_EQ(p.CurrentVoice, 1);
    EXPECT_EQ(p.CurrentPage, 1);
    EXPECT_EQ(p.CurrentOctave, 4);
}

// The song is emptied as soon as the question is answered, before the picker opens, so leaving the
// picker with Esc does not save it.
TEST_F(UnsavedSong, LoadAfterYesEmptiesEvenWhenNothingIsChosen) {
    h.Type("y");
    h.Key(keys::Esc);
    LoadSongFile(p);
    EXPECT_TRUE(p.SongSaved);
    EXPECT_EQ(p.song.MeasureCount, 0);
    EXPECT_TRUE(p.song.MeasureNotes[2][2].empty());
}

// The song in memory counts as saved, so no question comes first and the script starts with the
// title. "seventeenletters!" has 17 characters and is refused for its length; "new" then gets
// capitals and the extension.
TEST_F(FilesTest, CreateOnASavedSongAsksANormalisedTitle) {
    p.song.MeasureCount = 1;
    p.song.MeasureNotes[1][1] = Measure(" 449");
    p.song.MeasureFill[1][1] = 4;
    p.song.Tempo = 77;
    TypeTitle(h, "seventeenletters!");  // refused, asked again
    TypeTitle(h, "new");
    CreateSongFile(p);
    EXPECT_EQ(p.SongTitle, "NEW.SVT");
    EXPECT_EQ(p.song.MeasureCount, 0);
    EXPECT_EQ(p.song.Tempo, 120);
    EXPECT_TRUE(p.song.MeasureNotes[1][1].empty());
    EXPECT_TRUE(Listing().empty());  // creating writes nothing
}

// No keys are queued, since clearing a saved song asks nothing. The byte in the image and the
// card's status are set beforehand so that a clear which skipped either of them would be seen.
TEST_F(FilesTest, ClearingStopsTheMusicAndEmptiesTheImage) {
    p.CmfImage[100] = 7;
    h.card.status = 1;
    ClearBuffer(p);
    EXPECT_EQ(p.CmfImage[100], 0);
    EXPECT_EQ(h.card.status, 0);
    // The call is searched for in the whole record, so other driver calls before or after it do
    // not matter.
    EXPECT_NE(std::find(h.card.calls.begin(), h.card.calls.end(), "ResetDriver"), h.card.calls.end());
}

}  // namespace
