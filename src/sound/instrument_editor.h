// The instrument editor: one cache slot's two operators and channel values
// on a screen of their own, changed in place and heard through a test note.
#pragma once

#include "sound/editor_slot.h"

struct Program;

// F2 on the main screen: the editor on the slot; Esc returns with the screen
// as it was.
void InstrumentEditor(Program& p, int slot);

// Enter on the name row: the slot's name in a field of 8 characters; a new
// name names the voices that play the slot too.
void EditorRename(Program& p, InstrumentEditorState& e);
// The editor's screen.
void EditorDraw(Program& p, const InstrumentEditorState& e);
