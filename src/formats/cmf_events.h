// The music block of a CMF file: MIDI channel messages, each after a delta
// time, read by the rules of the card's music driver: running status, a
// stray data byte passed over, sysex and meta events skipped by their
// lengths, an end of track (FFh 2Fh) without a length. The decoder neither
// allocates nor reads outside the bytes it is given: the music driver calls
// it in the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a reading of a music block stands.
struct CmfCursor {
    size_t pos = 0;
    uint8_t running = 0;  // running status; 0 until the first channel message
};

struct CmfMessage {
    uint8_t status = 0;    // 80h-EFh: kind and channel
    uint8_t a = 0, b = 0;  // 7-bit data; b is 0 for a program change and channel pressure
};

enum class CmfStep { Message, PassedOver, End };

// A delta time in ticks, held below 2^32 whatever the bytes say; false at the
// end of the bytes.
bool ReadCmfDelta(const uint8_t* music, size_t length, CmfCursor& at, uint64_t& ticks);
// The event after a delta time: a channel message, an event passed over, or
// the end of the music (an end of track, or bytes that end inside an event).
CmfStep ReadCmfEvent(const uint8_t* music, size_t length, CmfCursor& at, CmfMessage& message);

// A whole CMF file's music as a list, for the exports and the import.
struct CmfEvent {
    uint64_t tick = 0;
    CmfMessage message;
};

struct CmfMusic {
    int ticksPerQuarter = 48;
    int ticksPerSecond = 96;  // a header word of 0 plays at the CMF default
    std::vector<CmfEvent> events;
    uint64_t endTick = 0;  // the end of track, or where the bytes end
};

// image holds length bytes; the music block starts at the header's offset.
CmfMusic ReadCmfMusic(const uint8_t* image, size_t length);
// How long the music plays, in seconds.
double CmfMusicSeconds(const CmfMusic& music);
