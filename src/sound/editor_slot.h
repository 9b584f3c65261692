// What the instrument editor and its file dialogs share: the slot being
// edited, its changes kept to undo, and the test note a change is heard
// through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Program;

// One change of the editor, to undo and redo.
struct SlotEdit {
    int slot;
    uint8_t before[16], after[16];
    std::string nameBefore, nameAfter;
    std::string originBefore, originAfter;
};

constexpr int kNameRow = -1;

struct InstrumentEditorState {
    int slot = 1;
    int row = 0;   // the parameter chosen; kNameRow for the slot's name
    int half = 0;  // 0 modulator, 1 carrier
    uint8_t opened[17][16] = {};  // every slot as it was when the editor opened
    std::string openedNames[17], openedOrigins[17];
    std::vector<SlotEdit> done, undone;
    std::string typed;  // digits typed for the chosen parameter
    int testKey = 60;   // C4
    int velocity = 100;
    int tenths = 10;    // seconds of the test note, in tenths
    bool holding = false;
    int heldKey = 0;
    int heldVelocity = 0;
    bool cardChecked = false, cardPresent = false;
    std::string message;
};

// The record and its name into the edited slot, kept to undo; the song is
// unsaved from then on unless that is the song as saved; a held test note
// sounds it at once, and the voices that play the slot take its name.
// origin: the built-in instrument a renamed sound was edited from (one from
// a file has none: its own name gives its program).
void EditorSetSlot(Program& p, InstrumentEditorState& e, const uint8_t* record, const std::string& name,
                   const std::string& origin = "");
// The information line names a voice's slot as it is now.
void NameVoices(Program& p, int slot);
// The card for the test note: looked for once; its absence said once.
bool EditorCardReady(Program& p, InstrumentEditorState& e);
// Sounds a record on the test note, for its length, and releases it.
void EditorPlayRecord(Program& p, InstrumentEditorState& e, const uint8_t* record);
// The test note held (Space) and released.
void EditorHoldOn(Program& p, InstrumentEditorState& e);
void EditorHoldOff(Program& p, InstrumentEditorState& e);
// A held note sounds every change at once.
void EditorSoundChange(Program& p, InstrumentEditorState& e);
