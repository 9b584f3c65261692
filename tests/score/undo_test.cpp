// Undo and redo over the score editor's own operations: a long random run of
// edits with undos and redos mixed in, and the saved mark.
#include "score/undo.h"

#include <random>

#include "score_fixture.h"
#include "screen/keyboard_mouse.h"

namespace {

struct UndoTest : ScoreTest {
    // The song as the song file would hold it (without octave and page).
    std::string SongPrint() const {
        std::string s;
        for (int v = 1; v <= kVoices; ++v)
            for (int m = 1; m <= kMeasures; ++m)
                if (p.song.MeasureFill[v][m] != 0 || MeasureText(p, v, m).find_first_not_of(' ') != std::string::npos)
                    s += std::to_string(v) + "/" + std::to_string(m) + "=" + std::to_string(p.song.MeasureFill[v][m]) +
                         "[" + MeasureText(p, v, m) + "]\n";
        s += std::to_string(p.song.VoicesUsed) + " " + std::to_string(p.song.MeasureCount) + " " +
             std::to_string(p.song.SignatureIndex) + " " + p.song.SignatureText + " " + std::to_string(p.song.MeasureLength) + " ";
        for (int l = 0; l < 7; ++l) s += std::string(1, "-#"[p.song.KeySharp[l]]) + "-b"[p.song.KeyFlat[l]];
        return s;
    }
    // One pass of the main loop around an operation.
    template <class F>
    void Pass(F operation) {
        p.SavedRow = p.CursorRow;
        p.SavedColumn = p.CursorColumn;
        operation();
        RecordStep(p);
    }
    // A note of the current voice on the page, by its column; its row is found
    // by trying them (a refused deletion changes nothing).
    template <class Pick>
    void DeleteSomeNote(Pick& pick) {
        static const int kFirstColumn[] = {7, 31, 56};
        const int measure = 3 * p.CurrentPage - 2 + pick(0, 2);
        std::vector<int> slots;
        for (int s = 1; s <= kSlots; ++s)
            if (Slot(p.CurrentVoice, measure, s) != "    ") slots.push_back(s);
        if (slots.empty()) return;
        const int column = kFirstColumn[(measure - 1) % 3] + slots[pick(0, int(slots.size()) - 1)] - 1;
        const int fill = p.song.MeasureFill[p.CurrentVoice][measure];
        for (int row = 3; row <= 23 && p.song.MeasureFill[p.CurrentVoice][measure] == fill; ++row) {
            p.CursorColumn = column;
            Delete(row, column);
        }
    }
    void ExpectFillsMatchTexts(int step) {
        for (int v = 1; v <= kVoices; ++v)
            for (int m = 1; m <= kMeasures; ++m)
                ASSERT_EQ(p.song.MeasureFill[v][m], TextFill(v, m)) << "voice " << v << " measure " << m << " step " << step;
    }
};

// Thousands of random edits (notes, rests, ties, accidentals, deletions,
// cleared measures, key signature, time signature) on three pages and three
// voices, with undos and redos mixed in. After every step the fills agree
// with the texts and the song is the one that history position held; at the
// end, undoing everything gives back the song as loaded, and redoing
// everything the last one.
TEST_F(UndoTest, ARandomRunComesBackWhole) {
    std::mt19937 random(20261221);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    static const int kLengths[] = {1, 2, 3, 4, 6, 8, 12, 16};

    for (int k = 0; k < 6; ++k) Act(13, 10 + 3 * k);  // a song as loaded
    p.SongSaved = true;
    StartHistory(p);
    const std::string loaded = SongPrint();
    std::vector<std::string> states{loaded};  // the song at each history position
    size_t position = 0;
    int undos = 0, redos = 0;

    for (int step = 0; step < 4000; ++step) {
        const int what = pick(0, 99);
        const std::string before = SongPrint();
        if (what < 12) {
            Pass([&] { Undo(p); });
            if (position > 0) --position, ++undos;
        } else if (what < 20) {
            Pass([&] { Redo(p); });
            if (position + 1 < states.size()) ++position, ++redos;
        } else {
            Pass([&] {
                p.CursorRow = pick(3, 23);
                p.CursorColumn = pick(6, 79);
                if (what < 24) {
                    TurnPage(p, pick(1, 3));
                } else if (what < 27) {
                    p.CurrentVoice = pick(1, 3);
                    UpdateVoiceColour(p);
                } else if (what < 30) {
                    SetSignature(p.song, pick(1, 4));
                } else if (what < 33) {
                    ClearKeyLetter(p, p.CursorRow);
                } else if (what < 36) {
                    p.ClearMeasureRequest = true;
                    StaffAction(p);
                } else if (what < 55) {
                    DeleteSomeNote(pick);
                } else {
                    p.NoteLength = kLengths[pick(0, 7)];
                    p.TieOn = pick(0, 3) == 0;
                    p.RestOn = !p.TieOn && pick(0, 5) == 0;
                    p.SharpOn = pick(0, 5) == 0;
                    p.FlatOn = !p.SharpOn && pick(0, 5) == 0;
                    p.NaturalOn = pick(0, 8) == 0;
                    if (p.CursorColumn == 6 && !p.SharpOn && !p.FlatOn) p.SharpOn = true;
                    StaffAction(p);
                }
            });
            if (SongPrint() != before) {
                states.resize(position + 1);
                states.push_back(SongPrint());
                ++position;
            }
        }
        ExpectFillsMatchTexts(step);
        ASSERT_EQ(SongPrint(), states[position]) << "step " << step;
        ASSERT_EQ(p.SongSaved, SongPrint() == loaded) << "step " << step;
    }
    EXPECT_GT(states.size(), 1000u);
    EXPECT_GT(undos, 200);
    EXPECT_GT(redos, 50);

    while (p.Undo.done > 0) Undo(p);
    EXPECT_EQ(SongPrint(), loaded);
    EXPECT_TRUE(p.SongSaved);
    while (p.Undo.done < p.Undo.steps.size()) Redo(p);
    EXPECT_EQ(SongPrint(), states.back());
    ExpectFillsMatchTexts(-1);
}

// After a save, undoing back to what was saved makes the song saved again,
// and the song as loaded no longer counts.
TEST_F(UndoTest, UndoingBackToTheSaveMakesTheSongSaved) {
    p.SongSaved = true;
    StartHistory(p);
    Pass([&] { Act(13, 10); });
    EXPECT_FALSE(p.SongSaved);
    MarkSongSaved(p);
    Pass([&] { Act(13, 15); });
    EXPECT_FALSE(p.SongSaved);
    Pass([&] { Undo(p); });
    EXPECT_TRUE(p.SongSaved);
    Pass([&] { Undo(p); });
    EXPECT_FALSE(p.SongSaved);
    Pass([&] { Redo(p); });
    EXPECT_TRUE(p.SongSaved);
}

// A song taken on unsaved (a recovered one) is saved by nothing but a save.
TEST_F(UndoTest, AHistoryStartedUnsavedStaysUnsaved) {
    Act(13, 10);
    p.SongSaved = false;
    StartHistory(p);
    Pass([&] { Act(13, 15); });
    Pass([&] { Undo(p); });
    EXPECT_FALSE(p.SongSaved);
    EXPECT_EQ(Beeps(), 0);
    Pass([&] { Undo(p); });
    EXPECT_EQ(Beeps(), 1);
}

}  // namespace
