#include "export/midi_export.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "cmf/conversion.h"
#include "formats/midi_file.h"
#include "host/files/posix_files.h"
#include "program.h"

namespace {

// Rhythm mode's bass drum, snare, tom-tom, top cymbal and hi-hat as General
// MIDI drum keys.
constexpr int kDrumKey[5] = {36, 38, 45, 49, 42};
constexpr int kFirstPercussionChannel = 11, kDrumChannel = 9;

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

MidiEvent Message(uint64_t tick, uint8_t status, uint8_t a, uint8_t b = 0) { return {tick, status, a, b, 0}; }

MidiTrack VoiceTrack(const Program& p, int voice) {
    const uint8_t channel = uint8_t(voice - 1);
    const int velocity = std::min(p.song.VoiceVelocity[voice] & 0xFF, 127);
    const int slot = std::clamp(p.song.VoiceInstrument[voice], 1, 16);
    MidiTrack t;
    AddMidiTrackName(t, host::SystemText(p.song.InstrumentNames[slot]));  // named after its instrument
    const int program = SlotGeneralMidiProgram(p.song, slot) - 1;
    t.events.push_back(Message(0, uint8_t(0xC0 | channel), uint8_t(program)));
    const std::string stream = VoiceStream(p.song, voice);
    uint64_t tick = 0;
    for (size_t pos = 0; pos + 3 <= stream.size();) {
        JoinedNote note = JoinNote(stream, pos);
        pos += 3 * size_t(note.codes);
        const uint64_t end = tick + uint64_t(note.sixteenths) * (kMidiTicksPerQuarter / 4);
        if (!note.rest && velocity > 0 && note.key < 128 && end > tick) {
            t.events.push_back(Message(tick, uint8_t(0x90 | channel), uint8_t(note.key), uint8_t(velocity)));
            t.events.push_back(Message(end, uint8_t(0x80 | channel), uint8_t(note.key), 0));
        }
        tick = end;
    }
    t.end = tick;
    return t;
}

// The CMF controllers (marker, rhythm mode, transposition) mean nothing to a
// MIDI instrument.
bool CmfController(int number) { return number >= 0x66 && number <= 0x69; }

}  // namespace

std::vector<uint8_t> SongMidiFile(const Program& p) {
    MidiFile file;
    file.ticksPerQuarter = kMidiTicksPerQuarter;
    MidiTrack& first = file.tracks.emplace_back();
    // A sixteenth lasts DurationScale / 10 driver ticks of 1/96 s.
    AddMidiTempo(first, uint32_t(std::lround(p.song.DurationScale * 1e6 / 240)));
    AddMidiMeta(first, 0, 0x58, TimeSignature(p.song.SignatureIndex));
    AddMidiMeta(first, 0, 0x59, {uint8_t(int8_t(KeySignatureSharps(p.song))), 0});  // major
    uint64_t end = 0;
    const int voices = std::clamp(p.song.VoicesUsed, 1, kVoices);
    for (int v = 1; v <= voices; ++v) {
        file.tracks.push_back(VoiceTrack(p, v));
        end = std::max(end, file.tracks.back().end);
    }
    file.tracks[0].end = end;
    return MidiFileBytes(file);
}

std::vector<uint8_t> CmfMidiFile(const CmfMusic& music) {
    // The file's ticks scaled to kMidiTicksPerQuarter; a file without its
    // ticks per quarter is taken at that count.
    const uint64_t perQuarter = music.ticksPerQuarter > 0 ? uint64_t(music.ticksPerQuarter) : kMidiTicksPerQuarter;
    auto midiTick = [&](uint64_t tick) { return (2 * tick * kMidiTicksPerQuarter + perQuarter) / (2 * perQuarter); };
    std::map<int, MidiTrack> channels;  // by MIDI channel, in channel order
    auto track = [&](int channel) -> MidiTrack& {
        auto [at, added] = channels.try_emplace(channel);
        if (added) AddMidiTrackName(at->second, "Channel " + std::to_string(channel + 1));
        return at->second;
    };
    // Notes sounding, by MIDI channel and key: an end with no note to end
    // (a rest, a second note-off) is left out, and the notes still sounding
    // end with the music.
    bool sounding[16][128] = {};
    auto note = [&](uint64_t tick, int channel, uint8_t key, uint8_t velocity) {
        MidiTrack& t = track(channel);
        bool& on = sounding[channel][key];
        if (velocity > 0)
            t.events.push_back(Message(midiTick(tick), uint8_t(0x90 | channel), key, velocity));
        else if (on)
            t.events.push_back(Message(midiTick(tick), uint8_t(0x80 | channel), key, 0));
        on = velocity > 0;
    };
    bool rhythm = false;
    for (const CmfEvent& event : music.events) {
        const CmfMessage& e = event.message;
        const int kind = e.status & 0xF0, channel = e.status & 0x0F;
        if (kind == 0xB0 && e.a == 0x67) rhythm = e.b != 0;
        if (kind == 0xB0 && CmfController(e.a)) continue;
        // The driver gives a note of any other channel a free chip voice, so
        // every channel is kept.
        const bool drum = rhythm && channel >= kFirstPercussionChannel;
        if (kind == 0x80 || kind == 0x90) {
            const uint8_t velocity = kind == 0x80 ? 0 : e.b;
            if (drum)
                note(event.tick, kDrumChannel, uint8_t(kDrumKey[channel - kFirstPercussionChannel]), velocity);
            else
                note(event.tick, channel, e.a, velocity);
        } else if (!drum) {
            track(channel).events.push_back(Message(midiTick(event.tick), e.status, e.a, e.b));
        }
    }
    for (auto& [channel, t] : channels)
        for (int key = 0; key < 128; ++key)
            if (sounding[channel][key]) note(music.endTick, channel, uint8_t(key), 0);
    MidiFile file;
    file.ticksPerQuarter = kMidiTicksPerQuarter;
    AddMidiTempo(file.tracks.emplace_back(), uint32_t(std::lround(double(perQuarter) * 1e6 / music.ticksPerSecond)));
    for (auto& [channel, t] : channels) file.tracks.push_back(std::move(t));
    for (MidiTrack& t : file.tracks) t.end = midiTick(music.endTick);
    return MidiFileBytes(file);
}
