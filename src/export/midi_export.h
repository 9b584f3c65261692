// Standard MIDI Files (format 1) of the song and of a CMF image.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/cmf_events.h"

struct Program;

// Every length of the editor is a whole number of sixteenths: 12 ticks each.
constexpr int kMidiTicksPerQuarter = 48;

// The song as the conversion plays it: a first track with the tempo and the
// time and key signatures, then one track per voice in use (named after its instrument, channel N),
// ties joined, rests as time, the sequence expanded.
std::vector<uint8_t> SongMidiFile(const Program& p);

// The music of a CMF image at kMidiTicksPerQuarter, the file's ticks per
// quarter note scaled: a tempo track, then one track per channel that has
// events. The percussion of rhythm mode (channels 11-15) becomes General MIDI
// drums on channel 10.
std::vector<uint8_t> CmfMidiFile(const CmfMusic& music);
