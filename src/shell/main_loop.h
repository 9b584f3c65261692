#pragma once

struct Program;

// Never returns; the program ends through ExitProgram (ProgramExit).
void MainLoop(Program& p);
// One pass of the loop.
void MainLoopPass(Program& p);
