/*
 * Decodes a music block one delta time and one event at a time, with a cursor held by the caller
 * that carries the position and the running status from call to call. A delta must be read before
 * each event, since both come off the same cursor. The whole-file reader drives that loop from the
 * header's music offset, sums the deltas into absolute ticks and keeps just the channel messages.
 * Running out of bytes comes back as false or as the End step.
 */
#include "formats/cmf_events.h"

#include <algorithm>

#include "formats/cmf_file.h"

namespace {

bool ReadByte(const uint8_t* music, size_t length, CmfCursor& at, uint8_t& b) {
    if (at.pos >= length) return false;
    b = music[at.pos++];
    return true;
}

// The position never passes length, so the subtraction cannot wrap; comparing this way also avoids
// overflow in pos + n when a file gives a huge count.
bool Skip(size_t length, CmfCursor& at, uint64_t n) {
    if (n > length - at.pos) return false;
    at.pos += size_t(n);
    return true;
}

// A sysex or meta event's length and its bytes.
bool SkipCounted(const uint8_t* music, size_t length, CmfCursor& at) {
    uint64_t n;
    return ReadCmfDelta(music, length, at, n) && Skip(length, at, n);
}

}  // namespace

bool ReadCmfDelta(const uint8_t* music, size_t length, CmfCursor& at, uint64_t& ticks) {
    ticks = 0;
    for (uint8_t b;;) {
        if (!ReadByte(music, length, at, b)) return false;
        // Seven bits are added per byte, high bits first: 81h 48h gives 1 * 128 + 72 = 200.
        // Capping on every round keeps the next shift within 64 bits, however many continuation
        // bytes follow.
        ticks = std::min<uint64_t>((ticks << 7) | (b & 0x7F), 0xFFFFFFFFu);
        if (!(b & 0x80)) return true;
    }
}

CmfStep ReadCmfEvent(const uint8_t* music, size_t length, CmfCursor& at, CmfMessage& message) {
    constexpr CmfStep kPassedOver = CmfStep::PassedOver, kEnd = CmfStep::End;
    uint8_t b;
    if (!ReadByte(music, length, at, b)) return kEnd;
    // A first of -1 means the first data byte is still to be read; under running status the byte
    // just taken is already that data.
    int status = b, first = -1;
    if (b < 0x80) {
        if (!at.running) return kPassedOver;  // a stray data byte
        status = at.running;
        first = b;
    } else if (b < 0xF0) {
        // Only channel messages set the running status, and system messages leave it alone. After
        // 90h 3Ch 40h, an event of 3Eh 40h is therefore another 90h message.
        at.running = b;
    } else {
        switch (b) {
            case 0xF0:
            case 0xF7: return SkipCounted(music, length, at) ? kPassedOver : kEnd;  // sysex
            case 0xFF: {
                uint8_t type;
                if (!ReadByte(music, length, at, type) || type == 0x2F) return kEnd;
                return SkipCounted(music, length, at) ? kPassedOver : kEnd;
            }
            case 0xF2: return Skip(length, at, 2) ? kPassedOver : kEnd;
            case 0xF1:
            case 0xF3: return Skip(length, at, 1) ? kPassedOver : kEnd;
            default: return kPassedOver;  // one-byte system messages
        }
    }
    uint8_t x;
    if (first < 0) {
        if (!ReadByte(music, length, at, x)) return kEnd;
        first = x;
    }
    int second = 0;
    const int kind = status & 0xF0;
    if (kind != 0xC0 && kind != 0xD0) {
        if (!ReadByte(music, length, at, x)) return kEnd;
        second = x;
    }
    message = {uint8_t(status), uint8_t(first & 0x7F), uint8_t(second & 0x7F)};
    return CmfStep::Message;
}

CmfMusic ReadCmfMusic(const uint8_t* image, size_t length) {
    const CmfHeader header = ReadCmfHeader(image, length);
    CmfMusic music;
    music.ticksPerQuarter = header.ticksPerQuarter;
    music.ticksPerSecond = header.ticksPerSecond ? header.ticksPerSecond : kCmfDefaultTicksPerSecond;
    // Capping the offset at the image's length keeps the subtraction below from wrapping; an
    // offset past the end gives an empty block.
    const size_t offset = std::min<size_t>(header.musicOffset, length);
    const uint8_t* block = image + offset;
    const size_t blockLength = length - offset;
    CmfCursor at;
    uint64_t tick = 0, delta = 0;
    CmfStep step = CmfStep::PassedOver;
    while (step != CmfStep::End && ReadCmfDelta(block, blockLength, at, delta)) {
        // The delta counts even if the event is passed over or ends the track, so later events
        // keep their time and endTick includes the last wait.
        tick += delta;
        CmfEvent e{tick, {}};
        step = ReadCmfEvent(block, blockLength, at, e.message);
        if (step == CmfStep::Message) music.events.push_back(e);
    }
    music.endTick = tick;
    return music;
}

// ReadCmfMusic replaces a rate of 0, so its result can be divided here: 480 ticks at 96 a second
// last 5.0 seconds.
double CmfMusicSeconds(const CmfMusic& music) { return double(music.endTick) / music.ticksPerSecond; }
