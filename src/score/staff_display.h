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
// The '*' after the title on the information line while the song has changes
// not saved; drawn only when it differs from the screen.
void ShowUnsavedMark(Program& p);
void UpdateVoiceColour(Program& p);
// A page (1-20) drawn with its information line, its first measure current;
// it raises LastPage, the furthest page reached, to it.
void ShowPage(Program& p, int page);
// The page of a measure shown with a voice current, and the cursor on that
// measure at the slot after its last note (on the row it was on, if on the
// staff): where a measure the conversion found short is filled.
void GoToMeasure(Program& p, int voice, int measure);

enum OctaveBand { BandUpper = 0, BandMiddle, BandLower, BandBottom };
// Row of a stored pitch, or 0 when the note is not drawn.
int RowFromPitch(const Program& p, int band, int semitone, char modifier);
// Draw one stored 4-character note code with its head in the given column.
void DrawStoredNote(Program& p, const std::string& code, int column);

// Staff cells shared with note entry.
// The cell holds a space or character 196: free for a glyph.
bool BlankOrLine(const Program& p, int row, int column);
// The staff background of a cell: line, border and bar-line characters, 196 on
// a line row, a space elsewhere.
int StaffBackground(int row, int column);
// That background written back in attribute 112 (the song's final bar line
// where it stands).
void RestoreStaffCell(Program& p, int row, int column);
// The column of the page (30, 55 or 80) whose bar line closes the song's last
// measure, or 0 when that measure is on another page.
int SongEndColumn(const Program& p);
// Where the song ends, as the page shows it: the bar line after its last
// measure drawn double, and "Page# 4/6" on the information line (the page
// shown, and the page of the last measure). Only cells that differ change.
void ShowSongEnd(Program& p);
// The mark ('#' or 'b') of a key-signature letter (Letter) on its two rows in
// column 6, and those two cells restored.
void DrawKeyMark(Program& p, int letter, char mark);
void RestoreKeyMarks(Program& p, int letter);
// The cell shows a key-signature mark (column 6, a row of a letter the key
// signature alters).
bool KeyMarkCell(const Program& p, int row, int column);

// A note or rest glyph with its accidental, dot (dotted classes) and tie. The
// glyph stops at the first cell that holds neither a space nor character 196.
// The accidental gives way to a key-signature mark and to an earlier head.
struct NoteDrawing {
    int row = 0;
    int column = 0;
    int durationClass = 5;
    char accidental = ' ';  // '#', 'b', '%' or ' '
    bool rest = false;
    bool tie = false;
};
void DrawNote(Program& p, const NoteDrawing& n);
