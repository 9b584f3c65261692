// The song's shape through the main loop, as a user keys it: Ins and Del
// insert and delete measures in every voice with the sequence following, the
// song ends where its music ends, every page turn counts as a page reached,
// and a refused conversion leaves the cursor on the short measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "../cmf/cmf_fixture.h"
#include "cmf/conversion.h"
#include "host/sound/driver_card.h"
#include "score/note_entry.h"
#include "score/song_model.h"
#include "score/staff_display.h"
#include "score/undo.h"
#include "shell/menus.h"
#include "shell_fixture.h"
#include "sound/playback.h"

namespace {

using Ranges = std::vector<std::pair<int, int>>;

// Two voices of seven complete measures, voice 1 on C4..F#4 and voice 2 on
// C3..F#3, and a sequence with ranges before, around, after and inside the
// middle of the song. Loaded, so saved.
struct SongShape : ::testing::Test {
    cmftest::FrameHost h;  // it keeps every frame shown, for the boxes
    Program p{h};
    std::string original[kVoices + 1][kMeasures + 1];

    void SetUp() override {
        Startup(p);
        for (int m = 1; m <= 7; ++m) {
            Put(1, m, Quarters(4, m - 1));
            Put(2, m, Quarters(3, m - 1));
        }
        p.song.VoicesUsed = 2;
        p.song.MeasureCount = 7;
        SetSequence({{1, 2}, {2, 5}, {6, 7}, {4, 4}});
        Loaded();
        for (int v = 1; v <= kVoices; ++v)
            for (int m = 1; m <= kMeasures; ++m) original[v][m] = MeasureText(p, v, m);
    }
    void Loaded() {
        ShowPage(p, 1);
        p.LastPage = 1;
        p.SongSaved = true;
        StartHistory(p);
    }
    void Put(int voice, int measure, const std::string& text) {
        p.song.MeasureNotes[voice][measure] = text;
        p.song.MeasureFill[voice][measure] = 16;
    }
    void SetSequence(const Ranges& ranges) {
        p.song.SequenceCount = int(ranges.size());
        for (size_t q = 0; q < ranges.size(); ++q) {
            p.song.SequenceFrom[q + 1] = ranges[q].first;
            p.song.SequenceTo[q + 1] = ranges[q].second;
        }
    }
    Ranges Sequence() const {
        Ranges r;
        for (int q = 1; q <= p.song.SequenceCount; ++q) r.push_back({p.song.SequenceFrom[q], p.song.SequenceTo[q]});
        return r;
    }
    void Run() { RunPasses(p); }
    void CursorAt(int row, int column) {
        p.CursorRow = row;
        p.CursorColumn = column;
    }
    void Press(const std::vector<std::string>& keys) {
        for (const std::string& k : keys) h.Key(k);
        Run();
    }
    int Beeps() const { return int(std::count(h.sounds.begin(), h.sounds.end(), "beep")); }
};

const std::string SR = keys::ShiftRight, SD = keys::ShiftDown;

struct ShapeCase {
    const char* name;
    int voice, page, column;  // where the keys start, on row 13
    std::vector<std::string> keys;
    std::vector<int> measures;  // each measure now: the original's number, 0 for a new empty one
    Ranges sequence;
    int lastPage, beeps;
};

const ShapeCase kShapeCases[] = {
    {"InsertBeforeTheFirst", 1, 1, 10, {keys::Ins}, {0, 1, 2, 3, 4, 5, 6, 7},
     {{2, 3}, {3, 6}, {7, 8}, {5, 5}}, 1, 0},
    {"InsertInTheMiddle", 1, 2, 10, {keys::Ins}, {1, 2, 3, 0, 4, 5, 6, 7},
     {{1, 2}, {2, 6}, {7, 8}, {5, 5}}, 2, 0},
    {"InsertBeforeTheLast", 2, 3, 10, {keys::Ins}, {1, 2, 3, 4, 5, 6, 0, 7},
     {{1, 2}, {2, 5}, {6, 8}, {4, 4}}, 3, 0},
    {"InsertTheSelectionsTwoAcrossThePageEdge", 1, 1, 60, {SR, SR, keys::Ins}, {1, 2, 0, 0, 3, 4, 5, 6, 7},
     {{1, 2}, {2, 7}, {8, 9}, {6, 6}}, 2, 0},
    {"InsertPastTheEndBeeps", 1, 3, 35, {keys::Ins}, {1, 2, 3, 4, 5, 6, 7},
     {{1, 2}, {2, 5}, {6, 7}, {4, 4}}, 3, 1},
    {"DeleteTheFirst", 1, 1, 10, {keys::Del}, {2, 3, 4, 5, 6, 7}, {{1, 1}, {1, 4}, {5, 6}, {3, 3}}, 1, 0},
    {"DeleteInTheMiddleDropsTheRangeInside", 1, 2, 10, {keys::Del}, {1, 2, 3, 5, 6, 7},
     {{1, 2}, {2, 4}, {5, 6}}, 2, 0},
    {"DeleteTheLast", 1, 3, 10, {keys::Del}, {1, 2, 3, 4, 5, 6}, {{1, 2}, {2, 5}, {6, 6}, {4, 4}}, 3, 0},
    {"DeleteTheSelectionOfVoice2AcrossThePageEdge", 2, 1, 60, {SR, SR, SR, keys::Del}, {1, 2, 6, 7},
     {{1, 2}, {2, 2}, {3, 4}}, 2, 0},
    {"DeleteASelectionRunningPastTheEnd", 1, 2, 60, {SR, SR, SR, SD, keys::Del}, {1, 2, 3, 4, 5},
     {{1, 2}, {2, 5}, {4, 4}}, 3, 0},
    {"DeletePastTheEndBeeps", 1, 3, 35, {keys::Del}, {1, 2, 3, 4, 5, 6, 7},
     {{1, 2}, {2, 5}, {6, 7}, {4, 4}}, 3, 1},
};

struct Shapes : SongShape, ::testing::WithParamInterface<ShapeCase> {};

TEST_P(Shapes, EveryVoiceTheSequenceAndOneStep) {
    const ShapeCase& c = GetParam();
    const std::string before = SongPrint(p);
    p.CurrentVoice = c.voice;
    UpdateVoiceColour(p);
    TurnPage(p, c.page);
    CursorAt(13, c.column);
    Press(c.keys);

    const bool changed = c.beeps == 0;
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= kMeasures; ++m) {
            const int from = m <= int(c.measures.size()) ? c.measures[size_t(m) - 1] : 0;
            const std::string want = from ? original[v][from] : std::string(kMeasureTextLength, ' ');
            EXPECT_EQ(MeasureText(p, v, m), want) << v << "/" << m;
            EXPECT_EQ(p.song.MeasureFill[v][m], want == std::string(kMeasureTextLength, ' ') ? 0 : 16) << v << "/" << m;
        }
    EXPECT_EQ(p.song.MeasureCount, int(c.measures.size()));
    EXPECT_EQ(p.song.VoicesUsed, 2);
    EXPECT_EQ(Sequence(), c.sequence);
    EXPECT_EQ(p.LastPage, c.lastPage);
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_EQ(p.SongSaved, !changed);
    EXPECT_FALSE(p.SelectionOn);
    EXPECT_EQ(p.Undo.done, changed ? 1u : 0u);
    // The cursor stays where the keys left it.
    EXPECT_EQ(p.CursorRow, 13);

    const std::string after = SongPrint(p);
    Press({keys::CtrlZ});
    EXPECT_EQ(SongPrint(p), before);
    EXPECT_TRUE(p.SongSaved);
    Press({keys::CtrlY});
    EXPECT_EQ(SongPrint(p), after);
    EXPECT_EQ(p.SongSaved, !changed);
}

INSTANTIATE_TEST_SUITE_P(Keys, Shapes, ::testing::ValuesIn(kShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The song may not pass 60 measures: an Ins that would is refused with a
// beep and a message for 3 seconds, and the screen comes back as it was.
TEST_F(SongShape, InsertingPast60MeasuresIsRefused) {
    for (int m = 8; m <= 59; ++m) Put(1, m, Quarters(4, 0));
    p.song.MeasureCount = 59;
    Loaded();
    CursorAt(13, 10);
    Press({keys::Ins});
    EXPECT_EQ(p.song.MeasureCount, 60);
    EXPECT_EQ(Beeps(), 0);
    const auto screen = p.Video;
    const double start = h.clock;
    Press({keys::Ins});
    const std::string text = " The song would pass 60 measures ";
    EXPECT_TRUE(h.Showed(text, 13, 40 - int(text.size()) / 2, 15));
    EXPECT_GE(h.clock - start, 3.0);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(p.Video, screen);
    EXPECT_EQ(p.song.MeasureCount, 60);
    EXPECT_EQ(MeasureText(p, 1, 2), original[1][1]);
    EXPECT_EQ(p.Undo.done, 1u);
}

// Measures emptied at the end in every voice are no part of the song: the
// change that empties them lowers MeasureCount in its own step, and the song
// converts without a Checksum Error.
struct TrimCase {
    const char* name;
    int voice, page, column;
    std::vector<std::string> keys;
    int measureCount, steps;
    bool converts = true;
};

const TrimCase kTrimCases[] = {
    {"CutTheLastTwoOfBothVoices", 1, 2, 60, {SR, SR, SD, keys::CtrlX}, 5, 1},
    {"ClearTheLastOfBothVoices", 1, 3, 10, {SD, keys::Rubout}, 6, 1},
    // Voice 2 still has music there: the measure is the song's, and short.
    {"ClearTheLastOfOneVoiceKeepsIt", 1, 3, 10, {keys::Rubout}, 7, 1, false},
    {"CutMeasure6ThenDelete7", 1, 2, 60, {SD, keys::CtrlX, keys::PgUp, keys::End, keys::Right, keys::Del}, 5, 2},
    {"ANoteInANewMeasureUndone", 1, 3, 35, {keys::Enter, keys::CtrlZ}, 7, 0},
    {"ARefusedNoteInANewMeasure", 1, 3, 54, {keys::Enter}, 7, 0},
};

struct Trims : SongShape, ::testing::WithParamInterface<TrimCase> {};

TEST_P(Trims, TheSongEndsWhereItsMusicEnds) {
    const TrimCase& c = GetParam();
    p.CurrentVoice = c.voice;
    UpdateVoiceColour(p);
    TurnPage(p, c.page);
    CursorAt(13, c.column);
    Press(c.keys);
    EXPECT_EQ(p.song.MeasureCount, c.measureCount);
    EXPECT_EQ(p.Undo.done, size_t(c.steps));
    std::vector<uint8_t> image(kCmfImageSize);
    const CmfBuildResult r = BuildCmfImage(p.song, image);
    EXPECT_EQ(r.status, c.converts ? CmfBuildStatus::Ok : CmfBuildStatus::IncompleteMeasure)
        << "voice " << r.voice << " measure " << r.measure;
    if (c.steps == 0) return;
    // Undo brings the measures back with the song's length.
    for (int k = 0; k < c.steps; ++k) Press({keys::CtrlZ});
    EXPECT_EQ(p.song.MeasureCount, 7);
    EXPECT_TRUE(p.SongSaved);
}

INSTANTIATE_TEST_SUITE_P(Keys, Trims, ::testing::ValuesIn(kTrimCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The bar line after the song's last measure is drawn double, on the page
// that holds it, and the information line names the page of that measure.
TEST_F(SongShape, TheSongsEndIsDrawnAndNamed) {
    TurnPage(p, 3);  // measure 7 first: its bar line is column 30
    const std::pair<int, int> end30[] = {{3, 210}, {4, 186}, {5, 215}, {11, 208}, {15, 210}, {23, 208}};
    for (auto [row, character] : end30) EXPECT_EQ(CellChar(p, row, 30), character) << row;
    EXPECT_EQ(CellChar(p, 3, 55), 194);
    EXPECT_EQ(CellChar(p, 12, 30), ' ');
    EXPECT_EQ(ScreenText(p, 2, 2, 9), "Page# 3/3");
    CursorAt(13, 10);
    Press({keys::Del});
    // Six measures: page 2 ends the song at its right edge.
    EXPECT_EQ(CellChar(p, 3, 30), 194);
    EXPECT_EQ(ScreenText(p, 2, 2, 9), "Page# 3/2");
    CursorAt(9, 7);
    Press({keys::Left, keys::Left});
    EXPECT_EQ(p.CurrentPage, 2);
    const std::pair<int, int> end80[] = {{3, 183}, {4, 186}, {5, 182}, {11, 189}, {17, 182}, {23, 189}};
    for (auto [row, character] : end80) EXPECT_EQ(CellChar(p, row, 80), character) << row;
    EXPECT_EQ(CellChar(p, 5, 30), 197);
    EXPECT_EQ(CellChar(p, 5, 55), 197);
    // A note written past the end moves the end with it, in the same pass.
    CursorAt(9, 79);
    Press({keys::Right});
    EXPECT_EQ(p.CurrentPage, 3);
    CursorAt(13, 35);
    Press({keys::Enter});
    EXPECT_EQ(p.song.MeasureCount, 8);
    EXPECT_EQ(CellChar(p, 5, 55), 215);  // the bar line after measure 8
    EXPECT_EQ(CellChar(p, 5, 30), 197);
    EXPECT_EQ(ScreenText(p, 2, 2, 9), "Page# 3/3");
}

// Every page turn counts as a page reached, however it is made, so the jump
// of the middle rows goes to the furthest one.
TEST_F(SongShape, EveryPageTurnRaisesTheFurthestPage) {
    CursorAt(9, 79);
    Press({keys::Right});  // past the edge: page 2
    EXPECT_EQ(p.LastPage, 2);
    CursorAt(9, 60);
    Press({SR, SR, keys::Esc});  // the selection turns to page 3
    EXPECT_EQ(p.CurrentPage, 3);
    EXPECT_EQ(p.LastPage, 3);
    h.Wheel(1);  // page 4
    Run();
    EXPECT_EQ(p.LastPage, 4);
    CursorAt(9, 7);
    Press({keys::Left, keys::Left, keys::Left, keys::Left, keys::Left, keys::Left});
    EXPECT_EQ(p.CurrentPage, 1);
    EXPECT_EQ(p.LastPage, 4);
    CursorAt(13, 79);
    Press({keys::Right});  // the middle rows' jump
    EXPECT_EQ(p.CurrentPage, 4);
}

// A song refused for a short measure: after its box the cursor is on that
// measure of that voice, on its page, after its last note.
struct ShortMeasure : SongShape {
    host::OfflineCard card{48000, &h.clock};

    void SetUp() override {
        SongShape::SetUp();
        h.card.engine = &card;
        card.keepSamples = false;
        // Voice 2's measure 5 loses its last quarter (slot 17).
        p.song.MeasureNotes[2][5].replace(64, 4, "    ");
        p.song.MeasureFill[2][5] = 12;
        Loaded();
    }
    void ExpectOnTheShortMeasure() {
        EXPECT_TRUE(h.Showed("Checksum Error in Voice #  2", 12, 28, 78));
        EXPECT_TRUE(h.Showed("At Measure #  5", 14, 28, 78));
        EXPECT_EQ(p.CurrentVoice, 2);
        EXPECT_EQ(p.VoiceColour, VoiceColourOf(2));
        EXPECT_EQ(p.CurrentPage, 2);
        EXPECT_EQ(p.CurrentMeasure, 5);
        EXPECT_EQ(p.CursorColumn, 31 + 12);  // slot 13, after the note of slot 12
        EXPECT_EQ(p.Cursor.column, 31 + 12);
        EXPECT_TRUE(p.Cursor.visible);
        EXPECT_EQ(ScreenText(p, 2, 14, 8), "Voice# 2");
        EXPECT_EQ(ScreenText(p, 24, 57, 2), " 2");
        EXPECT_NE(ScreenText(p, 12, 28, 8), "Checksum");
    }
};

TEST_F(ShortMeasure, SpaceLeavesTheCursorOnIt) {
    CursorAt(9, 10);
    Press({keys::Space, "x"});
    ExpectOnTheShortMeasure();
    EXPECT_EQ(p.CursorRow, 9);
}

TEST_F(ShortMeasure, PlayLeavesTheCursorOnIt) {
    Press({"p", keys::Enter, "p", "x"});
    ExpectOnTheShortMeasure();
}

TEST_F(ShortMeasure, ConvertLeavesTheCursorOnIt) {
    Press({"f", keys::Enter, "v", "x"});
    ExpectOnTheShortMeasure();
}

}  // namespace
