// Undo and redo through the main loop, as a user works them: one case per
// kind of step, and the operations that change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "score/undo.h"
#include "shell_fixture.h"

namespace {

struct UndoRedo : Shell {
    void Menu(const std::string& letter, const std::string& item) {
        Keys({letter, keys::Enter, item});
    }
    void Entry(const std::string& text, bool clearField = false) {
        if (clearField) h.Key(keys::CtrlY);
        h.Type(text);
        h.Key(keys::Enter);
    }
    // Four quarter notes on row 13 of the measure starting at column.
    void FourQuarters(int column) {
        for (int k = 0; k < 4; ++k) {
            CursorAt(13, column + 5 * k);
            h.Key(keys::Enter);
            Run();
        }
    }
    void TurnTo(int page) {
        h.Wheel(page - p.CurrentPage);
        Run();
    }
    // The song as it is now counts as the one loaded.
    void AsLoaded() {
        p.SongSaved = true;
        StartHistory(p);
    }
    int Beeps() const { return int(std::count(h.sounds.begin(), h.sounds.end(), "beep")); }
    std::string PageShown() const { return ScreenText(p, 2, 2, 8); }
};

struct StepCase {
    const char* name;
    std::function<void(UndoRedo&)> setup;  // before the song counts as loaded
    std::function<void(UndoRedo&)> step;   // one operation, in one pass
    int pageBeforeUndo;                    // turned to after the step
    int undoPage;                          // shown after undo and after redo
    int row, column;                       // the cursor after undo and redo
};

const StepCase kStepCases[] = {
    {"NoteWithTieAndSharp",
     [](UndoRedo& t) {
         t.h.Click(25, 22);  // Tie On
         t.h.Click(25, 42);  // sharp
         t.Run();
         t.CursorAt(10, 12);
     },
     [](UndoRedo& t) { t.h.Key(keys::Enter); }, 1, 1, 10, 12},
    {"RestOnPage2",
     [](UndoRedo& t) {
         t.TurnTo(2);
         t.h.Click(25, 32);  // Rest On
         t.Run();
         t.CursorAt(16, 40);
     },
     [](UndoRedo& t) { t.h.Key(keys::Enter); }, 1, 2, 16, 40},
    {"NoteDeleted",
     [](UndoRedo& t) {
         t.FourQuarters(10);
         t.CursorAt(13, 15);
     },
     [](UndoRedo& t) { t.h.Key(keys::Backspace); }, 1, 1, 13, 15},
    {"MeasureClearedOnPage3",
     [](UndoRedo& t) {
         t.TurnTo(3);
         t.FourQuarters(35);
         t.CursorAt(13, 40);
     },
     [](UndoRedo& t) { t.h.Key(keys::Rubout); }, 1, 3, 13, 40},
    {"KeySharpSet",
     [](UndoRedo& t) {
         t.h.Click(25, 42);
         t.Run();
         t.CursorAt(10, 6);
     },
     [](UndoRedo& t) { t.h.Key(keys::Enter); }, 1, 1, 10, 6},
    {"KeyLetterCleared",
     [](UndoRedo& t) {
         t.p.song.KeyFlat[LetterB] = true;
         t.CursorAt(20, 20);
     },
     [](UndoRedo& t) { t.h.Click(7, 6, 2); }, 1, 1, 20, 20},
    {"TimeSignatureUp",
     [](UndoRedo& t) { t.CursorAt(25, 62); },
     [](UndoRedo& t) { t.h.Key(keys::Enter); }, 1, 1, 25, 62},
    {"ClearVoiceOfPage3",
     [](UndoRedo& t) {
         t.TurnTo(3);
         t.FourQuarters(10);  // voice 1, measure 7
         t.p.CurrentVoice = 2;
         t.FourQuarters(12);  // voice 2, measure 7
         t.p.CurrentVoice = 1;
         t.TurnTo(1);
     },
     [](UndoRedo& t) {
         t.Menu("o", "c");
         t.h.Key("y");
     },
     1, 3, 9, 7},
    {"AssignInstOnPage2",
     [](UndoRedo& t) {
         t.TurnTo(2);
         t.CursorAt(12, 30);
     },
     [](UndoRedo& t) {
         t.Menu("o", "a");
         t.Entry("2");
         t.Entry("3");
         t.Entry("80", true);
         t.h.Key(keys::Esc);
     },
     2, 2, 12, 30},
    {"DefaultInstruments",
     [](UndoRedo& t) {
         t.p.song.VoiceInstrument[4] = 7;
         t.p.song.VoiceInstrumentName[4] = t.p.song.InstrumentNames[7];
         t.p.song.VoiceVelocity[4] = 50;
     },
     [](UndoRedo& t) { t.Menu("o", "d"); }, 1, 1, 7, 7},
    {"Tempo",
     [](UndoRedo&) {},
     [](UndoRedo& t) { t.Keys({"o", keys::Enter, "t", keys::Up, keys::Up, keys::Enter}); }, 3, 3, 7, 7},
    {"Sequence",
     [](UndoRedo& t) {
         t.FourQuarters(10);
         t.FourQuarters(35);
     },
     [](UndoRedo& t) {
         t.Menu("o", "q");
         t.Entry("1");
         t.Entry("2");
         t.Entry("2");
         t.Entry("2");
         t.h.Key(keys::Esc);
     },
     1, 1, 13, 50},
    {"PasteIntoANewMeasureOnPage2",
     [](UndoRedo& t) {
         t.FourQuarters(10);
         t.CursorAt(13, 12);
         t.h.Key(keys::CtrlC);
         t.Run();
         t.TurnTo(2);
         t.CursorAt(13, 40);
     },
     [](UndoRedo& t) { t.h.Key(keys::CtrlV); }, 1, 2, 13, 40},
};

struct Steps : UndoRedo, ::testing::WithParamInterface<StepCase> {
    // The song after undo or redo, and how the screen shows it.
    void ExpectShown(const std::string& song, bool saved, const StepCase& c) {
        EXPECT_EQ(SongPrint(p), song);
        EXPECT_EQ(p.SongSaved, saved);
        EXPECT_EQ(p.CurrentPage, c.undoPage);
        EXPECT_EQ(PageShown(), "Page# " + std::to_string(c.undoPage) + "/");
        EXPECT_EQ(p.CursorRow, c.row);
        EXPECT_EQ(p.CursorColumn, c.column);
        EXPECT_EQ(ScreenText(p, 24, 66, 3), p.song.SignatureText);
    }
};

TEST_P(Steps, UndoTakesTheStepBackAndRedoDoesItAgain) {
    const StepCase& c = GetParam();
    c.setup(*this);
    Run();
    AsLoaded();
    const std::string before = SongPrint(p);
    c.step(*this);
    Run();
    const std::string after = SongPrint(p);
    ASSERT_NE(after, before) << "the step changed nothing";
    EXPECT_FALSE(p.SongSaved);
    TurnTo(c.pageBeforeUndo);

    h.Key(keys::CtrlZ);
    Run();
    ExpectShown(before, true, c);
    TurnTo(c.pageBeforeUndo);
    h.Key(keys::CtrlY);
    Run();
    ExpectShown(after, false, c);
    EXPECT_EQ(Beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Steps, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The staff shows the notes an undo brings back, and loses them on redo.
TEST_F(UndoRedo, TheStaffFollows) {
    FourQuarters(10);
    AsLoaded();
    const auto withNotes = p.Video;
    CursorAt(13, 12);
    h.Key(keys::Rubout);
    Run();
    const auto cleared = p.Video;
    EXPECT_NE(cleared, withNotes);
    h.Key(keys::CtrlZ);
    Run();
    for (int row = 3; row <= 23; ++row)
        for (int column = 7; column <= 29; ++column)
            EXPECT_EQ(CellChar(p, row, column), withNotes[(row - 1) * 80 + column - 1] & 0xFF)
                << row << "," << column;
    h.Key(keys::CtrlY);
    Run();
    for (int row = 3; row <= 23; ++row)
        for (int column = 7; column <= 29; ++column)
            EXPECT_EQ(CellChar(p, row, column), cleared[(row - 1) * 80 + column - 1] & 0xFF)
                << row << "," << column;
}

TEST_F(UndoRedo, NothingToUndoOrRedoBeeps) {
    Keys({keys::CtrlZ, keys::CtrlY});
    Run();
    EXPECT_EQ(Beeps(), 2);
    FourQuarters(10);
    Keys({keys::CtrlY});
    Run();
    EXPECT_EQ(Beeps(), 3);
    for (int k = 0; k < 4; ++k) h.Key(keys::CtrlZ);
    Run();
    EXPECT_EQ(Beeps(), 3);
    EXPECT_EQ(p.song.MeasureCount, 0);
    EXPECT_TRUE(p.SongSaved);
    h.Key(keys::CtrlZ);
    Run();
    EXPECT_EQ(Beeps(), 4);
}

// A new change after an undo drops the steps that could be redone.
TEST_F(UndoRedo, ANewChangeDropsTheRedoSteps) {
    FourQuarters(10);
    Keys({keys::CtrlZ, keys::CtrlZ});
    Run();
    CursorAt(7, 40);
    h.Key(keys::Enter);
    Run();
    const std::string now = SongPrint(p);
    h.Key(keys::CtrlY);
    Run();
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(SongPrint(p), now);
    Keys({keys::CtrlZ, keys::CtrlZ, keys::CtrlZ});
    Run();
    EXPECT_EQ(p.song.MeasureCount, 0);
    EXPECT_TRUE(p.SongSaved);
}

// Writing a note and deleting it again gives the song as loaded: saved.
TEST_F(UndoRedo, TheSongAsLoadedIsSavedAgain) {
    CursorAt(13, 10);
    Keys({keys::Enter});
    Run();
    EXPECT_FALSE(p.SongSaved);
    Keys({keys::Backspace});
    Run();
    EXPECT_TRUE(p.SongSaved);
}

// Clear Buffer starts a new history: nothing before it can be undone.
TEST_F(UndoRedo, ClearBufferStartsANewHistory) {
    FourQuarters(10);
    Menu("f", "b");
    h.Key("y");
    Run();
    EXPECT_EQ(p.song.MeasureCount, 0);
    EXPECT_TRUE(p.SongSaved);
    h.Key(keys::CtrlZ);
    Run();
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(p.song.MeasureCount, 0);
}

// Many more than 1,000 steps are kept; past the limit the oldest go first.
TEST_F(UndoRedo, TheOldestStepsGoPastTheLimit) {
    for (int k = 0; k < kUndoSteps + 5; ++k) {
        CursorAt(13, 10);
        h.Key(k % 2 ? keys::Backspace : keys::Enter);
    }
    Run();
    EXPECT_EQ(p.song.MeasureFill[1][1], 4);
    for (int k = 0; k < kUndoSteps; ++k) h.Key(keys::CtrlZ);
    Run();
    EXPECT_EQ(Beeps(), 0);
    // Back to just after the fifth step, a note written; not to the empty song.
    EXPECT_EQ(p.song.MeasureFill[1][1], 4);
    EXPECT_EQ(p.song.MeasureCount, 1);
    h.Key(keys::CtrlZ);
    Run();
    EXPECT_EQ(Beeps(), 1);
}

// Options that end with Esc, or set a value to what it was, change nothing:
// the song stays saved and there is no step to undo.
struct NoChangeCase {
    const char* name;
    std::vector<std::string> keys;
};

const NoChangeCase kNoChangeCases[] = {
    {"TempoEsc", {"o", keys::Enter, "t", keys::Up, keys::Esc}},
    {"TempoAsItWas", {"o", keys::Enter, "t", keys::Up, keys::Down, keys::Enter}},
    {"SequenceEsc", {"o", keys::Enter, "q", keys::Esc}},
    {"AssignEsc", {"o", keys::Enter, "a", keys::Esc}},
    {"AssignAsItWas", {"o", keys::Enter, "a", "1", keys::Enter, "1", keys::Enter, keys::Enter, keys::Esc}},
    {"DefaultInstrumentsOnDefaults", {"o", keys::Enter, "d"}},
    {"ClearVoiceNo", {"o", keys::Enter, "c", "n"}},
    {"CopyMeasure", {keys::CtrlC}},
    {"OctaveUp", {keys::PgDn, keys::End, keys::Left, keys::Left, keys::Left, keys::Left, keys::Left, keys::Left,
      keys::Left, keys::Enter}},
};

struct NoChange : UndoRedo, ::testing::WithParamInterface<NoChangeCase> {};

TEST_P(NoChange, TheSongStaysSaved) {
    FourQuarters(10);
    AsLoaded();
    for (const std::string& k : GetParam().keys) h.Key(k);
    Run();
    EXPECT_TRUE(p.SongSaved);
    const std::string now = SongPrint(p);
    h.Key(keys::CtrlZ);
    Run();
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(SongPrint(p), now);
}

INSTANTIATE_TEST_SUITE_P(Options, NoChange, ::testing::ValuesIn(kNoChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
