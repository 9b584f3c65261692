#include "sound/editor_slot.h"

#include <cstring>

#include "program.h"
#include "score/undo.h"
#include "screen/keyboard_mouse.h"
#include "sound/sound_driver.h"

void EditorHoldOff(Program& p, InstrumentEditorState& e) {
    if (!e.holding) return;
    FmNoteOff(p, 0, e.heldKey, e.heldVelocity);
    e.holding = false;
}

void EditorHoldOn(Program& p, InstrumentEditorState& e) {
    if (!EditorCardReady(p, e)) return;
    FmSetInstrumentTable(p);
    FmProgramChange(p, 0, e.slot - 1);
    FmNoteOn(p, 0, e.testKey, e.velocity);
    e.holding = true;
    e.heldKey = e.testKey;
    e.heldVelocity = e.velocity;
}

// A held note sounds every change at once: the driver takes the new table
// into the voice that sounds it; a new note or velocity strikes it again.
void EditorSoundChange(Program& p, InstrumentEditorState& e) {
    if (!e.holding) return;
    if (e.heldKey != e.testKey || e.heldVelocity != e.velocity) {
        EditorHoldOff(p, e);
        EditorHoldOn(p, e);
        return;
    }
    FmSetInstrumentTable(p);
}

void NameVoices(Program& p, int slot) {
    for (int v = 1; v <= kVoices; ++v)
        if (p.song.VoiceInstrument[v] == slot) p.song.VoiceInstrumentName[v] = p.song.InstrumentNames[slot];
}

void EditorSetSlot(Program& p, InstrumentEditorState& e, const uint8_t* record, const std::string& name,
                   const std::string& origin) {
    uint8_t* slot = p.song.InstrumentCache[e.slot];
    if (std::memcmp(slot, record, 16) == 0 && p.song.InstrumentNames[e.slot] == name &&
        p.song.InstrumentOrigins[e.slot] == origin)
        return;
    SlotEdit edit{e.slot, {}, {}, p.song.InstrumentNames[e.slot], name, p.song.InstrumentOrigins[e.slot], origin};
    std::memcpy(edit.before, slot, 16);
    std::memcpy(edit.after, record, 16);
    e.done.push_back(edit);
    e.undone.clear();
    std::memcpy(slot, record, 16);
    p.song.InstrumentNames[e.slot] = name;
    p.song.InstrumentOrigins[e.slot] = origin;
    NameVoices(p, e.slot);
    // Unsaved at once, so the recovery copy has the change while the editor is open.
    SetSongSaved(p);
    EditorSoundChange(p, e);
}

bool EditorCardReady(Program& p, InstrumentEditorState& e) {
    if (!e.cardChecked) {
        e.cardChecked = true;
        SetBasePort(p, 0x220);
        const bool card = DetectCard(p) >= 5;
        e.cardPresent = card && FindDriver(p) != 0;
        if (!card) e.message = "Can Not Find SOUND BLASTER CARD";
        else if (!e.cardPresent) e.message = "SBFMDRV driver not installed";
        if (e.cardPresent) {
            if (MusicStatus(p) != 0) StopMusic(p);
            FmInit(p);
        }
    }
    return e.cardPresent;
}

void EditorPlayRecord(Program& p, InstrumentEditorState& e, const uint8_t* record) {
    EditorHoldOff(p, e);
    if (!EditorCardReady(p, e)) return;
    // The card takes a copy of the table: the record stands in the slot for
    // that moment only.
    uint8_t kept[16];
    uint8_t* slot = p.song.InstrumentCache[e.slot];
    std::memcpy(kept, slot, 16);
    std::memmove(slot, record, 16);
    FmSetInstrumentTable(p);
    std::memcpy(slot, kept, 16);
    FmProgramChange(p, 0, e.slot - 1);
    FmNoteOn(p, 0, e.testKey, e.velocity);
    Pause(p, e.tenths / 10.0);
    // Released, not cut: its release is heard while the editor goes on.
    FmNoteOff(p, 0, e.testKey, e.velocity);
}
