#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/status_bar.h"
#include "shell_fixture.h"

namespace {

// Columns of row 25 worked one after the other.
constexpr int kUp = 5, kDot = 9, kDwn = 13;

struct LengthCase {
    const char* name;
    int startLength;
    std::vector<int> columns;
    int wantLength;
    const char* wantText;  // row 24 from column 16, four cells
    bool wantDot;
};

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
    p.NoteLength = c.startLength;
    for (int column : c.columns) ASSERT_TRUE(StatusControl(p, column));
    EXPECT_EQ(p.NoteLength, c.wantLength);
    EXPECT_EQ(ScreenText(p, 24, 16, 4), c.wantText);
    EXPECT_EQ(p.DotOn, c.wantDot);
    EXPECT_EQ(CellAttr(p, 25, 9), c.wantDot ? 15 : 31);
    EXPECT_EQ(CellAttr(p, 25, 5), 31);  // the flashes are over
    EXPECT_EQ(CellAttr(p, 25, 13), 31);
}

INSTANTIATE_TEST_SUITE_P(Controls, NoteLength, ::testing::ValuesIn(kLengthCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct OneShotCase {
    const char* name;
    std::vector<int> columns;
    bool tie, rest, sharp, natural, flat;
    int tieOnAttr, tieOffAttr, restOnAttr, restOffAttr;
    int sharpAttr, naturalAttr, flatAttr;
};

const OneShotCase kOneShotCases[] = {
    {"TieOn", {22}, true, false, false, false, false, 15, 31, 31, 15, 31, 31, 31},
    {"TieOnThenOff", {22, 28}, false, false, false, false, false, 31, 15, 31, 15, 31, 31, 31},
    {"RestOnTurnsTieOff", {23, 33}, false, true, false, false, false, 31, 15, 15, 31, 31, 31, 31},
    {"TieOnTurnsRestOff", {32, 22}, true, false, false, false, false, 15, 31, 31, 15, 31, 31, 31},
    {"RestOnThenOff", {32, 39}, false, false, false, false, false, 31, 15, 31, 15, 31, 31, 31},
    {"SharpThenFlatKeepsBothFlags", {42, 48}, false, false, true, false, true, 31, 15, 31, 15, 31, 31, 15},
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

TEST_F(Shell, VoiceUpOnAnEmptyVoiceBeepsAndStays) {
    EXPECT_TRUE(StatusControl(p, 52));
    EXPECT_EQ(p.CurrentVoice, 1);
    EXPECT_EQ(h.sounds, std::vector<std::string>{"beep"});
    EXPECT_EQ(ScreenText(p, 24, 57, 2), " 1");
    EXPECT_EQ(CellAttr(p, 25, 52), 31);
}

TEST_F(Shell, VoiceUpAndDownStopAtTheLimits) {
    for (int v = 1; v <= kVoices; ++v) p.MeasureNotes[v][1] = std::string(92, ' ');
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
    EXPECT_EQ(p.SignatureText, c.wantText);
    EXPECT_EQ(p.MeasureLength, c.wantLength);
    EXPECT_EQ(ScreenText(p, 24, 66, 4), std::string(c.wantText) + " ");
}

INSTANTIATE_TEST_SUITE_P(Controls, Signature, ::testing::ValuesIn(kSignatureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shell, OctaveAtItsLimitDoesNothingVisible) {
    p.CurrentOctave = 7;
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
    for (int i = 0; i < 5; ++i) StatusControl(p, 77);
    EXPECT_EQ(p.CurrentOctave, 1);
    EXPECT_EQ(ScreenText(p, 24, 78, 2), " 1");
}

TEST_F(Shell, ColumnsWithoutAControl) {
    for (int column : {1, 3, 7, 8, 10, 11, 16, 21, 24, 31, 40, 41, 43, 44, 46, 47, 49, 51, 54,
                       56, 60, 61, 64, 66, 70, 71, 74, 76, 80})
        EXPECT_FALSE(StatusControl(p, column)) << column;
}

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

}  // namespace
