/*
 * Walks a CMF image once from its music offset and collects the channel messages with their
 * absolute ticks. Reader is a cursor that refuses to pass the end, and running out of bytes simply
 * ends the music. ReadCmfMusic alternates a delta time with ReadEvent, and running carries the
 * last status from one event to the next.
 */
#include "export/cmf_music.h"

#include <algorithm>

namespace {

struct Reader {
    const uint8_t* data;
    size_t length;
    size_t pos = 0;

    bool Byte(uint8_t& b) {
        if (pos >= length) return false;
        b = data[pos++];
        return true;
    }
    bool Skip(uint64_t n) {
        // Written as a subtraction so that a huge n cannot overflow; it needs pos at or below
        // length.
        if (n > length - pos) return false;
        pos += size_t(n);
        return true;
    }
    // Held below 2^32 whatever the bytes say, as the driver holds it.
    bool Quantity(uint64_t& value) {
        value = 0;
        for (uint8_t b;;) {
            if (!Byte(b)) return false;
            // The bytes 81h 48h give 1 * 128 + 72 = 200.
            value = std::min<uint64_t>((value << 7) | (b & 0x7F), 0xFFFFFFFFu);
            if (!(b & 0x80)) return true;
        }
    }
};

int Word(const uint8_t* image, size_t length, size_t at) {
    return at + 1 < length ? image[at] | (image[at + 1] << 8) : 0;
}

// One event at the reader; false when the music ends there. The rules are
// the driver's: running status, a stray data byte passed over, sysex and
// meta events skipped by their lengths, end of track without a length.
bool ReadEvent(Reader& r, uint8_t& running, CmfMusic& music, uint64_t tick) {
    uint8_t b;
    if (!r.Byte(b)) return false;
    int status = b, first = -1;
    if (b < 0x80) {
        // With no status yet the byte is dropped, but its delta time still counts.
        if (!running) return true;
        status = running;
        first = b;
    } else if (b < 0xF0) {
        running = b;
    } else {
        uint64_t length;
        switch (b) {
            case 0xF0:
            case 0xF7: return r.Quantity(length) && r.Skip(length);
            case 0xFF: {
                uint8_t type;
                if (!r.Byte(type) || type == 0x2F) return false;
                return r.Quantity(length) && r.Skip(length);
            }
            case 0xF2: return r.Skip(2);
            case 0xF1:
            case 0xF3: return r.Skip(1);
            default: return true;
        }
    }
    uint8_t x;
    if (first < 0) {
        if (!r.Byte(x)) return false;
        first = x;
    }
    int second = 0;
    // Program change and channel pressure carry one data byte; their second stays 0.
    if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0) {
        if (!r.Byte(x)) return false;
        second = x;
    }
    music.events.push_back({tick, uint8_t(status), uint8_t(first & 0x7F), uint8_t(second & 0x7F)});
    return true;
}

}  // namespace

CmfMusic ReadCmfMusic(const uint8_t* image, size_t length) {
    CmfMusic music;
    music.ticksPerQuarter = Word(image, length, 10);
    int perSecond = Word(image, length, 12);
    // CmfMusicSeconds divides by this, so it must not be 0.
    music.ticksPerSecond = perSecond ? perSecond : 96;
    size_t offset = size_t(Word(image, length, 8));
    // An offset past the end is cut to the length, which gives no events.
    Reader r{image, length, std::min(offset, length)};
    uint8_t running = 0;
    uint64_t tick = 0, delta = 0;
    while (r.Quantity(delta)) {
        tick += delta;
        if (!ReadEvent(r, running, music, tick)) break;
    }
    music.endTick = tick;
    return music;
}

double CmfMusicSeconds(const CmfMusic& music) { return double(music.endTick) / music.ticksPerSecond; }
