// Moving the notes of a block of measures by semitones, spelled for the key
// signature.
#pragma once

#include <string>

#include "score/spelling.h"

struct Program;

// Ctrl+Up / Ctrl+Down (1 / -1) and Alt+Up / Alt+Down (12 / -12): the notes of
// the selection, or of the current voice's measure under the cursor, moved by
// semitones and spelled for the key signature; rests, durations and ties stay.
// When any note would leave octaves 1-7 nothing changes: a beep and a message.
void TransposeBlock(Program& p, int semitones);
