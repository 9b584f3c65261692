// The boxes any room shows when a file fails, and the yes-or-no question.
#pragma once

#include <string>

struct Program;

// The error box with the message of a run-time error (a failed save or
// load), until a key; the screen below it is put back. about, when given,
// names the file below the message.
void RunTimeErrorBox(Program& p, int errorNumber, const std::string& about = "");
// The same box for dialogs that get an error number back; returns.
void DosErrorBox(Program& p, int errorNumber);
// The same box for a file the program cannot read: "FILE LOAD ERROR ! !" and
// the reason below it (37 characters at most).
void LoadErrorBox(Program& p, const std::string& reason);
// A question in the frame, place and colours of the not-saved question,
// answered with y or n: "Y" or "N".
char YesNoQuestion(Program& p, const std::string& question);
