// The instrument editor: one cache slot's two operators and channel values
// on a screen of their own, changed in place and heard through a test note.
#pragma once

#include "sound/editor_slot.h"

struct Program;

// F2 on the main screen: the editor on the slot; Esc returns with the screen
// as it was.
void InstrumentEditor(Program& p, int slot);

// The editor's screen.
void EditorDraw(Program& p, const InstrumentEditorState& e);
