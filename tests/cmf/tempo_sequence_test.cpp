/*
 * Drives the tempo and sequence dialogs with scripted keys and checks the song values, the beeps
 * and the screen they leave. Keys are queued on the host first, then the dialog is called and
 * consumes them. A script that closes the dialog lets the call return with the screen restored;
 * one that runs out ends in ScriptEnded, caught by RunOpen, and leaves the open dialog to be
 * inspected.
 */
#include "cmf/tempo_sequence.h"

#include <gtest/gtest.h>

#include "cmf_fixture.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"

using namespace cmftest;

namespace {

struct Dialogs : SongFixture {
    int Beeps() const { return int(std::count(h.sounds.begin(), h.sounds.end(), "beep")); }
    // Runs the dialog until the script runs out (the dialog is still open).
    template <class F>
    void RunOpen(F dialog) {
        EXPECT_THROW(dialog(p), host::ScriptEnded);
    }
};

struct TempoCase {
    const char* name;
    int tempo;
    std::vector<std::string> keys;
    // In the accepted cases the scale is 240 minus the tempo, so a tempo of 150 gives 90.
    int expectTempo, expectScale;
};

class Tempo : public Dialogs, public ::testing::WithParamInterface<TempoCase> {};

// The arrows move the tempo in steps of 10 and stop at 10 and 230; other keys such as "x" are
// ignored. Enter sets the scale even when the tempo is unchanged, while Esc brings back both old
// values.
TEST_P(Tempo, KeysSetTempoAndScale) {
    const TempoCase& c = GetParam();
    p.song.Tempo = c.tempo;
    // Differs from the 120 that belongs to tempo 120, so the test can tell a recomputed scale from
    // one that was left alone.
    p.song.DurationScale = 99;  // as a song file may have left it
    auto screen = p.Video;
    for (const auto& k : c.keys) h.Key(k);
    SetTempo(p);
    EXPECT_EQ(p.song.Tempo, c.expectTempo);
    EXPECT_EQ(p.song.DurationScale, c.expectScale);
    EXPECT_EQ(p.Video, screen);
    EXPECT_TRUE(h.ScriptEmpty());
}

using namespace keys;
INSTANTIATE_TEST_SUITE_P(
    Dialogs, Tempo,
    ::testing::Values(TempoCase{"StaysAt230", 230, {Up, Enter}, 230, 10},
                      TempoCase{"StaysAt10", 10, {Down, Down, Enter}, 10, 230},
                      TempoCase{"Accept150", 120, {Up, "x", Up, Up, Enter}, 150, 90},
                      TempoCase{"EnterUnchangedSetsScale", 120, {Enter}, 120, 120},
                      TempoCase{"EscRestoresBoth", 120, {Up, Up, Down, Esc}, 120, 99}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dialogs, TempoDialogShowsTheValue) {
    p.song.Tempo = 120;
    h.Key(keys::Down);
    h.Key(keys::Down);
    h.Key(keys::Down);
    RunOpen(SetTempo);
    EXPECT_EQ(ScreenText(p, 12, 31, 20), "<CRSR UP> <CRSR DWN>");
    EXPECT_EQ(ScreenText(p, 16, 33, 14), "<ENTER>  <ESC>");
    // The number is padded to three places, so the right arrow keeps its column when the tempo
    // drops below 100.
    EXPECT_EQ(ScreenText(p, 14, 33, 15), "\x18 Tempo = 90  \x19");
    EXPECT_EQ(CellAttr(p, 14, 43), 31);
    EXPECT_EQ(CellChar(p, 12, 20), 0xC9);
}

// The sequence dialog with MeasureCount 4.
struct Sequence : Dialogs {
    // The measure count is the upper limit for From and To, so 4 is accepted and 5 refused.
    Sequence() { p.song.MeasureCount = 4; }
    void Entry(const std::string& text) {
        h.Type(text);
        h.Key(keys::Enter);
    }
};

// A refused number leaves the same field waiting, so the next entry is another try for it. 3
// becomes the first From, 2 is below it and 5 above the measures, and 4 is finally taken as To.
// The five beeps are for 5, 0, 0.4, 2 and 5.
TEST_F(Sequence, RefusedNumbersBeepAndEmptyWaitsSilently) {
    Entry("5");    // above the measures: beep
    Entry("0");    // beep
    Entry("");     // silent
    Entry("0.4");  // rounds below 1: beep
    Entry("3");
    Entry("2");    // To below From: beep
    Entry("5");    // beep
    Entry("4");
    Entry("2.5");  // halves to even: 2
    Entry("2");
    h.Key(keys::Esc);
    auto screen = p.Video;
    SetSequence(p);
    EXPECT_EQ(Beeps(), 5);
    EXPECT_EQ(p.song.SequenceCount, 2);
    EXPECT_EQ(p.song.SequenceFrom[1], 3);
    EXPECT_EQ(p.song.SequenceTo[1], 4);
    EXPECT_EQ(p.song.SequenceFrom[2], 2);
    EXPECT_EQ(p.song.SequenceTo[2], 2);
    EXPECT_EQ(p.Video, screen);
    EXPECT_TRUE(p.SongSaved);
}

TEST_F(Sequence, EscCountsTheCompleteRows) {
    struct {
        const char* name;
        int rows;       // complete rows entered
        bool fromFirst; // a From typed for the next row before Esc
        int count;
    } cases[] = {{"EscAtFromOfRowFour", 3, false, 3}, {"EscAtToOfRowFour", 3, true, 3},
                 {"AllTwelveThenEscAtRepeatedRow", 12, false, 12},
                 {"TwelveThenNewFromAndEsc", 12, true, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own host and program, since rows and recorded sounds would otherwise
        // carry over from the case before.
        host::ScriptHost fresh;
        Program q{fresh};
        q.song.MeasureCount = 4;
        for (int r = 1; r <= c.rows; ++r) {
            fresh.Type(std::to_string(1 + r % 4));
            fresh.Key(keys::Enter);
            fresh.Type("4");
            fresh.Key(keys::Enter);
        }
        if (c.fromFirst) {
            fresh.Type("3");
            fresh.Key(keys::Enter);
        }
        fresh.Key(keys::Esc);
        SetSequence(q);
        EXPECT_EQ(q.song.SequenceCount, c.count);
        // The row that was open when Esc came: the one after the last complete row, or row 12
        // again when the table is full. In the last case the new From of 3 is not stored without
        // its To, so row 12 keeps 1 + 12 % 4 = 1 and 4.
        int next = c.rows < 12 ? c.rows + 1 : 12;
        // An unfinished row leaves nothing; a complete row keeps its entry.
        EXPECT_EQ(q.song.SequenceFrom[next], c.rows < 12 ? 0 : 1 + 12 % 4);
        EXPECT_EQ(q.song.SequenceTo[next], c.rows < 12 ? 0 : 4);
        EXPECT_EQ(int(std::count(fresh.sounds.begin(), fresh.sounds.end(), "beep")), c.rows == 12 ? 1 : 0);
    }
}

TEST_F(Sequence, StoredSequenceIsShownAndKeptOnN) {
    p.song.SequenceCount = 2;
    p.song.SequenceFrom[1] = 1, p.song.SequenceTo[1] = 2;
    p.song.SequenceFrom[2] = 3, p.song.SequenceTo[2] = 4;
    // Neither yes nor no, so the question stays open until the script ends.
    h.Key("x");
    RunOpen(SetSequence);
    EXPECT_EQ(ScreenText(p, 13, 28, 25), " Change Sequence ? (Y/N) ");
    EXPECT_EQ(CellAttr(p, 13, 28), 15);
    EXPECT_EQ(ScreenText(p, 9, 41, 2), " 3");
    EXPECT_EQ(ScreenText(p, 9, 54, 2), " 4");
    EXPECT_EQ(ScreenText(p, 6, 22, 37), "Sequence        Measure#     Measure#");
    EXPECT_EQ(ScreenText(p, 19, 22, 3), " 12");

    for (const char* no : {"n", "N"}) {
        // The dialog left open by RunOpen is still in this picture. Each further run has to
        // restore exactly what it found, not an empty screen.
        auto screen = p.Video;
        h.Key(no);
        SetSequence(p);
        EXPECT_EQ(p.song.SequenceCount, 2);
        EXPECT_EQ(p.song.SequenceTo[2], 4);
        EXPECT_EQ(p.Video, screen);
    }
}

// Y discards all stored rows before the first entry. Esc after one complete row then leaves a
// count of 1, and the old 3 and 4 of row two must be 0.
TEST_F(Sequence, YesStartsOver) {
    p.song.SequenceCount = 2;
    p.song.SequenceFrom[1] = 1, p.song.SequenceTo[1] = 2;
    p.song.SequenceFrom[2] = 3, p.song.SequenceTo[2] = 4;
    h.Key("Y");
    Entry("2");
    Entry("3");
    h.Key(keys::Esc);
    SetSequence(p);
    EXPECT_EQ(p.song.SequenceCount, 1);
    EXPECT_EQ(p.song.SequenceFrom[1], 2);
    EXPECT_EQ(p.song.SequenceTo[1], 3);
    EXPECT_EQ(p.song.SequenceFrom[2], 0);
    EXPECT_EQ(p.song.SequenceTo[2], 0);
}

}  // namespace
