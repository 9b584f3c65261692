// The song file (.SVT): a DOS text of CR LF lines, one value or one measure
// text a line, in a fixed order. Bytes in, a Song out and back; nothing here
// touches a file, the screen or the program.
#pragma once

#include <string>

#include "song.h"

// The largest song file is about 110 KB; anything past this is not song data.
constexpr long kSvtMostBytes = 1 << 20;

// What a song file holds: the song, and where the editor stood in it.
struct SvtFile {
    Song song;
    int LastPage = 1;  // the furthest page written, 1-20
    int CurrentOctave = 4;
};

enum class SvtError {
    None,
    NotASong,     // a value the song cannot hold, or an empty first or second value
    EndsEarly,    // the text ends before the song does
    NumberTooLarge,  // a number past 16 bits
};

// Reads a song file's text over file. What the file holds replaces what
// file held, the voices and measures it does not hold become empty; the
// sounds, and the velocities of voices past VoicesUsed, stay as they were.
// SignatureText, MeasureLength and VoiceInstrumentName are left for the
// editor to derive. The text ends at a DOS end-of-file mark (1Ah). On an
// error file is part read: read into a copy to keep a song.
SvtError ReadSvt(const std::string& text, SvtFile& file);

// The song file's text: LastPage limited to 20, a measure never written as
// blanks.
std::string SvtBytes(const Song& song, int lastPage, int currentOctave);
