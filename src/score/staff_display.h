// The picture of the song on rows 2-23: grand staff, key signature, notes of
// the page in voice colours, and the information line.
#pragma once

#include <string>

struct Program;

// Character (what = 0) or attribute (what = 1) of a cell as on screen now.
int ReadCell(const Program& p, int row, int column, int what);
void DrawStaff(Program& p);
void RedrawPage(Program& p);
void ShowInfoLine(Program& p);
void UpdateVoiceColour(Program& p);

enum OctaveBand { BandUpper = 0, BandMiddle, BandLower, BandBottom };
// Row of a stored pitch, or 0 when the note is not drawn.
int RowFromPitch(const Program& p, int band, int semitone, char modifier);
// Draw one stored 4-character note code with its head in the given column.
void DrawStoredNote(Program& p, const std::string& code, int column);
