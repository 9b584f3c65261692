// Undo and redo of changes to the song. After every pass of the main loop the
// song is compared with a copy of it as the last step left it; whatever
// differs becomes one step, so each operation is taken back whole, whichever
// part of the program made it. A step keeps only the measures and values it
// changed. The copy as last loaded or saved tells whether the song is saved.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "song.h"

struct Program;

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

// A new history from the song as it is; it counts as saved when SongSaved
// is set (a loaded, created or cleared song), otherwise nothing is.
void StartHistory(Program& p);
// The song has just been written to its file.
void MarkSongSaved(Program& p);
// At the end of a pass: a change to the song since the last step becomes a
// step (dropping the steps that could be redone), and SongSaved is set
// exactly when the song equals the one last loaded or saved.
void RecordStep(Program& p);
// Ctrl+Z and Ctrl+Y: take back the last step, or do again the last one taken
// back; the page that holds the change is shown and the cursor goes where it
// was before the step. Nothing to undo or redo: a beep.
void Undo(Program& p);
void Redo(Program& p);
