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
    // With a loop: the image offset where its music begins, the tick it
    // begins on, and the ticks of one pass of it (the longest voice's).
    int32_t loopOffset = 0;
    int64_t loopTick = 0;
    int64_t loopTicks = 0;
};
// What an image holds of the song: the measures of `measures` in turn, then
// those of `loop`, which the driver goes back to from the image's end, pass
// after pass. The voices marked silent keep their time and sound nothing:
// their notes go in at velocity 0, as rests do.
struct ImageMusic {
    std::vector<int> measures;
    std::vector<int> loop;
    bool silent[kVoices + 1] = {};
};
// The song into CmfImage, with the Converting box. A short measure is named in
// its box, and when the box closes the cursor is on that measure of that
// voice (GoToMeasure); otherwise the cursor goes to row 7, column 7. Returns
// why the song was refused, or Ok (also when it has no measures).
CmfBuildStatus ConvertSong(Program& p);
// Writes the image of the song into image (its whole size is the buffer, all
// of it rewritten), its music from place `from` (0-based) of the playing
// order on, or the music given. A refused song leaves the image all zero.
CmfBuildResult BuildCmfImage(const Song& song, std::vector<uint8_t>& image, int from = 0);
CmfBuildResult BuildCmfImage(const Song& song, std::vector<uint8_t>& image, const ImageMusic& music);
// Ticks of a note or rest of the given sixteenths at a duration scale.
int NoteTicks(int sixteenths, int durationScale);

// The measures in playing order: the sequence when there is one, else
// measures 1 to MeasureCount.
std::vector<int> PlayingOrder(const Song& song);
// The playing order from place `from` (0-based) on.
std::vector<int> PlayingOrderFrom(const Song& song, int from);
// A voice's 3-character codes for its measures in playing order, from place
// `from` (0-based) of that order on; or for the measures given, in turn.
std::string VoiceStream(const Song& song, int voice, int from = 0);
std::string VoiceStream(const Song& song, int voice, const std::vector<int>& measures);
// Each measure of the playing order from place `from` on (or of the measures
// given), with the tick at which it starts in music that begins there.
std::vector<MeasureStart> MeasureStarts(const Song& song, int from = 0);
std::vector<MeasureStart> MeasureStarts(const Song& song, const std::vector<int>& measures);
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
