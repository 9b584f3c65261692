#pragma once

struct Program;

// Runs the status-bar control of a row-25 column. Returns false when the
// column has no control (the caller then goes to StaffAction).
bool StatusControl(Program& p, int column);
// Keys for the bar's values, shown at once, without a button's flash. A
// digit 3-7 chooses the note length (3 sixteenth, 4 eighth, 5 quarter, 6
// half, 7 whole) without the dot; '.' switches the dot as its button does;
// Alt+1 ... Alt+9 choose the voice, going up refused with a beep where Voice
// Up would refuse a step.
void ChooseNoteLength(Program& p, int digit);
void SwitchDot(Program& p);
void ChooseVoice(Program& p, int voice);
// The column a left click at virtual x on row 25 works its control at, or 0
// when the click is on no control.
int StatusControlColumn(int x);
