// Spelling: how a sounding pitch is written as a stored note code for a key
// signature, the letter a stored note stands on, and a score's written note
// as a stored one.
#pragma once

#include <string>

// How a note of a given sounding key is written: the modifier without a tie
// (' ', '#', 'b' or '%'), the octave digit and the semitone the note code
// stores. The octave is that of the sounding key, so it lies outside 1-7 for
// keys outside 24-107; the caller decides what to do with those.
struct SpelledNote {
    char modifier = ' ';
    int octave = 0;
    int semitone = 0;  // 0-11
};

// keySharp and keyFlat are the key signature's flags per letter C, D, E, F,
// G, A, B. A note the key signature gives is written plain; a natural note of
// a letter the key signature alters is written with '%'; any other note takes
// the accidental of the key's side: 'b' when the key has more flats than
// sharps, '#' otherwise (also in C).
SpelledNote SpellMidiKey(int midiKey, const bool (&keySharp)[7], const bool (&keyFlat)[7]);

// The letter a stored note is written on, as the staff draws it: a sharp
// (the note's own or the key signature's on the letter below) puts it on the
// letter a semitone below, a flat on the letter above, flatFirst trying the
// flat first (the staff's bottom band does); otherwise its natural letter.
// octave is the letter's, alter the semitones it is raised (-1, 0 or 1).
// letter -1: nothing puts it on a letter (a black key written plain where
// the key signature gives neither neighbour).
struct WrittenPitch {
    int letter = -1;
    int alter = 0;
    int octave = 0;
};
WrittenPitch WrittenPitchOf(int octave, int semitone, char modifier, const bool (&keySharp)[7],
                            const bool (&keyFlat)[7], bool flatFirst = false);

// A note a score writes on a letter with an alteration, as a stored note
// the staff draws there: plain where the key signature gives it, with its
// accidental where it does not or where the score shows one (a courtesy
// sign). False when no modifier puts it there (double sharps and flats).
bool SpellWritten(int midiKey, int letter, int alter, bool shown, const bool (&keySharp)[7],
                  const bool (&keyFlat)[7], SpelledNote& out);

// The modifier of a spelled note that is tied to the next one ('T', 'Z', 'Y', 'X').
char TiedModifier(char modifier);
// Back from a tied modifier to the plain one (' ', '#', 'b', '%'); any other is kept.
char UntiedModifier(char modifier);
bool IsTiedModifier(char modifier);
// The 4-character note code of a spelled note of a duration class 1-8.
std::string SpelledCode(const SpelledNote& note, int durationClass, bool tied);
