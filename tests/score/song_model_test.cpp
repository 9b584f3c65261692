/*
 * Checks the arithmetic that links screen columns, stored note codes and the song's tables. A page
 * and column lead to a measure and slot, while a code's last two digits lead to an index, from
 * which duration class, semitone and MIDI key follow. Most checks walk a table of cases. Tests
 * that need song state build their own Program on a script host, so no song state passes between
 * them.
 */
#include <gtest/gtest.h>

#include "host/script/script_host.h"
#include "program.h"
#include "score/song_model.h"

namespace {

// A page shows three measures and starts with measure 3 * page - 2, so page 20 starts with 58.
// Columns 30, 55 and 80 belong to no measure.
TEST(SongModel, ColumnSlotEdges) {
    struct Case { int page, column, measure, slot; };
    const Case cases[] = {
        {1, 6, 0, 0},   {1, 7, 1, 1},   {1, 29, 1, 23}, {1, 30, 0, 0},  {1, 31, 2, 1},
        {1, 53, 2, 23}, {1, 54, 2, 24}, {1, 55, 0, 0},  {1, 56, 3, 1},  {1, 78, 3, 23},
        {1, 79, 3, 24}, {1, 80, 0, 0},  {1, 1, 0, 0},   {20, 7, 58, 1}, {20, 79, 60, 24},
    };
    for (const Case& c : cases) {
        SlotPosition s = ColumnSlot(c.page, c.column);
        EXPECT_EQ(s.measure, c.measure) << c.page << "/" << c.column;
        EXPECT_EQ(s.slot, c.measure ? c.slot : 0) << c.page << "/" << c.column;
    }
}

// An index is 12 * (class - 1) + semitone + 1. Index 49 is class 5, semitone 0, and in octave 4
// its key is 12 * (4 + 1) + 0 = 60.
TEST(SongModel, IndexesDurationsAndKeys) {
    EXPECT_EQ(NoteMidiKey(7, 96), 107);
    EXPECT_EQ(NoteMidiKey(1, 1), 24);
    EXPECT_EQ(NoteMidiKey(4, 49), 60);
    EXPECT_EQ(NoteDuration(0), 0);
    EXPECT_EQ(NoteDuration(97), 0);
    const int lengths[] = {16, 12, 8, 6, 4, 3, 2, 1};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(DurationClassOf(lengths[k]), k + 1);
        for (int semitone : {0, 11})
            EXPECT_EQ(NoteDuration(NoteIndexOf(k + 1, semitone)), lengths[k]);
    }
    EXPECT_EQ(DurationClassOf(5), 0);
}

// The leading modifier has no effect on the index. A blank or letter among the two digits, or a
// code of three characters, gives 0.
TEST(SongModel, CodeIndexReadsTheLastTwoDigits) {
    struct Case { const char* code; int index; };
    const Case cases[] = {{" 449", 49}, {"Z467", 67}, {"R408", 8}, {"b596", 96},
                          {" 4 9", 0},  {" 4x1", 0},  {"449", 0},  {"    ", 0}};
    for (const Case& c : cases) EXPECT_EQ(CodeIndex(c.code), c.index) << c.code;
}

TEST(SongModel, VoiceColoursSignaturesAndLengthTexts) {
    const int colours[] = {112, 116, 113, 114, 117, 118, 126, 120, 124};
    for (int v = 1; v <= 9; ++v) EXPECT_EQ(VoiceColourOf(v), colours[v - 1]) << v;

    host::ScriptHost h;
    Program p{h};
    struct Signature { int index; const char* text; int length; };
    const Signature signatures[] = {{1, "4/4", 16}, {2, "3/4", 12}, {3, "6/8", 12}, {4, "2/4", 8}};
    for (const Signature& s : signatures) {
        SetSignature(p.song, s.index);
        EXPECT_EQ(p.song.SignatureText, s.text);
        EXPECT_EQ(p.song.MeasureLength, s.length);
    }

    struct Length { int length; const char* text; };
    const Length lengths[] = {{1, "1/16"}, {2, "1/8"}, {3, "1/8."}, {4, "1/4"},
                              {6, "1/4."}, {8, "1/2"}, {12, "1/2."}, {16, "1"}};
    for (const Length& l : lengths) EXPECT_EQ(NoteLengthTextOf(l.length), l.text) << l.length;
    for (int dotted : {12, 6, 3}) EXPECT_TRUE(IsDottedClass(DurationClassOf(dotted)));
    for (int plain : {16, 8, 4, 2, 1}) EXPECT_FALSE(IsDottedClass(DurationClassOf(plain)));
}

TEST(SongModel, StartingAMeasureOnlyWhenItsFillIsZero) {
    host::ScriptHost h;
    Program p{h};
    EXPECT_EQ(MeasureText(p, 1, 1), std::string(92, ' '));
    StartMeasure(p, 1, 1);
    EXPECT_EQ(p.song.MeasureNotes[1][1], std::string(92, ' '));
    p.song.MeasureNotes[1][1].replace(0, 4, " 449");
    // A nonzero fill marks the measure as started, so the second StartMeasure must leave the note
    // in place.
    p.song.MeasureFill[1][1] = 4;
    StartMeasure(p, 1, 1);
    EXPECT_EQ(p.song.MeasureNotes[1][1].substr(0, 4), " 449");
}

}  // namespace
