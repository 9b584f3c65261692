#include "export/midi_file.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "cmf/conversion.h"
#include "program.h"

namespace {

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

// Rhythm mode's bass drum, snare, tom-tom, top cymbal and hi-hat as General
// MIDI drum keys.
constexpr int kDrumKey[5] = {36, 38, 45, 49, 42};
constexpr int kFirstPercussionChannel = 11, kDrumChannel = 9;

// One track's events, written in time order with their delta times.
struct Track {
    std::vector<uint8_t> bytes;
    uint64_t tick = 0;

    void At(uint64_t when) {
        uint8_t q[5];
        int n = QuantityBytes(uint32_t(std::min<uint64_t>(when - tick, 0x0FFFFFFF)), q);
        bytes.insert(bytes.end(), q, q + n);
        tick = when;
    }
    void Event(uint64_t when, std::initializer_list<uint8_t> event) {
        At(when);
        bytes.insert(bytes.end(), event);
    }
    void Meta(uint64_t when, uint8_t type, const std::vector<uint8_t>& data) {
        Event(when, {0xFF, type});
        uint8_t q[5];
        int n = QuantityBytes(uint32_t(data.size()), q);
        bytes.insert(bytes.end(), q, q + n);
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    void Name(const std::string& name) { Meta(0, 0x03, std::vector<uint8_t>(name.begin(), name.end())); }
    void Tempo(uint32_t microsPerQuarter) {
        microsPerQuarter = std::clamp<uint32_t>(microsPerQuarter, 1, 0xFFFFFF);
        Meta(0, 0x51, {uint8_t(microsPerQuarter >> 16), uint8_t(microsPerQuarter >> 8), uint8_t(microsPerQuarter)});
    }
    void End(uint64_t when) { Meta(std::max(when, tick), 0x2F, {}); }
};

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

std::vector<uint8_t> MidiFile(const std::vector<Track>& tracks, int division) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    Put(out, 6, 4);
    Put(out, 1, 2);
    Put(out, uint32_t(tracks.size()), 2);
    Put(out, uint32_t(division), 2);
    for (const Track& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        Put(out, uint32_t(t.bytes.size()), 4);
        out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    }
    return out;
}

// Numerator, denominator as a power of two, MIDI clocks per beat: 6/8 counts
// in dotted quarters.
std::vector<uint8_t> TimeSignature(int signatureIndex) {
    switch (signatureIndex) {
        case 2: return {3, 2, 24, 8};
        case 3: return {6, 3, 36, 8};
        case 4: return {2, 2, 24, 8};
        default: return {4, 2, 24, 8};
    }
}

// The letters of the key signatures of n sharps, or of n flats, in the order
// they are written.
constexpr Letter kSharpOrder[7] = {LetterF, LetterC, LetterG, LetterD, LetterA, LetterE, LetterB};
constexpr Letter kFlatOrder[7] = {LetterB, LetterE, LetterA, LetterD, LetterG, LetterC, LetterF};

Track VoiceTrack(const Program& p, int voice) {
    const uint8_t channel = uint8_t(voice - 1);
    const int velocity = std::min(p.song.VoiceVelocity[voice] & 0xFF, 127);
    const int slot = std::clamp(p.song.VoiceInstrument[voice], 1, 16);
    Track t;
    t.Name("Voice " + std::to_string(voice));
    t.Event(0, {uint8_t(0xC0 | channel), uint8_t(GeneralMidiProgram(p.song.InstrumentNames[slot]) - 1)});
    const std::string stream = VoiceStream(p, voice);
    uint64_t tick = 0;
    for (size_t pos = 0; pos + 3 <= stream.size();) {
        JoinedNote note = JoinNote(stream, pos);
        pos += 3 * size_t(note.codes);
        const uint64_t end = tick + uint64_t(note.sixteenths) * (kMidiTicksPerQuarter / 4);
        if (!note.rest && velocity > 0 && note.key < 128 && end > tick) {
            t.Event(tick, {uint8_t(0x90 | channel), uint8_t(note.key), uint8_t(velocity)});
            t.Event(end, {uint8_t(0x80 | channel), uint8_t(note.key), 0});
        }
        tick = end;
    }
    t.End(tick);
    return t;
}

// The CMF controllers (marker, rhythm mode, transposition) mean nothing to a
// MIDI instrument.
bool CmfController(int number) { return number >= 0x66 && number <= 0x69; }

}  // namespace

void KeyFlagsOfSharps(int sharps, bool (&sharp)[7], bool (&flat)[7]) {
    sharps = std::clamp(sharps, -7, 7);
    std::fill(std::begin(sharp), std::end(sharp), false);
    std::fill(std::begin(flat), std::end(flat), false);
    for (int i = 0; i < sharps; ++i) sharp[kSharpOrder[i]] = true;
    for (int i = 0; i < -sharps; ++i) flat[kFlatOrder[i]] = true;
}

int KeySignatureSharps(const Program& p) {
    // The editor sets each letter's flags freely; MIDI knows only the
    // major and minor keys, so the key of fewest differing flags stands
    // for the song's (the fewer accidentals on a tie).
    int best = 0, bestDistance = 15;
    for (int sharps : {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7}) {
        bool sharp[7], flat[7];
        KeyFlagsOfSharps(sharps, sharp, flat);
        int distance = 0;
        for (int letter = 0; letter < 7; ++letter)
            distance += (sharp[letter] != p.song.KeySharp[letter]) + (flat[letter] != p.song.KeyFlat[letter]);
        if (distance < bestDistance) best = sharps, bestDistance = distance;
    }
    return best;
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

std::vector<uint8_t> SongMidiFile(const Program& p) {
    std::vector<Track> tracks(1);
    // A sixteenth lasts DurationScale / 10 driver ticks of 1/96 s.
    tracks[0].Tempo(uint32_t(std::lround(p.song.DurationScale * 1e6 / 240)));
    tracks[0].Meta(0, 0x58, TimeSignature(p.song.SignatureIndex));
    tracks[0].Meta(0, 0x59, {uint8_t(int8_t(KeySignatureSharps(p))), 0});  // major
    uint64_t end = 0;
    const int voices = std::clamp(p.song.VoicesUsed, 1, kVoices);
    for (int v = 1; v <= voices; ++v) {
        tracks.push_back(VoiceTrack(p, v));
        end = std::max(end, tracks.back().tick);
    }
    tracks[0].End(end);
    return MidiFile(tracks, kMidiTicksPerQuarter);
}

std::vector<uint8_t> CmfMidiFile(const CmfMusic& music) {
    // The file's ticks scaled to kMidiTicksPerQuarter; a file without its
    // ticks per quarter is taken at that count.
    const uint64_t perQuarter = music.ticksPerQuarter > 0 ? uint64_t(music.ticksPerQuarter) : kMidiTicksPerQuarter;
    auto midiTick = [&](uint64_t tick) { return (2 * tick * kMidiTicksPerQuarter + perQuarter) / (2 * perQuarter); };
    std::map<int, Track> channels;  // by MIDI channel, in channel order
    // Notes sounding, by MIDI channel and key: an end with no note to end
    // (a rest, a second note-off) is left out, and the notes still sounding
    // end with the music.
    bool sounding[16][128] = {};
    auto note = [&](uint64_t tick, int channel, uint8_t key, uint8_t velocity) {
        Track& t = channels[channel];
        bool& on = sounding[channel][key];
        if (velocity > 0)
            t.Event(midiTick(tick), {uint8_t(0x90 | channel), key, velocity});
        else if (on)
            t.Event(midiTick(tick), {uint8_t(0x80 | channel), key, 0});
        on = velocity > 0;
    };
    bool rhythm = false;
    for (const CmfEvent& e : music.events) {
        const int kind = e.status & 0xF0, channel = e.status & 0x0F;
        if (kind == 0xB0 && e.a == 0x67) rhythm = e.b != 0;
        if (kind == 0xB0 && CmfController(e.a)) continue;
        // The driver gives a note of any other channel a free chip voice, so
        // every channel is kept.
        const bool drum = rhythm && channel >= kFirstPercussionChannel;
        if (kind == 0x80 || kind == 0x90) {
            const uint8_t velocity = kind == 0x80 ? 0 : e.b;
            if (drum)
                note(e.tick, kDrumChannel, uint8_t(kDrumKey[channel - kFirstPercussionChannel]), velocity);
            else
                note(e.tick, channel, e.a, velocity);
        } else if (drum) {
            continue;
        } else if (kind == 0xC0 || kind == 0xD0) {
            channels[channel].Event(midiTick(e.tick), {e.status, e.a});
        } else {
            channels[channel].Event(midiTick(e.tick), {e.status, e.a, e.b});
        }
    }
    for (auto& [channel, track] : channels)
        for (int key = 0; key < 128; ++key)
            if (sounding[channel][key]) note(music.endTick, channel, uint8_t(key), 0);
    std::vector<Track> tracks(1);
    tracks[0].Tempo(uint32_t(std::lround(double(perQuarter) * 1e6 / music.ticksPerSecond)));
    tracks[0].End(midiTick(music.endTick));
    for (auto& [channel, track] : channels) {
        Track named;
        named.Name("Channel " + std::to_string(channel + 1));
        named.bytes.insert(named.bytes.end(), track.bytes.begin(), track.bytes.end());
        named.tick = track.tick;
        named.End(midiTick(music.endTick));
        tracks.push_back(std::move(named));
    }
    return MidiFile(tracks, kMidiTicksPerQuarter);
}
