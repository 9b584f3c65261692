// Blocks of measures through the main loop, as a user keys them: Shift+arrows
// select, Ctrl+C / Ctrl+X / Ctrl+V / Ctrl+Delete copy, cut, paste and clear,
// and each operation is one step to undo and redo.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../cmf/cmf_fixture.h"
#include "score/note_entry.h"
#include "score/song_model.h"
#include "score/staff_display.h"
#include "score/undo.h"
#include "shell_fixture.h"

namespace {

struct Place {
    int voice, measure;
};

struct BlockEdit : Shell {
    std::string original[kVoices + 1][kMeasures + 1];

    // Voice 1: measures 1-4 of four quarters, C D E F; voice 2: measure 1 of
    // four Gs. Loaded, so saved.
    void SetUp() override {
        Shell::SetUp();
        for (int m = 1; m <= 4; ++m) Put(1, m, Quarters(4, NaturalSemitone(m - 1)));
        Put(2, 1, Quarters(3, 7));
        p.song.VoicesUsed = 2;
        p.song.MeasureCount = 4;
        RedrawPage(p);
        ShowInfoLine(p);
        p.SongSaved = true;
        StartHistory(p);
        for (int v = 1; v <= kVoices; ++v)
            for (int m = 1; m <= kMeasures; ++m) original[v][m] = MeasureText(p, v, m);
    }
    void Put(int voice, int measure, const std::string& text) {
        p.song.MeasureNotes[voice][measure] = text;
        p.song.MeasureFill[voice][measure] = 16;
    }
    void Voice(int voice) {
        p.CurrentVoice = voice;
        UpdateVoiceColour(p);
    }
    void Press(const std::vector<std::string>& keys) {
        for (const std::string& k : keys) h.Key(k);
        Run();
    }
    int Sounds(const char* kind) const { return int(std::count(h.sounds.begin(), h.sounds.end(), kind)); }
    std::string Title() const { return ScreenText(p, 1, 27, 28); }
    // The background of a staff cell.
    int Background(int row, int column) const { return (CellAttr(p, row, column) >> 4) & 7; }
};

struct BlockCase {
    const char* name;
    int voice, page, row, column;  // where the first keys start
    std::vector<std::string> first;
    int pasteVoice, pastePage, pasteRow, pasteColumn;  // where the second keys start
    std::vector<std::string> second;
    std::vector<std::pair<Place, Place>> copies;  // measure = original of another
    std::vector<Place> blanks;                    // measure emptied
    int voicesUsed, measureCount, beeps, steps;
};

const std::string SR = keys::ShiftRight, SL = keys::ShiftLeft, SD = keys::ShiftDown, SU = keys::ShiftUp,
                  SHome = keys::ShiftHome, SEnd = keys::ShiftEnd;

const BlockCase kBlockCases[] = {
    {"TwoMeasuresIntoAnotherVoiceLater", 1, 1, 13, 10, {SR, SR, keys::CtrlC},
     2, 1, 13, 60, {keys::CtrlV},
     {{{2, 3}, {1, 1}}, {{2, 4}, {1, 2}}}, {}, 2, 4, 0, 1},
    {"AcrossThePageEdgeIntoNewMeasures", 1, 1, 13, 40, {SR, SR, SR, keys::CtrlC},
     1, 2, 13, 40, {keys::CtrlV},
     {{{1, 5}, {1, 2}}, {{1, 6}, {1, 3}}, {{1, 7}, {1, 4}}}, {}, 2, 7, 0, 1},
    {"BackPastWhereItBegan", 1, 1, 13, 40, {SL, SL, SR, SR, SR, SL, keys::CtrlC},
     1, 2, 13, 10, {keys::CtrlV},
     {{{1, 4}, {1, 2}}, {{1, 5}, {1, 3}}}, {}, 2, 5, 0, 1},
    {"ToTheSongsLastMeasure", 1, 1, 13, 40, {SEnd, keys::CtrlC},
     1, 2, 13, 40, {keys::CtrlV},
     {{{1, 5}, {1, 2}}, {{1, 6}, {1, 3}}, {{1, 7}, {1, 4}}}, {}, 2, 7, 0, 1},
    {"BackToMeasure1", 1, 1, 13, 60, {SHome, keys::CtrlC},
     1, 2, 13, 10, {keys::CtrlV},
     {{{1, 4}, {1, 1}}, {{1, 5}, {1, 2}}, {{1, 6}, {1, 3}}}, {}, 2, 6, 0, 1},
    {"TwoVoicesOverNotes", 1, 1, 13, 10, {SD, SR, keys::CtrlC},
     1, 1, 13, 60, {keys::CtrlV},
     {{{1, 3}, {1, 1}}, {{1, 4}, {1, 2}}, {{2, 3}, {2, 1}}, {{2, 4}, {2, 2}}}, {}, 2, 4, 0, 1},
    {"OneMeasureWithoutSelectionIntoVoice9", 1, 1, 13, 10, {keys::CtrlC},
     9, 4, 13, 40, {keys::CtrlV},
     {{{9, 11}, {1, 1}}}, {}, 9, 11, 0, 1},
    {"UpToMeasure60", 1, 1, 13, 10, {SR, SR, keys::CtrlC},
     1, 20, 13, 40, {keys::CtrlV},
     {{{1, 59}, {1, 1}}, {{1, 60}, {1, 2}}}, {}, 2, 60, 0, 1},
    {"PastMeasure60Refused", 1, 1, 13, 10, {SR, SR, keys::CtrlC},
     1, 20, 13, 60, {keys::CtrlV}, {}, {}, 2, 4, 1, 0},
    {"PastVoice9Refused", 1, 1, 13, 10, {SD, keys::CtrlC},
     9, 1, 13, 10, {keys::CtrlV}, {}, {}, 2, 4, 1, 0},
    {"WideningPastVoice1Beeps", 1, 1, 13, 10, {SU, SD, SD, SU, keys::CtrlC},
     3, 1, 13, 40, {keys::CtrlV},
     {{{3, 2}, {1, 1}}, {{4, 2}, {2, 1}}}, {}, 4, 4, 1, 1},
    {"CutTwoVoicesThenPaste", 1, 1, 13, 10, {SR, SR, SD, keys::CtrlX},
     1, 1, 13, 60, {keys::CtrlV},
     {{{1, 3}, {1, 1}}, {{1, 4}, {1, 2}}, {{2, 3}, {2, 1}}, {{2, 4}, {2, 2}}},
     {{1, 1}, {1, 2}, {2, 1}, {2, 2}}, 2, 4, 0, 2},
    {"CutWithoutSelection", 1, 1, 13, 40, {keys::CtrlX},
     2, 1, 13, 10, {keys::CtrlV}, {{{2, 1}, {1, 2}}}, {{1, 2}}, 2, 4, 0, 2},
    {"ClearThreeMeasuresOfTwoVoices", 1, 1, 13, 10, {SR, SR, SR, SD, keys::Rubout},
     1, 1, 13, 10, {}, {}, {{1, 1}, {1, 2}, {1, 3}, {2, 1}}, 2, 4, 0, 1},
};

struct Blocks : BlockEdit, ::testing::WithParamInterface<BlockCase> {};

TEST_P(Blocks, ModelFillSavedAndUndo) {
    const BlockCase& c = GetParam();
    const std::string before = SongPrint(p);
    Voice(c.voice);
    if (c.page != p.CurrentPage) TurnPage(p, c.page);
    CursorAt(c.row, c.column);
    Press(c.first);
    Voice(c.pasteVoice);
    if (c.pastePage != p.CurrentPage) TurnPage(p, c.pastePage);
    CursorAt(c.pasteRow, c.pasteColumn);
    Press(c.second);

    std::string expected[kVoices + 1][kMeasures + 1];
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= kMeasures; ++m) expected[v][m] = original[v][m];
    for (const Place& b : c.blanks) expected[b.voice][b.measure] = std::string(kMeasureTextLength, ' ');
    for (const auto& [to, from] : c.copies) expected[to.voice][to.measure] = original[from.voice][from.measure];
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= kMeasures; ++m) {
            EXPECT_EQ(MeasureText(p, v, m), expected[v][m]) << v << "/" << m;
            EXPECT_EQ(p.song.MeasureFill[v][m], expected[v][m] == std::string(kMeasureTextLength, ' ') ? 0 : 16)
                << v << "/" << m;
        }
    // A single step keeps the measures that changed and no others.
    int changed = 0;
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= kMeasures; ++m) changed += expected[v][m] != original[v][m];
    if (c.steps == 1) {
        EXPECT_EQ(p.Undo.steps.back().measures.size(), size_t(changed));
    }
    EXPECT_EQ(p.song.VoicesUsed, c.voicesUsed);
    EXPECT_EQ(p.song.MeasureCount, c.measureCount);
    EXPECT_EQ(Sounds("beep"), c.beeps);
    EXPECT_EQ(p.SongSaved, c.steps == 0);
    // A refused paste changes nothing, the selection included.
    EXPECT_EQ(p.SelectionOn, c.steps == 0);
    if (c.steps > 0) {
        EXPECT_EQ(Title(), "STAVIT MUSIC UTILITY Ver.1.0");
    }

    const std::string after = SongPrint(p);
    for (int k = 0; k < c.steps; ++k) h.Key(keys::CtrlZ);
    Run();
    EXPECT_EQ(SongPrint(p), before);
    EXPECT_TRUE(p.SongSaved);
    for (int k = 0; k < c.steps; ++k) h.Key(keys::CtrlY);
    Run();
    EXPECT_EQ(SongPrint(p), after);
    EXPECT_EQ(p.SongSaved, c.steps == 0);
    h.Key(keys::CtrlY);
    Run();
    EXPECT_EQ(Sounds("beep"), c.beeps + 1);  // nothing more to redo
}

INSTANTIATE_TEST_SUITE_P(Keys, Blocks, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused paste or transposition says why for 3 seconds, then the screen
// is as it was.
TEST(BlockNotice, ARefusalSaysWhy) {
    struct Case {
        std::vector<std::string> keys;
        int voice;  // the current voice before the last key
        std::vector<std::string> last;
        const char* text;
        const char* code;  // the note then
    } cases[] = {
        {{keys::ShiftDown, keys::ShiftDown, keys::CtrlC}, 8, {keys::CtrlV}, "The copy would run past voice 9", " 449"},
        {{keys::AltUp, keys::AltUp, keys::AltUp}, 1, {keys::AltUp}, "A note would leave octaves 1-7", " 749"},
    };
    for (const Case& c : cases) {
        cmftest::FrameHost h;
        Program p{h};
        auto run = [&] {
            try {
                for (;;) MainLoopPass(p);
            } catch (const host::ScriptEnded&) {
            }
        };
        Startup(p);
        p.CursorRow = 13;
        p.CursorColumn = 10;
        h.Key(keys::Enter);  // a quarter C4
        for (const std::string& k : c.keys) h.Key(k);
        run();
        p.CurrentVoice = c.voice;
        const auto screen = p.Video;
        const double start = h.clock;
        for (const std::string& k : c.last) h.Key(k);
        run();
        const std::string text = std::string(" ") + c.text + " ";
        EXPECT_TRUE(h.Showed(text, 13, 40 - int(text.size()) / 2, 15)) << c.text;
        EXPECT_GE(h.clock - start, 3.0) << c.text;
        EXPECT_EQ(p.Video, screen) << c.text;
        EXPECT_EQ(std::count(h.sounds.begin(), h.sounds.end(), "beep"), 1) << c.text;
        EXPECT_EQ(p.song.MeasureNotes[1][1].substr(12, 4), c.code) << c.text;
    }
}

// The selection on the staff: every cell of its measures of the page on a
// background of its own with the characters and their colours kept, the
// title area naming it, and the page turning as the arrows turn it.
TEST_F(BlockEdit, SelectionIsMarkedAndNamedAcrossPages) {
    CursorAt(13, 40);
    Press({SR});
    EXPECT_EQ(Title(), "  Measures 2-2, voices 1-1  ");
    const int cell = CellAttr(p, 13, 36);  // a head of voice 1 in measure 2
    EXPECT_EQ(Background(13, 36), 3);
    EXPECT_EQ(cell & 15, VoiceColourOf(1) & 15);
    EXPECT_EQ(Background(13, 10), 7);
    EXPECT_EQ(Background(3, 31), 3);
    EXPECT_EQ(Background(23, 54), 3);
    EXPECT_EQ(Background(13, 55), 7);

    Press({SR, SR, SD, SD});
    EXPECT_EQ(p.CurrentPage, 2);
    EXPECT_EQ(p.CurrentMeasure, 4);
    EXPECT_EQ(p.CursorRow, 13);
    EXPECT_EQ(p.CursorColumn, 7 + (40 - 31));
    EXPECT_EQ(Title(), "  Measures 2-4, voices 1-3  ");
    EXPECT_EQ(Background(5, 20), 3);
    EXPECT_EQ(Background(5, 40), 7);

    // The wheel turns back: page 1 shows its part of the selection.
    h.Wheel(-1);
    Run();
    EXPECT_EQ(Background(13, 36), 3);
    EXPECT_EQ(Background(13, 60), 3);
    EXPECT_EQ(Background(13, 20), 7);

    Press({keys::Esc});
    EXPECT_FALSE(p.SelectionOn);
    EXPECT_EQ(Title(), "STAVIT MUSIC UTILITY Ver.1.0");
    for (int row = 3; row <= 23; ++row)
        for (int column = 1; column <= 80; ++column) ASSERT_EQ(Background(row, column), 7) << row << "," << column;
}

// A plain arrow, a click or a change ends the selection, and what the change
// does it does as without one: Backspace reads the note's colour on screen.
TEST_F(BlockEdit, ArrowsClicksAndChangesEndIt) {
    const std::vector<std::function<void(BlockEdit&)>> enders = {
        [](BlockEdit& t) { t.Press({keys::Left}); },
        [](BlockEdit& t) { t.Press({keys::Down}); },
        [](BlockEdit& t) {
            t.h.Click(2, 40);  // the information line: no action
            t.Run();
        },
        [](BlockEdit& t) {
            t.CursorAt(13, 13);
            t.Press({keys::Backspace});
            EXPECT_EQ(t.p.song.MeasureFill[1][1], 12);
        },
    };
    for (const auto& end : enders) {
        CursorAt(13, 10);
        Press({SR, SR});
        ASSERT_TRUE(p.SelectionOn);
        end(*this);
        EXPECT_FALSE(p.SelectionOn);
        EXPECT_EQ(Background(13, 36), 7);
        EXPECT_EQ(Title(), "STAVIT MUSIC UTILITY Ver.1.0");
    }
    EXPECT_EQ(Sounds("beep"), 0);
}

// A round of three voices: voice 1's twelve measures copied into voices 2
// and 3, two and four measures later, whose leading rests are written. The
// keys and clicks a user gives, sixteen in all.
TEST_F(BlockEdit, TheRoundInSixteenInputs) {
    static const char kScale[] = {0, 2, 4, 5, 7, 9, 11};
    for (int m = 1; m <= 12; ++m) Put(1, m, Quarters(4 + m / 8, kScale[(m - 1) % 7]));
    const std::string wholeRest = "R408" + std::string(kMeasureTextLength - 4, ' ');
    for (int m = 1; m <= 2; ++m) Put(2, m, wholeRest);
    for (int m = 1; m <= 4; ++m) Put(3, m, wholeRest);
    p.song.VoicesUsed = 3;
    p.song.MeasureCount = 12;
    RedrawPage(p);
    ShowInfoLine(p);
    CursorAt(13, 10);

    Press({SEnd, keys::CtrlC});
    EXPECT_EQ(p.CurrentPage, 4);
    h.Click(25, 52);  // Voice Up
    Press({keys::Home, keys::Left, keys::Left, keys::End, keys::CtrlV});
    h.Click(25, 52);
    Press({keys::PgUp, keys::End, keys::Right, keys::Tab, keys::Tab, keys::Tab, keys::CtrlV});

    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(MeasureText(p, 2, m + 2), MeasureText(p, 1, m)) << m;
        EXPECT_EQ(MeasureText(p, 3, m + 4), MeasureText(p, 1, m)) << m;
        EXPECT_EQ(p.song.MeasureFill[3][m + 4], 16) << m;
    }
    EXPECT_EQ(MeasureText(p, 2, 1), wholeRest);
    EXPECT_EQ(MeasureText(p, 3, 4), wholeRest);
    EXPECT_EQ(p.song.VoicesUsed, 3);
    EXPECT_EQ(p.song.MeasureCount, 16);
    EXPECT_EQ(Sounds("beep"), 0);
}

}  // namespace
