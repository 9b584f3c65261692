#pragma once

struct Program;
struct Song;

void SetTempo(Program& p);
void SetSequence(Program& p);

// The sequence after measures were inserted or deleted in every voice: each
// From-To range still names the same music. Ranges after the change move, a
// range around it grows or shrinks, and a range wholly deleted goes (the
// others close up; with none left the song plays from measure 1 to its end).
void SequenceAfterInsert(Song& s, int first, int count);
void SequenceAfterDelete(Song& s, int first, int last);
