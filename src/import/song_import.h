// Music brought in made into a song the model holds: times to the nearest
// sixteenth, parts split into voices of one note at a time, at most nine
// voices and sixty measures, lengths of the model's values tied, notes
// spelled for the key signature and laid out across each measure.
#pragma once

#include <string>
#include <vector>

#include "import/music_events.h"

#include "song.h"

// Writes the music into an emptied song: signature, tempo, key, voices,
// measures, instruments and velocities (the instrument cache is kept: voices
// take its instruments). Returns the report: what was made, then every
// change made to fit the model, one line each.
std::vector<std::string> MakeSong(Song& song, const MusicEvents& music);

// General MIDI program 1-128 to an instrument slot 1-16 of the cache: the
// resident instrument of that program, else the nearest of its family, else
// PIANOJ. match: 0 the program's own, 1 of its family, 2 PIANOJ.
int InstrumentForProgram(const Song& song, int program, int& match);
