// The song's shape: measures inserted and deleted in every voice at once.
#pragma once

struct Program;

// Ins: one empty measure before the cursor's measure in every voice, or with
// a selection as many as it spans, before its first; the later measures and
// the sequence's ranges move on. A song that would pass 60 measures is
// refused with a beep and a message; a cursor on no measure of the song
// beeps.
void InsertMeasures(Program& p);
// Del: the cursor's measure, or the selection's measures, gone from every
// voice; the later measures and the sequence's ranges move back. A cursor on
// no measure of the song beeps.
void DeleteMeasures(Program& p);
