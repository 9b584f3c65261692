// The trap of failed disk operations, the DOS shell and the way out.
#pragma once

#include <string>

struct Program;

// Shows the message of a run-time error (and the line naming its file),
// then continues with SaveSongFile.
void ErrorTrap(Program& p, int errorNumber, std::string about = "");
void DosShell(Program& p);
// Throws ProgramExit when the program ends; returns when the user stays.
void ExitProgram(Program& p);
