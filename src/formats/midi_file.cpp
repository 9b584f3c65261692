/*
 * Turns the bytes of a Standard MIDI File into tracks of events and such tracks back into bytes,
 * and maps instrument names and key flags to MIDI numbers. Reading checks the header, then walks
 * the chunks and gives each MTrk body to a reader bounded by that chunk; the first damage ends it
 * with an error and no tracks. Events carry absolute ticks, while the file holds the steps between
 * them, so both directions convert. A meta event's bytes lie in its track's meta list, found by
 * the index in the event.
 */
#include "formats/midi_file.h"

#include <algorithm>

namespace {

// The caller checks that at + bytes lies inside b. Without the uint8_t cast a char of 80h or more
// could be negative and set the higher bits.
uint32_t BigEndian(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

// Program change (Cn) and channel pressure (Dn). Reading and writing both ask here, so they agree
// on each message's length.
bool OneDataByte(int status) { return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0; }

// A cursor over one chunk. pos stays at or below end, which the unsigned end - pos in ReadTrack
// relies on.
struct TrackReader {
    const std::string& b;
    size_t pos, end;

    bool Byte(int& v) {
        if (pos >= end) return false;
        v = uint8_t(b[pos++]);
        return true;
    }
    // Seven bits a byte, highest first, bit 7 set while more follow: 81h 48h is 1 * 128 + 72 =
    // 200.
    bool Quantity(uint64_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            int x;
            if (!Byte(x)) return false;
            v = (v << 7) | uint64_t(x & 0x7F);
            if (!(x & 0x80)) return true;
        }
        return false;  // longer than four bytes
    }
};

// One track chunk's events, up to its end of track or the chunk's end;
// false when it is damaged.
bool ReadTrack(TrackReader r, MidiTrack& track) {
    uint64_t tick = 0;
    // 0 until a channel message has given a status; a data byte before that is damage.
    int running = 0;
    while (r.pos < r.end) {
        uint64_t delta;
        if (!r.Quantity(delta)) return false;
        tick += delta;
        int status;
        if (!r.Byte(status)) return false;
        if (status == 0xFF) {
            int type;
            uint64_t length;
            // Comparing with what is left, not adding to pos first, keeps a huge length from
            // wrapping round.
            if (!r.Byte(type) || !r.Quantity(length) || length > r.end - r.pos) return false;
            const auto at = r.b.begin() + long(r.pos);
            r.pos += size_t(length);
            // The delta before the end of track is already in tick, so a silence after the last
            // event is kept in track.end.
            if (type == 0x2F) break;
            AddMidiMeta(track, tick, uint8_t(type), {at, at + long(length)});
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint64_t length;
            if (!r.Quantity(length) || length > r.end - r.pos) return false;
            // Its bytes are skipped but its delta stays in tick, so the events after it keep their
            // time.
            r.pos += size_t(length);
            continue;
        }
        if (status > 0xF0) return false;  // system messages have no place in a file
        int first;
        // Running status: after 90h 3Ch 40h, an event that starts with 3Ch is another 90h, and the
        // byte just read is its first data byte.
        if (status < 0x80) {
            if (!running) return false;
            first = status;
            status = running;
        } else {
            running = status;
            if (!r.Byte(first)) return false;
        }
        int second = 0;
        if (!OneDataByte(status) && !r.Byte(second)) return false;
        if (first > 0x7F || second > 0x7F) return false;
        track.events.push_back({tick, uint8_t(status), uint8_t(first), uint8_t(second), 0});
    }
    track.end = tick;
    return true;
}

MidiRead Refused(MidiError error, int number = 0) {
    MidiRead r;
    r.error = error;
    r.number = number;
    return r;
}

// Highest byte first: 480 in two bytes is 01h E0h. Bits above the given bytes are dropped.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

void PutQuantity(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t q[5];
    const int n = QuantityBytes(value, q);
    out.insert(out.end(), q, q + n);
}

std::vector<uint8_t> TrackBytes(const MidiTrack& track) {
    std::vector<uint8_t> out;
    uint64_t tick = 0;
    // The step is unsigned, so events must be in time order. The cap is the largest four-byte
    // quantity, the longest one Quantity accepts.
    auto at = [&](uint64_t when) {
        PutQuantity(out, uint32_t(std::min<uint64_t>(when - tick, 0x0FFFFFFF)));
        tick = when;
    };
    for (const MidiEvent& e : track.events) {
        at(e.tick);
        if (e.status == 0xFF) {
            const std::vector<uint8_t>& data = track.meta[e.meta];
            out.insert(out.end(), {0xFF, e.a});
            PutQuantity(out, uint32_t(data.size()));
            out.insert(out.end(), data.begin(), data.end());
        } else {
            out.insert(out.end(), {e.status, e.a});
            if (!OneDataByte(e.status)) out.push_back(e.b);
        }
    }
    // The larger of the two, so that an end set before the last event cannot make the step
    // negative.
    at(std::max(track.end, tick));
    out.insert(out.end(), {0xFF, 0x2F, 0x00});
    return out;
}

// The resident bank's instruments as General MIDI programs (1-128). A name
// not listed here is an imported instrument and plays as program 1.
struct GeneralMidiName {
    const char* name;
    int program;
};
constexpr GeneralMidiName kGeneralMidi[16] = {
    {"PIANOJ", 1},      // Acoustic Grand Piano
    {"ORGANJ", 20},     // Church Organ
    {"ELORGANJ", 17},   // Drawbar Organ
    {"BANJO", 106},     // Banjo
    {"CLARINET", 72},   // Clarinet
    {"TROMBONJ", 58},   // Trombone
    {"STELGTRJ", 26},   // Acoustic Guitar (steel)
    {"FLUTEJ", 74},     // Flute
    {"STRINGS1", 49},   // String Ensemble 1
    {"TRUMPETJ", 57},   // Trumpet
    {"GUITAR1", 25},    // Acoustic Guitar (nylon)
    {"SAXJ", 66},       // Alto Sax
    {"TUBA1", 59},      // Tuba
    {"BDRUM1", 117},    // Taiko Drum
    {"CYMBAL1", 120},   // Reverse Cymbal
    {"SYNSNR2", 119},   // Synth Drum
};

// The letters of the key signatures of n sharps, or of n flats, in the order
// they are written.
constexpr Letter kSharpOrder[7] = {LetterF, LetterC, LetterG, LetterD, LetterA, LetterE, LetterB};
// The sharps' order backwards.
constexpr Letter kFlatOrder[7] = {LetterB, LetterE, LetterA, LetterD, LetterG, LetterC, LetterF};

}  // namespace

MidiRead ReadMidiFile(const std::string& b) {
    // 14 bytes are the chunk's mark and length (8) and its three fields (6), so the reads below
    // stay inside b.
    if (b.size() < 14 || b.compare(0, 4, "MThd") != 0) return Refused(MidiError::NotMidi);
    const uint32_t headerLength = BigEndian(b, 4, 4);
    // A header longer than 6 is accepted; pos below starts after its full length.
    if (headerLength < 6 || headerLength > b.size() - 8) return Refused(MidiError::DamagedHeader);
    const int format = int(BigEndian(b, 8, 2)), tracks = int(BigEndian(b, 10, 2)),
              division = int(BigEndian(b, 12, 2));
    if (format == 2) return Refused(MidiError::Format2, format);
    if (format > 2) return Refused(MidiError::UnknownFormat, format);
    if (division & 0x8000) return Refused(MidiError::Smpte);
    if (division == 0) return Refused(MidiError::DamagedHeader);
    MidiRead read;
    read.file.format = format;
    read.file.ticksPerQuarter = division;
    size_t pos = 8 + headerLength;
    // t counts MTrk chunks alone. Each pass moves pos on by at least 8, so a file with too few
    // tracks runs into the size check and is refused.
    for (int t = 1; t <= tracks;) {
        if (b.size() - pos < 8) return Refused(MidiError::EndsBeforeTrack, t);
        const uint32_t length = BigEndian(b, pos + 4, 4);
        const bool isTrack = b.compare(pos, 4, "MTrk") == 0;
        pos += 8;
        if (length > b.size() - pos) return Refused(MidiError::EndsInsideTrack, t);
        if (isTrack) {
            if (!ReadTrack({b, pos, pos + length}, read.file.tracks.emplace_back()))
                return Refused(MidiError::DamagedTrack, t);
            ++t;
        }
        pos += length;
    }
    return read;
}

std::vector<uint8_t> MidiFileBytes(const MidiFile& file) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    Put(out, 6, 4);
    Put(out, uint32_t(file.format), 2);
    Put(out, uint32_t(file.tracks.size()), 2);
    Put(out, uint32_t(file.ticksPerQuarter), 2);
    for (const MidiTrack& t : file.tracks) {
        // Built apart, because the chunk's length stands before its bytes.
        const std::vector<uint8_t> bytes = TrackBytes(t);
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        Put(out, uint32_t(bytes.size()), 4);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

void AddMidiMeta(MidiTrack& track, uint64_t tick, uint8_t type, std::vector<uint8_t> data) {
    // The index is the list's size before the data goes in, so the event must be pushed first.
    track.events.push_back({tick, 0xFF, type, 0, uint32_t(track.meta.size())});
    track.meta.push_back(std::move(data));
}

void AddMidiTrackName(MidiTrack& track, const std::string& name) {
    AddMidiMeta(track, 0, 0x03, {name.begin(), name.end()});
}

void AddMidiTempo(MidiTrack& track, uint32_t microsPerQuarter) {
    // The event has three bytes for it: 500000, which is 120 quarters a minute, goes out as 07h
    // A1h 20h.
    const uint32_t m = std::clamp<uint32_t>(microsPerQuarter, 1, 0xFFFFFF);
    AddMidiMeta(track, 0, 0x51, {uint8_t(m >> 16), uint8_t(m >> 8), uint8_t(m)});
}

int ResidentGeneralMidiProgram(const std::string& instrumentName) {
    for (const GeneralMidiName& g : kGeneralMidi)
        if (instrumentName == g.name) return g.program;
    return 0;
}

int GeneralMidiProgram(const std::string& instrumentName) {
    const int program = ResidentGeneralMidiProgram(instrumentName);
    return program ? program : 1;
}

int KnownSlotProgram(const Song& song, int slot) {
    slot = std::clamp(slot, 1, 16);
    // The origin goes before the name, so a built-in instrument that was edited and renamed keeps
    // its program.
    const std::string& origin = song.InstrumentOrigins[slot];
    return ResidentGeneralMidiProgram(origin.empty() ? song.InstrumentNames[slot] : origin);
}

int SlotGeneralMidiProgram(const Song& song, int slot) {
    const int program = KnownSlotProgram(song, slot);
    return program ? program : 1;
}

void KeyFlagsOfSharps(int sharps, bool (&sharp)[7], bool (&flat)[7]) {
    sharps = std::clamp(sharps, -7, 7);
    std::fill(std::begin(sharp), std::end(sharp), false);
    std::fill(std::begin(flat), std::end(flat), false);
    for (int i = 0; i < sharps; ++i) sharp[kSharpOrder[i]] = true;
    for (int i = 0; i < -sharps; ++i) flat[kFlatOrder[i]] = true;
}

int KeySignatureSharps(const Song& song) {
    // The editor sets each letter's flags freely; MIDI knows only the
    // major and minor keys, so the key of fewest differing flags stands
    // for the song's (the fewer accidentals on a tie).
    int best = 0, bestDistance = 15;
    // Ordered by number of accidentals, and only a smaller distance replaces the best, so the
    // first of equals stays. With C sharp alone, no accidentals and two sharps both differ by one
    // flag: 0 wins. The start of 15 is above the 14 flags that can differ.
    for (int sharps : {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7}) {
        bool sharp[7], flat[7];
        KeyFlagsOfSharps(sharps, sharp, flat);
        int distance = 0;
        for (int letter = 0; letter < 7; ++letter)
            distance += (sharp[letter] != song.KeySharp[letter]) + (flat[letter] != song.KeyFlat[letter]);
        if (distance < bestDistance) best = sharps, bestDistance = distance;
    }
    return best;
}
