// Undo and redo of changes to the song. After every pass of the main loop the
// song is compared with a copy of it as the last step left it; whatever
// differs becomes one step, so each operation is taken back whole, whichever
// part of the program made it. A step keeps only the measures and values it
// changed. The copy as last loaded or saved tells whether the song is saved.
#pragma once

#include "score/undo_history.h"

struct Program;

// A new history from the song as it is, less the empty measures at its end;
// it counts as saved when SongSaved is set (a loaded, created or cleared
// song), otherwise nothing is.
void StartHistory(Program& p);
// The song has just been written to its file.
void MarkSongSaved(Program& p);
// SongSaved set exactly when the song equals the one last loaded or saved,
// at once, for a screen that changes the song outside the main loop.
void SetSongSaved(Program& p);
// The song differs from the copy of it the last step left: an operation
// under way (a dialog, an editor of its own) has changed it.
bool SongChangedSinceStep(const Program& p);
// At the end of a pass: a change to the song since the last step becomes a
// step (dropping the steps that could be redone), and SongSaved is set
// exactly when the song equals the one last loaded or saved.
void RecordStep(Program& p);
// Ctrl+Z and Ctrl+Y: take back the last step, or do again the last one taken
// back; the page that holds the change is shown and the cursor goes where it
// was before the step. Nothing to undo or redo: a beep.
void Undo(Program& p);
void Redo(Program& p);
