#pragma once

struct Program;

void FileHelpScreen(Program& p);
void OptionsHelpScreen(Program& p);
void PlayHelpScreen(Program& p);
