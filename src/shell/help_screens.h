#pragma once

struct Program;

void FileHelpScreen(Program& p);
void OptionsHelpScreen(Program& p);
void PlayHelpScreen(Program& p);
// F1 on the main screen: its keys and mouse actions, and the command line;
// F1 there goes on to the note input page.
void KeysHelpScreen(Program& p);
// Note input mode's keys with a worked example.
void NoteInputHelpScreen(Program& p);
