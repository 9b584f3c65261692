#pragma once

struct Program;

// Everything from the start of the program to the first pass of the main loop.
void Startup(Program& p);
// Menu bar and status bar as drawn at start-up.
void DrawMenuBar(Program& p);
void DrawStatusBar(Program& p);
