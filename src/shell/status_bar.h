#pragma once

struct Program;

// Runs the status-bar control of a row-25 column. Returns false when the
// column has no control (the caller then goes to StaffAction).
bool StatusControl(Program& p, int column);
// The column a left click at virtual x on row 25 works its control at, or 0
// when the click is on no control.
int StatusControlColumn(int x);
