#include <gtest/gtest.h>

#include "host/script/script_host.h"
#include "program.h"
#include "score/song_model.h"

namespace {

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

TEST(SongModel, StartingAMeasureOnlyWhenItsFillIsZero) {
    host::ScriptHost h;
    Program p{h};
    EXPECT_EQ(MeasureText(p, 1, 1), std::string(92, ' '));
    StartMeasure(p, 1, 1);
    EXPECT_EQ(p.MeasureNotes[1][1], std::string(92, ' '));
    p.MeasureNotes[1][1].replace(0, 4, " 449");
    p.MeasureFill[1][1] = 4;
    StartMeasure(p, 1, 1);
    EXPECT_EQ(p.MeasureNotes[1][1].substr(0, 4), " 449");
}

}  // namespace
