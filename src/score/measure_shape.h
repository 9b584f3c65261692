// The song's shape: measures inserted and deleted in every voice at once, and
// the song's end, which is where its music ends.
#pragma once

struct Program;
struct Song;

// A measure of a voice without notes: its text empty or all blanks.
bool EmptyMeasure(const Song& s, int voice, int measure);
// Measures at the end that are empty in every voice of the song are not part
// of it: MeasureCount comes down to the last measure holding notes.
void TrimEmptyEnd(Song& s);
// The page of the song's last measure (1 for a song without measures).
int LastMusicPage(const Song& s);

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
