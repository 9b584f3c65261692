// The music of a CMF image read as the music driver plays it: the channel
// messages with their ticks, and where the music ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CmfEvent {
    uint64_t tick = 0;
    uint8_t status = 0;  // 80h-EFh: kind and channel
    uint8_t a = 0, b = 0;
};

struct CmfMusic {
    int ticksPerQuarter = 48;
    int ticksPerSecond = 96;  // a header word of 0 plays at the CMF default
    std::vector<CmfEvent> events;
    uint64_t endTick = 0;  // the end of track, or the last event when there is none
};

// image holds length bytes; the music block starts at the header's offset.
CmfMusic ReadCmfMusic(const uint8_t* image, size_t length);
// How long the music plays, in seconds.
double CmfMusicSeconds(const CmfMusic& music);
