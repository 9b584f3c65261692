#pragma once

struct Program;

// Never returns; the program ends through ExitProgram (ProgramExit).
void MainLoop(Program& p);
// One pass of the loop.
void MainLoopPass(Program& p);

// The menu-bar entries, in the order of the ring the arrow keys follow.
enum BarEntry { FileEntry = 0, OptionsEntry, PlayEntry, HelpEntry };

// Highlights an entry: CursorRow 1, CursorColumn and MenuWidth from the entry.
void HighlightTitle(Program& p, int entry);
// Returns the highlighted entry to its normal colours, then pauses 0.25 s.
void ReleaseTitle(Program& p, int entry);
// The entry whose mouse range on row 1 holds virtual x, or -1.
int BarEntryAt(int x);
// The menu bar from the keyboard, from the entry highlighted: arrows move,
// Enter opens, a title's letter jumps, Esc leaves.
void MenuBarMode(Program& p, int entry);
