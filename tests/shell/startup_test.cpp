/*
 * Checks what the program shows and holds right after startup, and how the hardware cursor and the
 * mouse cursor take turns once the main loop runs. The Shell tests begin with a host h and a
 * program p that have already been through startup; the test without a mouse builds its own pair,
 * so that it can change the host before Startup runs. The bars are compared with a picture built
 * from a table, the editor's fields with fixed values. The cursor tests queue events on the host
 * and let the main loop work on them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell_fixture.h"

namespace {

struct Segment {
    const char* text;
    int row, column, attr;
};

// The main screen's bars: every cell of rows 1, 24 and 25 not named here is a
// blank in 31.
const Segment kBars[] = {
    {"FILE", 1, 5, 23},
    {"OPTIONS", 1, 15, 23},
    {"STAVIT MUSIC UTILITY Ver.1.0", 1, 27, 30},
    {"PLAY", 1, 60, 23},
    {"HELP", 1, 70, 23},
    {"Note Length = 1/4", 24, 2, 31},
    {"Up  .   Dwn", 25, 5, 31},
    {"Tie", 24, 24, 31},
    {"On", 25, 22, 31},
    {"Off", 25, 27, 15},
    {"Rest", 24, 34, 31},
    {"On", 25, 32, 31},
    {"Off", 25, 37, 15},
    {"Key", 24, 44, 31},
    {"#", 25, 42, 31},
    {"%", 25, 45, 31},
    {"b", 25, 48, 31},
    {"Voice", 24, 52, 31},
    {" 1", 24, 57, 31},
    {"Up   Dwn", 25, 52, 31},
    {"Sig", 24, 62, 31},
    {"4/4", 24, 66, 31},
    {"Up   Dwn", 25, 62, 31},
    {"Octave", 24, 72, 31},
    {" 4", 24, 78, 31},
    {"Up   Dwn", 25, 72, 31},
};

TEST_F(Shell, StartupDrawsBothBarsCellByCell) {
    for (int row : {1, 24, 25}) {
        // Index 0 stays unused, so that both arrays can be indexed by the screen's own columns, 1
        // to 80.
        std::vector<int> chars(81, ' '), attrs(81, 31);
        for (const Segment& s : kBars) {
            if (s.row != row) continue;
            // FILE at column 5 fills columns 5 to 8: the F is expected in 31, the other three
            // letters in 23.
            for (int i = 0; s.text[i]; ++i) {
                chars[s.column + i] = (unsigned char)s.text[i];
                // The hot letters of the menu bar stand out in 31.
                attrs[s.column + i] = (row == 1 && s.attr == 23 && i == 0) ? 31 : s.attr;
            }
        }
        for (int c = 1; c <= 80; ++c) {
            EXPECT_EQ(CellChar(p, row, c), chars[c]) << "row " << row << " column " << c;
            EXPECT_EQ(CellAttr(p, row, c), attrs[c]) << "row " << row << " column " << c;
        }
    }
}

TEST_F(Shell, StartupSetsEditorDefaults) {
    EXPECT_EQ(p.CursorRow, 7);
    EXPECT_EQ(p.CursorColumn, 7);
    // Lengths count in sixteenths: 4 is the quarter shown as 1/4 in row 24, and 16 is a full 4/4
    // measure.
    EXPECT_EQ(p.NoteLength, 4);
    EXPECT_EQ(p.CurrentOctave, 4);
    EXPECT_EQ(p.CurrentVoice, 1);
    EXPECT_EQ(p.LastPage, 1);
    EXPECT_EQ(p.song.MeasureLength, 16);
    EXPECT_EQ(p.song.Tempo, 120);
    EXPECT_EQ(p.song.DurationScale, 120);
    EXPECT_EQ(p.SongTitle, "UNTITLED.SVT");
    EXPECT_TRUE(p.SongSaved);
    EXPECT_TRUE(p.MouseOn);
    EXPECT_FALSE(MouseCursorShown(p));  // hidden until the main loop shows it
    for (int v = 1; v <= kVoices; ++v) EXPECT_EQ(p.song.VoiceVelocity[v], 100);
}

TEST(ShellStartup, WithoutMouseTheHardwareCursorShowsAtTheEditingCursor) {
    host::ScriptHost h;
    h.mousePresent = false;
    Program p{h};
    Startup(p);
    EXPECT_FALSE(p.MouseOn);
    h.Idle();
    try {
        // The loop has no exit of its own: it ends when the host throws ScriptEnded, and the
        // checks below see the state left by then.
        for (;;) MainLoopPass(p);
    } catch (const host::ScriptEnded&) {
    }
    EXPECT_TRUE(p.Cursor.visible);
    EXPECT_EQ(p.Cursor.row, 7);
    EXPECT_EQ(p.Cursor.column, 7);
    EXPECT_EQ(p.Cursor.startLine, 2);
    EXPECT_EQ(p.Cursor.endLine, 7);
}

// With a mouse the hardware cursor shows where the keys act until the mouse
// moves; then the mouse cursor is the only pointer.
TEST_F(Shell, WithMouseTheHardwareCursorHidesWhenTheMouseMoves) {
    h.Idle();
    Run();
    EXPECT_TRUE(p.Cursor.visible);
    EXPECT_EQ(p.Cursor.row, 7);
    EXPECT_EQ(p.Cursor.column, 7);
    h.Move(20, 40);
    h.Idle();
    Run();
    EXPECT_FALSE(p.Cursor.visible);
    EXPECT_TRUE(MouseCursorShown(p));
}

}  // namespace
