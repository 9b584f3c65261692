// The history undo and redo keep: steps of changes to the song, and copies
// of the song as the last step left it and as last loaded or saved. Plain
// data, held by the program object.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "song.h"

constexpr int kUndoSteps = 10000;  // kept; the oldest goes beyond these
struct MeasureChange {
    int voice, measure;
    std::string notesBefore, notesAfter;
    int fillBefore, fillAfter;
};
// A song value besides the measures, names and sounds, numbered in the order
// undo.cpp visits them.
struct ValueChange {
    int index, before, after;
};
struct NameChange {
    int voice;
    std::string before, after;
};

struct SlotChange {
    int slot;
    std::array<uint8_t, 16> before, after;
    std::string nameBefore, nameAfter;
};

struct UndoStep {
    std::vector<MeasureChange> measures;
    std::vector<ValueChange> values;
    std::vector<NameChange> names;
    std::vector<SlotChange> slots;
    int row = 7, column = 7;  // the cursor before the step
};

struct UndoHistory {
    bool started = false;
    std::deque<UndoStep> steps;
    size_t done = 0;  // steps[0, done) can be undone, the rest redone
    Song last;  // the song after the last step
    bool savedKnown = false;
    Song saved;  // the song as last loaded or saved
};
