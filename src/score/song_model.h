// Computations over the song model: note codes, durations, pitches, and the
// measure and slot under a screen column.
#pragma once

#include <string>
#include <vector>

#include "song.h"  // NoteDuration

struct Program;

// index = 12 x (class - 1) + semitone + 1
int NoteIndexOf(int durationClass, int semitone);
// 16->1, 12->2, 8->3, 6->4, 4->5, 3->6, 2->7, 1->8; 0 for any other length
int DurationClassOf(int noteLength);
// 12 x (octave + 1) + (index - 1) mod 12
int NoteMidiKey(int octave, int index);
// Classes 2, 4 and 6 (dotted half, quarter, eighth) carry a dot.
bool IsDottedClass(int durationClass);
// NoteIndex of a 4-character code; 0 when its last two characters are not digits.
int CodeIndex(const std::string& code);
// The 4-character slot 1-23 of a measure text.
std::string SlotCode(const std::string& text, int slot);
// Semitone of a letter's natural note (Letter: C 0, D 2, ... B 11).
int NaturalSemitone(int letter);

// A time of the given sixteenths in the editor's note values, longest first.
std::vector<int> NoteValues(int sixteenths);
// The slot a note starting this many sixteenths into a measure stands in when
// a measure is laid out in proportion: slots 2-22, so that slot 1 leaves room
// for an accidental before the first note and slot 23 for a dot or a tie
// after the last.
int ProportionalSlot(int sixteenthsBefore, int measureLength);

struct SlotPosition {
    int measure = 0;  // 0: the column has no slot
    int slot = 0;     // 1-23, or 24 for columns 54 and 79 (which do not exist)
};
SlotPosition ColumnSlot(int page, int column);
// The column of a measure's slot 1-23 on the measure's own page.
int SlotColumn(int measure, int slot);
// The page that shows a measure.
int PageOfMeasure(int measure);

// A measure of a voice without notes: its text empty or all blanks.
bool EmptyMeasure(const Song& s, int voice, int measure);
// Measures at the end that are empty in every voice of the song are not part
// of it: MeasureCount comes down to the last measure holding notes.
void TrimEmptyEnd(Song& s);
// The page of the song's last measure (1 for a song without measures).
int LastMusicPage(const Song& s);

// Starting a measure: a fill of 0 makes its text 92 blanks.
void StartMeasure(Program& p, int voice, int measure);
// The 92-character text of a measure as the song file stores it.
std::string MeasureText(const Program& p, int voice, int measure);

// SignatureText and MeasureLength from an index 1-4.
void SetSignature(Song& song, int index);
// The status-bar text of a note length ("1/4", "1/8.", ...).
std::string NoteLengthTextOf(int noteLength);
// Voice colour attribute of a voice 1-9.
int VoiceColourOf(int voice);
// The colour of a muted voice's notes: white on the staff's light grey,
// fainter than every voice's own.
constexpr int kMutedVoiceColour = 127;
// A voice is heard unless it is muted (Alt+M, Alt+S).
bool VoiceHeard(const Program& p, int voice);
// The one voice heard while the other eight are muted, else 0.
int SoloVoice(const Program& p);
