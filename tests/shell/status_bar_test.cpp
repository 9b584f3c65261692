/*
 * Works the controls of the two bottom rows by handing StatusControl a column of row 25, then
 * checks the editor's fields, the cells drawn, the sounds and the host's clock. Most controls are
 * covered by tables: a case lists the columns to work in order and the state wanted at the end,
 * and a parameterized fixture runs it on a program of its own. An attribute of 15 marks a button
 * that is lit and 31 one at rest. The last group looks inside the call instead: its host records
 * each screen presented, so the order of changes around a pause can be checked too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/note_entry.h"
#include "score/song_model.h"
#include "shell/status_bar.h"
#include "shell_fixture.h"

namespace {

// Columns of row 25 worked one after the other.
constexpr int kUp = 5, kDot = 9, kDwn = 13;

// One run of the length controls. Lengths count in sixteenths, so 16 is a whole note, 4 a quarter
// and 6 a dotted quarter.
struct LengthCase {
    const char* name;
    int startLength;
    std::vector<int> columns;
    int wantLength;
    const char* wantText;  // row 24 from column 16, four cells
    bool wantDot;
};

// Up doubles and Dwn halves, within 1 to 16, and the dot adds half: 4 becomes 6, then Up gives 12.
// A whole note takes no dot, so Up from 12 gives 16 rather than 24, yet the flag stays on. A
// sixteenth cannot be dotted either, but with the flag on Up goes from 1 to 3, the dotted eighth,
// and Dwn runs 12, 6, 3, 1.
const LengthCase kLengthCases[] = {
    {"UpToHalf", 4, {kUp}, 8, "1/2 ", false},
    {"UpToWhole", 4, {kUp, kUp}, 16, "1   ", false},
    {"UpStaysAtWhole", 4, {kUp, kUp, kUp}, 16, "1   ", false},
    {"DotAtQuarter", 4, {kDot}, 6, "1/4.", true},
    {"DottedUp", 4, {kDot, kUp}, 12, "1/2.", true},
    {"DottedUpToWholeKeepsTheDot", 4, {kDot, kUp, kUp}, 16, "1   ", true},
    {"DotOffAtWholeLeavesWhole", 4, {kDot, kUp, kUp, kDot}, 16, "1   ", false},
    {"DotAtSixteenth", 1, {kDot}, 1, "1/16", true},
    {"DottedUpFromSixteenth", 1, {kDot, kUp}, 3, "1/8.", true},
    {"DottedDownSteps", 4, {kDot, kUp, kDwn}, 6, "1/4.", true},
    {"DottedDownToSixteenth", 4, {kDot, kUp, kDwn, kDwn, kDwn}, 1, "1/16", true},
    {"DotOffUndots", 4, {kDot, kUp, kDot}, 8, "1/2 ", false},
    {"DownStepsOnce", 16, {kDwn}, 8, "1/2 ", false},
    {"DownStopsAtSixteenth", 2, {kDwn, kDwn}, 1, "1/16", false},
};

struct NoteLength : Shell, ::testing::WithParamInterface<LengthCase> {};

TEST_P(NoteLength, UpDownAndDot) {
    const LengthCase& c = GetParam();
    // This sets the field without drawing it, so the text checked below has to come from the
    // controls worked next.
    p.NoteLength = c.startLength;
    for (int column : c.columns) ASSERT_TRUE(StatusControl(p, column));
    EXPECT_EQ(p.NoteLength, c.wantLength);
    // Four cells are read so that a leftover is noticed: after 1/2. the whole note has to blank
    // the three cells behind its 1.
    EXPECT_EQ(ScreenText(p, 24, 16, 4), c.wantText);
    EXPECT_EQ(p.DotOn, c.wantDot);
    // The dot is a switch and stays lit while it is on; Up and Dwn light up just for their pause.
    EXPECT_EQ(CellAttr(p, 25, 9), c.wantDot ? 15 : 31);
    EXPECT_EQ(CellAttr(p, 25, 5), 31);  // the flashes are over
    EXPECT_EQ(CellAttr(p, 25, 13), 31);
}

// The name of each case becomes part of the test's name, so it has to be unique within its table
// and made of letters, digits and underscores. The same holds for the other tables.
INSTANTIATE_TEST_SUITE_P(Controls, NoteLength, ::testing::ValuesIn(kLengthCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The flags and the row 25 attributes wanted after the last column. Tie and Rest each have an On
// and an Off button, and exactly one of the two is lit at the end; the accidentals have one button
// each, and all three may be dark.
struct OneShotCase {
    const char* name;
    std::vector<int> columns;
    bool tie, rest, sharp, natural, flat;
    int tieOnAttr, tieOffAttr, restOnAttr, restOffAttr;
    int sharpAttr, naturalAttr, flatAttr;
};

// Tie and Rest exclude each other, whichever comes second. An accidental turns Rest off but leaves
// Tie alone. Columns such as 23, 28 and 39 hit a later letter of On or Off and have to work like
// the first.
const OneShotCase kOneShotCases[] = {
    {"TieOn", {22}, true, false, false, false, false, 15, 31, 31, 15, 31, 31, 31},
    {"TieOnThenOff", {22, 28}, false, false, false, false, false, 31, 15, 31, 15, 31, 31, 31},
    {"RestOnTurnsTieOff", {23, 33}, false, true, false, false, false, 31, 15, 15, 31, 31, 31, 31},
    {"TieOnTurnsRestOff", {32, 22}, true, false, false, false, false, 15, 31, 31, 15, 31, 31, 31},
    {"RestOnThenOff", {32, 39}, false, false, false, false, false, 31, 15, 31, 15, 31, 31, 31},
    // Each accidental clears the other two: the flag set is the one shown.
    {"SharpThenFlatKeepsFlatOnly", {42, 48}, false, false, false, false, true, 31, 15, 31, 15, 31, 31, 15},
    {"FlatThenNaturalKeepsNaturalOnly", {48, 45}, false, false, false, true, false, 31, 15, 31, 15, 31, 15, 31},
    {"NaturalThenSharpKeepsSharpOnly", {45, 42}, false, false, true, false, false, 31, 15, 31, 15, 15, 31, 31},
    {"NaturalShowsAlone", {45}, false, false, false, true, false, 31, 15, 31, 15, 31, 15, 31},
    {"AccidentalTurnsRestOff", {32, 42}, false, false, true, false, false, 31, 15, 31, 15, 15, 31, 31},
    {"AccidentalKeepsTie", {22, 48}, true, false, false, false, true, 15, 31, 31, 15, 31, 31, 15},
};

struct OneShots : Shell, ::testing::WithParamInterface<OneShotCase> {};

TEST_P(OneShots, TieRestAndAccidentals) {
    const OneShotCase& c = GetParam();
    for (int column : c.columns) ASSERT_TRUE(StatusControl(p, column));
    EXPECT_EQ(p.TieOn, c.tie);
    EXPECT_EQ(p.RestOn, c.rest);
    EXPECT_EQ(p.SharpOn, c.sharp);
    EXPECT_EQ(p.NaturalOn, c.natural);
    EXPECT_EQ(p.FlatOn, c.flat);
    EXPECT_EQ(CellAttr(p, 25, 22), c.tieOnAttr);
    EXPECT_EQ(CellAttr(p, 25, 27), c.tieOffAttr);
    EXPECT_EQ(CellAttr(p, 25, 32), c.restOnAttr);
    EXPECT_EQ(CellAttr(p, 25, 37), c.restOffAttr);
    EXPECT_EQ(CellAttr(p, 25, 42), c.sharpAttr);
    EXPECT_EQ(CellAttr(p, 25, 45), c.naturalAttr);
    EXPECT_EQ(CellAttr(p, 25, 48), c.flatAttr);
}

INSTANTIATE_TEST_SUITE_P(Controls, OneShots, ::testing::ValuesIn(kOneShotCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shell, RestOnWhileTieIsOnFlashesTwice) {
    StatusControl(p, 22);
    // The clock is read after Tie is on, so the 0.5 covers two pauses: Tie going off, then Rest
    // coming on.
    double before = h.clock;
    StatusControl(p, 32);
    EXPECT_NEAR(h.clock - before, 0.5, 0.01);
}

TEST_F(Shell, AccidentalsDoNotPause) {
    double before = h.clock;
    StatusControl(p, 42);
    StatusControl(p, 45);
    EXPECT_EQ(h.clock, before);
}

// The note written next carries the accidental last chosen: F4's row (10)
// gives F sharp, E (F flat) or F natural.
TEST_F(Shell, TheNoteTakesTheAccidentalShown) {
    struct Case {
        int first, second;
        const char* code;
    };
    // The code starts with the accidental's sign, and its last two digits rise by one from flat to
    // natural to sharp: 53, 54, 55.
    const Case cases[] = {{42, 48, "b453"}, {48, 45, "%454"}, {45, 42, "#455"}};
    for (const Case& c : cases) {
        StatusControl(p, c.first);
        StatusControl(p, c.second);
        CursorAt(10, 7);
        StaffAction(p);
        EXPECT_EQ(MeasureText(p, 1, 1).substr(0, 4), c.code) << c.first << " then " << c.second;
        CursorAt(10, 7);
        // Deleting the note frees the start of the measure, where the next case looks for its own.
        // The flag is not reset here, so the next round relies on StaffAction having cleared it.
        p.DeleteRequest = true;
        StaffAction(p);
    }
}

TEST_F(Shell, VoiceUpOnAnEmptyVoiceBeepsAndStays) {
    // True says that the column belongs to a control, not that the value changed.
    EXPECT_TRUE(StatusControl(p, 52));
    EXPECT_EQ(p.CurrentVoice, 1);
    EXPECT_EQ(h.sounds, std::vector<std::string>{"beep"});
    EXPECT_EQ(ScreenText(p, 24, 57, 2), " 1");
    EXPECT_EQ(CellAttr(p, 25, 52), 31);
}

TEST_F(Shell, VoiceUpAndDownStopAtTheLimits) {
    // Voice Up is refused while the voice is empty, so measure 1 of each voice gets text first;
    // blanks are enough.
    for (int v = 1; v <= kVoices; ++v) p.song.MeasureNotes[v][1] = std::string(92, ' ');
    // Eight of the ten presses lead from voice 1 to 9 and the other two have to change nothing.
    // Stopping at the limit makes no sound, unlike the refusal on an empty voice.
    for (int i = 0; i < 10; ++i) StatusControl(p, 53);
    EXPECT_EQ(p.CurrentVoice, 9);
    EXPECT_EQ(ScreenText(p, 24, 57, 3), " 9 ");
    EXPECT_EQ(p.VoiceColour, 124);
    EXPECT_TRUE(h.sounds.empty());
    for (int i = 0; i < 10; ++i) StatusControl(p, 59);
    EXPECT_EQ(p.CurrentVoice, 1);
    EXPECT_EQ(ScreenText(p, 24, 57, 2), " 1");
    EXPECT_EQ(CellAttr(p, 25, 57), 31);
}

struct SignatureCase {
    const char* name;
    std::vector<int> columns;
    const char* wantText;
    int wantLength;
};

// The measure length follows the signature in sixteenths: 3/4 gives 3 * 4 = 12, 6/8 gives 6 * 2 =
// 12 and 2/4 gives 8. Neither end wraps round: Dwn stays at 4/4.
const SignatureCase kSignatureCases[] = {
    {"DownStaysAt44", {67}, "4/4", 16},
    {"UpTo34", {62}, "3/4", 12},
    {"UpTo68", {62, 63}, "6/8", 12},
    {"UpFourTimesEndsAt24", {62, 62, 62, 62}, "2/4", 8},
    {"UpThenDown", {62, 62, 69}, "3/4", 12},
};

struct Signature : Shell, ::testing::WithParamInterface<SignatureCase> {};

TEST_P(Signature, UpAndDown) {
    const SignatureCase& c = GetParam();
    for (int column : c.columns) StatusControl(p, column);
    EXPECT_EQ(p.song.SignatureText, c.wantText);
    EXPECT_EQ(p.song.MeasureLength, c.wantLength);
    EXPECT_EQ(ScreenText(p, 24, 66, 4), std::string(c.wantText) + " ");
}

INSTANTIATE_TEST_SUITE_P(Controls, Signature, ::testing::ValuesIn(kSignatureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shell, OctaveAtItsLimitDoesNothingVisible) {
    p.CurrentOctave = 7;
    // The field was set by hand, so the screen is made to agree with it before the snapshot is
    // taken.
    PrintAt(p, " 7", 24, 78, 31);
    auto before = p.Video;
    double clock = h.clock;
    StatusControl(p, 72);
    EXPECT_EQ(p.CurrentOctave, 7);
    EXPECT_EQ(p.Video, before);
    EXPECT_EQ(h.clock, clock);
}

TEST_F(Shell, OctaveDownRedrawsTheStaffAndMovesTheCursor) {
    StatusControl(p, 79);
    EXPECT_EQ(p.CurrentOctave, 3);
    EXPECT_EQ(ScreenText(p, 24, 78, 3), " 3 ");
    EXPECT_EQ(p.CursorRow, 9);
    EXPECT_EQ(p.CursorColumn, 7);
    // One press has already led from 4 to 3; two of these five reach 1 and the rest have to stay
    // there.
    for (int i = 0; i < 5; ++i) StatusControl(p, 77);
    EXPECT_EQ(p.CurrentOctave, 1);
    EXPECT_EQ(ScreenText(p, 24, 78, 2), " 1");
}

TEST_F(Shell, ColumnsWithoutAControl) {
    // These are gaps between the labels: Up fills columns 5 and 6, the dot 9 and Dwn 13 to 15,
    // which leaves 7, 8, 10, 11 and 16 without a control.
    for (int column : {1, 3, 7, 8, 10, 11, 16, 21, 24, 31, 40, 41, 43, 44, 46, 47, 49, 51, 54,
                       56, 60, 61, 64, 66, 70, 71, 74, 76, 80})
        EXPECT_FALSE(StatusControl(p, column)) << column;
}

// A mouse x, eight units to a cell, and the first column of the control it hits, or 0 for none.
// Column 22 starts at (22 - 1) * 8 = 168, but the ranges need not follow the cells: Up fills 32 to
// 47 and also answers at 24 and 48.
struct ClickColumn {
    int x, column;
};

TEST(ShellStatusBar, MouseRangesIncludeBothEnds) {
    const ClickColumn cases[] = {
        {16, 0},  {24, 5},   {48, 5},   {56, 0},   {64, 9},   {72, 0},   {88, 13},  {120, 13},
        {128, 0}, {168, 22}, {176, 22}, {208, 27}, {224, 27}, {248, 32}, {304, 37}, {328, 42},
        {336, 42}, {344, 0}, {345, 45}, {352, 45}, {360, 0},  {368, 48}, {384, 48}, {408, 52},
        {416, 52}, {448, 57}, {464, 57}, {488, 62}, {496, 62}, {528, 67}, {544, 67}, {568, 72},
        {576, 72}, {608, 77}, {624, 77}, {632, 0},
    };
    for (const ClickColumn& c : cases) EXPECT_EQ(StatusControlColumn(c.x), c.column) << c.x;
}

// What the user sees while each control pauses: the buttons of row 25 ("H"
// for a cell in 15, "." at rest, in the order of kButtons) and the values
// of row 24 (length, voice, signature, octave).
constexpr int kButtons[] = {5, 9, 13, 22, 27, 32, 37, 42, 45, 48, 52, 57, 62, 67, 72, 77};

// Boils a screen of 25 rows by 80 cells down to one line that can be compared and read in a
// failure. After startup it is "....H.H.........|1/4 | 1|4/4| 4", the two lit buttons being Tie
// Off and Rest Off.
std::string Frame(const uint16_t* cells) {
    // Rows and columns count from 1: row 25, column 5 is cell 24 * 80 + 4 = 1924. The low byte
    // holds the character, the high byte the attribute.
    auto cell = [&](int row, int column) { return cells[(row - 1) * 80 + column - 1]; };
    auto text = [&](int column, int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += char(cell(24, column + i) & 0xFF);
        return s;
    };
    std::string f;
    for (int column : kButtons) f += (cell(25, column) >> 8) == 15 ? 'H' : '.';
    return f + "|" + text(16, 4) + "|" + text(57, 2) + "|" + text(66, 3) + "|" + text(78, 2);
}

// Every frame shown (each pause shows the screen first).
struct FrameHost : host::ScriptHost {
    std::vector<std::string> frames;
    void Present(const uint16_t* cells, const HardwareCursor& cursor, bool mouse) override {
        frames.push_back(Frame(cells));
        ScriptHost::Present(cells, cursor, mouse);
    }
};

struct FlashCase {
    const char* name;
    std::vector<int> before;  // columns worked first, unrecorded
    bool voiceWritten;        // measure 1 of voice 1 holds notes
    int column;
    std::vector<std::string> during;  // one frame per pause
    std::string after;
};

// Length, voice, signature and octave show their new value during the pause; the dot and Rest Off
// change after it. Tie On lights up before Tie Off goes dark, so both are lit for a moment. When
// Tie On ends a rest, the first frame has both Rest buttons dark. A press at the end of the range
// still flashes for voice and signature, but not for the octave.
const FlashCase kFlashCases[] = {
    {"LengthUp", {}, false, 5, {"H...H.H.........|1/2 | 1|4/4| 4"}, "....H.H.........|1/2 | 1|4/4| 4"},
    {"LengthDwn", {}, false, 13, {"..H.H.H.........|1/8 | 1|4/4| 4"}, "....H.H.........|1/8 | 1|4/4| 4"},
    {"DotOnChangesAfterThePause", {}, false, 9, {".H..H.H.........|1/4 | 1|4/4| 4"},
     ".H..H.H.........|1/4.| 1|4/4| 4"},
    {"DotOffChangesAfterThePause", {9}, false, 9, {"....H.H.........|1/4.| 1|4/4| 4"},
     "....H.H.........|1/4 | 1|4/4| 4"},
    {"TieOn", {}, false, 22, {"...HH.H.........|1/4 | 1|4/4| 4"}, "...H..H.........|1/4 | 1|4/4| 4"},
    {"TieOff", {22}, false, 27, {"...HH.H.........|1/4 | 1|4/4| 4"}, "....H.H.........|1/4 | 1|4/4| 4"},
    {"RestOn", {}, false, 32, {"....HHH.........|1/4 | 1|4/4| 4"}, "....HH..........|1/4 | 1|4/4| 4"},
    {"RestOffChangesAfterThePause", {32}, false, 37, {"....HH..........|1/4 | 1|4/4| 4"},
     "....H.H.........|1/4 | 1|4/4| 4"},
    {"RestOnTurnsTieOffFirst", {22}, false, 32,
     {"...HH.H.........|1/4 | 1|4/4| 4", "....HHH.........|1/4 | 1|4/4| 4"},
     "....HH..........|1/4 | 1|4/4| 4"},
    {"TieOnTurnsRestOffFirst", {32}, false, 22,
     {"....H...........|1/4 | 1|4/4| 4", "...HH.H.........|1/4 | 1|4/4| 4"},
     "...H..H.........|1/4 | 1|4/4| 4"},
    {"SharpDoesNotPause", {}, false, 42, {}, "....H.HH........|1/4 | 1|4/4| 4"},
    {"VoiceUpRefused", {}, false, 52, {"....H.H...H.....|1/4 | 1|4/4| 4"}, "....H.H.........|1/4 | 1|4/4| 4"},
    {"VoiceUp", {}, true, 52, {"....H.H...H.....|1/4 | 2|4/4| 4"}, "....H.H.........|1/4 | 2|4/4| 4"},
    {"VoiceDwnAtVoice1", {}, false, 57, {"....H.H....H....|1/4 | 1|4/4| 4"},
     "....H.H.........|1/4 | 1|4/4| 4"},
    {"SigUp", {}, false, 62, {"....H.H.....H...|1/4 | 1|3/4| 4"}, "....H.H.........|1/4 | 1|3/4| 4"},
    {"SigDwnAt44", {}, false, 67, {"....H.H......H..|1/4 | 1|4/4| 4"}, "....H.H.........|1/4 | 1|4/4| 4"},
    {"OctaveUp", {}, false, 72, {"....H.H.......H.|1/4 | 1|4/4| 5"}, "....H.H.........|1/4 | 1|4/4| 5"},
    {"OctaveUpAt7DoesNotFlash", {72, 72, 72}, false, 72, {}, "....H.H.........|1/4 | 1|4/4| 7"},
    {"OctaveDwn", {}, false, 77, {"....H.H........H|1/4 | 1|4/4| 3"}, "....H.H.........|1/4 | 1|4/4| 3"},
};

// googletest finds this by the type's namespace and prints the case's name in place of its raw
// bytes.
void PrintTo(const FlashCase& c, std::ostream* os) { *os << c.name; }

// Does not build on Shell, because the program has to run on a FrameHost. The host is declared
// first, since the program is constructed with it.
struct Flashes : ::testing::TestWithParam<FlashCase> {
    FrameHost h;
    Program p{h};
};

TEST_P(Flashes, ShowEachStepDuringItsPause) {
    const FlashCase& c = GetParam();
    Startup(p);
    if (c.voiceWritten) p.song.MeasureNotes[1][1] = std::string(kMeasureTextLength, ' ');
    for (int column : c.before) StatusControl(p, column);
    // Drops the frames from startup and from the columns worked first, so that just this control's
    // pauses are compared.
    h.frames.clear();
    StatusControl(p, c.column);
    EXPECT_EQ(h.frames, c.during);
    // Read from the program's own cells, because a change made after the last pause has not been
    // presented yet.
    EXPECT_EQ(Frame(p.Video.data()), c.after);
}

INSTANTIATE_TEST_SUITE_P(Controls, Flashes, ::testing::ValuesIn(kFlashCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
