#pragma once

struct Program;

// Each sets p.MenuChoice and p.MenuEscaped.
void FileMenu(Program& p);
void OptionsMenu(Program& p);
void PlayMenu(Program& p);
void HelpMenu(Program& p);
// The menu of a bar entry (BarEntry of main_loop.h).
void ShowMenu(Program& p, int entry);

// Runs the chosen item of an entry's menu, with its pre-steps, and puts the
// cursor where the item leaves it. Run-time errors of the operation go to
// ErrorTrap; ProgramExit passes. Returns false when the choice is no item
// of that menu.
bool RunMenuItem(Program& p, int entry, int choice);
