// Ctrl+C and Ctrl+V: a measure of one voice copied over a measure of any
// voice, on any page, a new measure included.
#include <gtest/gtest.h>

#include "score_fixture.h"

namespace {

struct MeasureCopy : ScoreTest {
    void At(int row, int column) {
        p.CursorRow = row;
        p.CursorColumn = column;
    }
    void SetVoice(int voice) {
        p.CurrentVoice = voice;
        UpdateVoiceColour(p);
    }
    int CellsOfColour(int attribute, int firstColumn, int lastColumn) const {
        int n = 0;
        for (int row = 3; row <= 23; ++row)
            for (int column = firstColumn; column <= lastColumn; ++column)
                n += Attr(row, column) == attribute && Char(row, column) != ' ' && Char(row, column) != 196;
        return n;
    }
};

// Voice 1's first measure (a dotted quarter, an eighth and a half note with
// a sharp) copied into voice 3's fifth measure on page 2, which did not
// exist: the song grows to three voices and five measures, the page shows
// the notes in voice 3's colour, and the copy lasts for a second paste.
TEST_F(MeasureCopy, AcrossVoicesAndIntoANewMeasure) {
    p.NoteLength = 6;
    Act(13, 8);
    p.NoteLength = 2;
    Act(12, 14);
    p.NoteLength = 8;
    p.SharpOn = true;
    Act(10, 20);
    const std::string notes = MeasureText(p, 1, 1);
    ASSERT_EQ(p.song.MeasureFill[1][1], 16);
    At(16, 25);
    CopyMeasure(p);

    SetVoice(3);
    TurnPage(p, 2);
    At(5, 40);
    PasteMeasure(p);
    EXPECT_EQ(MeasureText(p, 3, 5), notes);
    EXPECT_EQ(p.song.MeasureFill[3][5], 16);
    EXPECT_EQ(p.song.VoicesUsed, 3);
    EXPECT_EQ(p.song.MeasureCount, 5);
    EXPECT_EQ(p.CurrentMeasure, 5);
    EXPECT_EQ(p.CursorRow, 5);
    EXPECT_EQ(p.CursorColumn, 40);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_GT(CellsOfColour(VoiceColourOf(3), 31, 54), 5);  // the glyphs of measure 5
    EXPECT_EQ(CellsOfColour(VoiceColourOf(3), 7, 29), 0);
    EXPECT_EQ(ScreenText(p, 2, 2, 7), "Page# 2");

    // Again, over voice 2's measure 1 that held a note of its own.
    TurnPage(p, 1);
    SetVoice(2);
    Act(20, 10);
    At(13, 29);
    PasteMeasure(p);
    EXPECT_EQ(MeasureText(p, 2, 1), notes);
    EXPECT_EQ(p.song.MeasureFill[2][1], 16);
    EXPECT_EQ(MeasureText(p, 1, 1), notes);  // the copied measure is untouched
    EXPECT_EQ(p.song.VoicesUsed, 3);
    EXPECT_EQ(p.song.MeasureCount, 5);
}

// An empty measure copied clears the one pasted over, which still counts as
// written: the song reaches it.
TEST_F(MeasureCopy, AnEmptyMeasureClearsAndStartsTheMeasure) {
    Act(13, 10);
    At(13, 40);
    CopyMeasure(p);
    At(13, 12);
    PasteMeasure(p);
    EXPECT_EQ(MeasureText(p, 1, 1), std::string(kMeasureTextLength, ' '));
    EXPECT_EQ(p.song.MeasureFill[1][1], 0);
    EXPECT_EQ(p.song.MeasureCount, 1);
    At(13, 60);
    PasteMeasure(p);
    EXPECT_EQ(p.song.MeasureCount, 3);
}

// Nothing copied, or a cursor on no measure (a bar line, the clef area,
// column 6 or 80, the status bar): a beep and nothing changes.
TEST_F(MeasureCopy, NothingCopiedOrNoMeasureBeeps) {
    Act(13, 10);
    At(13, 40);
    PasteMeasure(p);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(p.song.MeasureCount, 1);
    EXPECT_FALSE(p.MeasureCopied);
    const struct {
        int row, column;
    } nowhere[] = {{13, 30}, {13, 55}, {13, 3}, {13, 6}, {13, 80}, {25, 40}, {24, 10}};
    for (const auto& at : nowhere) {
        At(at.row, at.column);
        CopyMeasure(p);
        EXPECT_FALSE(p.MeasureCopied) << at.row << "," << at.column;
    }
    EXPECT_EQ(Beeps(), 8);
    At(13, 12);
    CopyMeasure(p);
    const std::string notes = MeasureText(p, 1, 1);
    for (const auto& at : nowhere) {
        At(at.row, at.column);
        PasteMeasure(p);
    }
    EXPECT_EQ(Beeps(), 15);
    EXPECT_EQ(p.song.MeasureCount, 1);
    EXPECT_EQ(MeasureText(p, 1, 1), notes);
}

}  // namespace
