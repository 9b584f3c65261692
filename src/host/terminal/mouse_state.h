// The mouse driver's answers kept from the terminal's mouse reports: buttons
// held now, presses counted per button since the last question, and the cell
// of each button's last press.
#pragma once

#include "host/host.h"
#include "host/terminal/terminal_input.h"

namespace host::terminal {

struct MouseTracker {
    int held = 0;             // bit 0 left, bit 1 right, bit 2 middle
    int pressedNow = 0;       // buttons pressed since the current read began
    int releaseLater = 0;     // their releases, applied when the next read begins
    int presses[3] = {0, 0, 0};
    int pressRow[3] = {1, 1, 1};
    int pressColumn[3] = {1, 1, 1};
    int row = 0;  // the pointer's cell; 0 while it is off the grid or not known
    int column = 0;
    MotionReply motion;  // reports and wheel notches since the last question
};

// A new read of the terminal's input begins. A release that came in the same
// read as its press takes effect only now, so a quick click is seen held at
// least once by the program.
void BeginMouseRead(MouseTracker& m);

// One mouse report. The grid is 80 x 25 cells from the terminal's top left;
// presses outside it are not the program's.
void ApplyMouse(MouseTracker& m, const MouseEvent& e);

// Answer to "read motion counters": the counters start again from 0.
MotionReply MotionCounters(MouseTracker& m);

// Answer to "button press information" for button 0 (left), 1 (right) or 2
// (middle): the press count starts again from 0.
MouseReply ButtonReply(MouseTracker& m, int button);

}  // namespace host::terminal
