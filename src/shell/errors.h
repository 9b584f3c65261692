// The trap of failed disk operations, the DOS shell and the way out.
#pragma once

struct Program;

// Shows the message of a run-time error, then continues with SaveSongFile.
void ErrorTrap(Program& p, int errorNumber);
void DosShell(Program& p);
// Throws ProgramExit when the program ends; returns when the user stays.
void ExitProgram(Program& p);
