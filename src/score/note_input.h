// Note input mode: the music typed by letter name. Each note goes to the
// insertion point, the place in the current voice where its next note goes,
// which then moves on by itself: through the measure in proportion to the
// time, to the next measure when one is full, over the pages. The length is
// the status bar's; the octave is the one nearest the note before.
#pragma once

#include <string>

struct Program;

// N: the mode starts at the current voice and the measure under the cursor
// (or the current measure), the insertion point shown; N again or Esc ends it.
void StartNoteInput(Program& p);
void EndNoteInput(Program& p);

// A-G (either case): a note of the letter, with the key signature and the
// status bar's length, dot and requests, in the octave nearest the voice's
// note before it (a tritone goes up); the voice's first in CurrentOctave. A
// note longer than its measure has left goes on, tied, at the start of the
// next. Past measure 60, or before notes already in the next measure, a beep
// and nothing written.
void TypeNote(Program& p, char letter);
// 0: a rest of the status bar's length.
void TypeRest(Program& p);
// Up / Down (1 / -1), Alt+Up / Alt+Down (12 / -12): the note before the
// insertion point (with the notes of the same pitch tied into it) moved and
// spelled as the transpose keys spell. A rest, no note, or a note that would
// leave octaves 1-7: a beep.
void MoveTypedNote(Program& p, int semitones);
// +: the note before the insertion point tied to the next one, or untied.
void TieTypedNote(Program& p);
// Backspace: the note before the insertion point (with the notes of the same
// pitch tied into it) removed; the insertion point goes back to where it began.
void TypeBackspace(Program& p);

// The page turned to the insertion point and the cursor on it, after anything
// done in the mode; another voice (chosen meanwhile) finds its own.
void ShowInsertionPoint(Program& p);
// The insertion point in the measure under the cursor (after an undo, which
// puts the cursor back where the step began).
void InsertionPointAtCursor(Program& p);

// "Note input: voice V" while the mode lasts, else "".
std::string NoteInputText(const Program& p);
