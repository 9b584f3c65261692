// Conversion of the song into a CMF 1.1 image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "program.h"

std::string StripMeasure(const std::string& measureText);
struct ParsedNote {
    bool rest = false;
    bool tie = false;
    int key = 0;
    int length = 0;  // sixteenths
};
ParsedNote ParseNoteCode(const std::string& code);

// The conversion without the screen, for the editor and for tools that
// convert songs on their own.
enum class CmfBuildStatus { Ok, IncompleteMeasure, TooLarge };
struct CmfBuildResult {
    CmfBuildStatus status = CmfBuildStatus::Ok;
    int voice = 0;       // first incomplete measure, voice by voice
    int measure = 0;
    int32_t length = 0;  // bytes from offset 0 through the end-of-track event
};
// The song into CmfImage, with the Converting box. A short measure is named in
// its box, and when the box closes the cursor is on that measure of that
// voice (GoToMeasure); otherwise the cursor goes to row 7, column 7. Returns
// why the song was refused, or Ok (also when it has no measures).
CmfBuildStatus ConvertSong(Program& p);
// Writes the image of the song into image (its whole size is the buffer, all
// of it rewritten), its music from place `from` (0-based) of the playing
// order on. A refused song leaves the image all zero.
CmfBuildResult BuildCmfImage(const Song& song, std::vector<uint8_t>& image, int from = 0);
// Ticks of a note or rest of the given sixteenths at a duration scale.
int NoteTicks(int sixteenths, int durationScale);

// The measures in playing order: the sequence when there is one, else
// measures 1 to MeasureCount.
std::vector<int> PlayingOrder(const Song& song);
// A voice's 3-character codes for its measures in playing order, from place
// `from` (0-based) of that order on.
std::string VoiceStream(const Song& song, int voice, int from = 0);
// Each measure of the playing order from place `from` on, with the tick at
// which it starts in music that begins there.
std::vector<MeasureStart> MeasureStarts(const Song& song, int from = 0);
// The song as a conversion would make it now: the image's bytes, or for a
// song that cannot be converted a short mark of why (never an image's).
std::vector<uint8_t> SongConversion(const Song& song);
// The image no longer holds what the song would give.
bool SongChangedSinceImage(const Program& p);
// The note at a stream position (0-based, a code's first character) as the
// conversion plays it: a tied note takes up to two following codes of its key.
struct JoinedNote {
    bool rest = false;
    int key = 0;
    int sixteenths = 0;
    int codes = 1;  // codes it took
};
JoinedNote JoinNote(const std::string& stream, size_t pos);
