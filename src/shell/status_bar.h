#pragma once

struct Program;

// Runs the status-bar control of a row-25 column. Returns false when the
// column has no control (the caller then goes to StaffAction).
bool StatusControl(Program& p, int column);
