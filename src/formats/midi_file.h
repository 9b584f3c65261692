// Standard MIDI Files: a file of format 0 or 1 read into its tracks' events,
// and tracks of events written as a file. Bytes in, plain values out and
// back. Also the General MIDI programs of the resident bank's
// instruments and the song's key signature as a MIDI one, which the MIDI
// export and the import share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song.h"

// One event of a track. Sysex events are passed over when a file is read.
struct MidiEvent {
    uint64_t tick = 0;     // from the start of the track
    uint8_t status = 0;    // 80h-EFh: a channel message; FFh: a meta event
    uint8_t a = 0, b = 0;  // the message's data (b is 0 where it has one byte); a meta event's type in a
    uint32_t meta = 0;     // a meta event's bytes: their index in MidiTrack::meta
};

struct MidiTrack {
    std::vector<MidiEvent> events;  // in time order, the end of track not among them
    std::vector<std::vector<uint8_t>> meta;
    uint64_t end = 0;  // its end of track, or its last event when it has none
};

struct MidiFile {
    int format = 1;
    int ticksPerQuarter = 48;
    std::vector<MidiTrack> tracks;  // the MTrk chunks; chunks of other kinds are passed over
};

enum class MidiError {
    None,
    NotMidi,
    DamagedHeader,
    Format2,        // a file of format 2 is not read
    UnknownFormat,  // past 2
    Smpte,          // SMPTE time is not read
    EndsBeforeTrack,
    EndsInsideTrack,
    DamagedTrack,
};

struct MidiRead {
    MidiError error = MidiError::None;
    int number = 0;  // the format, or the track (1-based), the error names
    MidiFile file;
};

MidiRead ReadMidiFile(const std::string& bytes);
// The file: each track's events after their delta times (a status byte to
// every channel message), then its end of track.
std::vector<uint8_t> MidiFileBytes(const MidiFile& file);

// Meta events, after a track's last event.
void AddMidiMeta(MidiTrack& track, uint64_t tick, uint8_t type, std::vector<uint8_t> data);
void AddMidiTrackName(MidiTrack& track, const std::string& name);  // at tick 0
// Microseconds a quarter note, held to what the event holds; at tick 0.
void AddMidiTempo(MidiTrack& track, uint32_t microsPerQuarter);

// A MIDI variable-length quantity into out (at most 5 bytes); its length.
// Here, to be inlined: the conversion writes one before every event.
inline int QuantityBytes(uint32_t value, uint8_t* out) {
    // Most significant group first, every byte but the last with bit 7 set.
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    for (int i = 0; i < n; ++i) out[i] = uint8_t(groups[n - 1 - i] | (i < n - 1 ? 0x80 : 0));
    return n;
}

// General MIDI program (1-128) of an instrument slot's name; a name of the
// resident bank has its own, any other (an imported SBI) is 1, the piano.
int GeneralMidiProgram(const std::string& instrumentName);
// The same for the resident bank's names only: 0 for any other name.
int ResidentGeneralMidiProgram(const std::string& instrumentName);
// The program of a cache slot: that of the built-in instrument it was
// edited from, else its name's; 0 where neither says (an imported instrument).
int KnownSlotProgram(const Song& song, int slot);
// The same, 1 (the piano) where neither says.
int SlotGeneralMidiProgram(const Song& song, int slot);

// The key signature of the song as a MIDI key signature: sharps (above 0)
// or flats (below 0) of the major key; and that key's flags.
int KeySignatureSharps(const Song& song);
void KeyFlagsOfSharps(int sharps, bool (&sharp)[7], bool (&flat)[7]);
