#include "import/music_events.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "formats/cmf_events.h"
#include "formats/cmf_file.h"
#include "formats/midi_file.h"

namespace {

constexpr int kPercussionChannel = 9;  // MIDI channel 10
constexpr int kFirstRhythmChannel = 11;

// Notes are paired per part and key; a key struck again while it sounds
// ends the sounding note, as one voice of one note at a time would, and the
// next note-off of the key is the ended note's: the new note sounds on to
// its own (files write overlapping repeated keys, and "on, off" at one tick,
// that way).
struct NoteTracker {
    explicit NoteTracker(MusicEvents& m) : music(m) {}
    MusicEvents& music;
    int track = 1;
    std::map<std::pair<int, int>, int> partOf;  // (track, channel) -> part
    struct Sounding {
        uint64_t start;
        int velocity;
        int owed;              // note-offs still to come for the notes of its key it ended
        uint64_t skipped = UINT64_MAX;  // the last note-off taken as theirs, if any
    };
    std::map<std::pair<int, int>, Sounding> sounding;  // (part, key)

    int Part(int channel, bool percussion) {
        auto [at, added] = partOf.try_emplace({track, channel}, int(music.parts.size()));
        if (added) {
            ImportedPart part;
            part.track = track;
            part.channel = channel;
            part.percussion = percussion;
            music.parts.push_back(part);
        }
        return at->second;
    }
    // The note-offs the ended note was still owed, plus its own; -1 when no
    // note was sounding.
    int End(int part, int key, uint64_t tick) {
        auto it = sounding.find({part, key});
        if (it == sounding.end()) return -1;
        const Sounding n = it->second;
        sounding.erase(it);
        if (tick > n.start) music.notes.push_back({n.start, tick, part, key, n.velocity});
        else ++music.emptyNotes;
        return n.owed + 1;
    }
    void Off(int part, int key, uint64_t tick) {
        auto it = sounding.find({part, key});
        if (it != sounding.end() && it->second.owed > 0) {
            --it->second.owed;
            it->second.skipped = tick;
        } else {
            End(part, key, tick);
        }
    }
    void On(int part, int key, int velocity, uint64_t tick) {
        const int owed = End(part, key, tick);
        sounding[{part, key}] = {tick, velocity, std::max(owed, 0)};
    }
    void Program(int part, int program) {
        ImportedPart& p = music.parts[size_t(part)];
        if (p.program < 0) p.program = program;
        else if (p.program != program) ++p.laterPrograms;
    }
    // A channel message of kind 80h-E0h.
    void Message(int status, int a, int b, uint64_t tick, bool percussion) {
        const int kind = status & 0xF0, channel = status & 0x0F;
        if (kind == 0x90 && b > 0) On(Part(channel, percussion), a, b, tick);
        else if (kind == 0x80 || kind == 0x90) Off(Part(channel, percussion), a, tick);
        else if (kind == 0xC0) Program(Part(channel, percussion), a);
    }
    // Notes still sounding when their track ends, end there; one that took
    // a note-off as an earlier note's, and got none of its own, ends there:
    // the earlier note had lacked its note-off.
    void EndTrack(uint64_t tick) {
        while (!sounding.empty()) {
            auto [part, key] = sounding.begin()->first;
            const uint64_t skipped = sounding.begin()->second.skipped;
            End(part, key, skipped != UINT64_MAX ? skipped : tick);
        }
    }
};

// The first tempo, time signature and key signature hold for the song; a
// later one that changes the one before it is counted.
struct Firsts {
    MusicEvents& m;
    uint32_t tempo = 0;
    int numerator = 0, denominator = 0, sharps = 99;

    void Tempo(uint32_t micros) {
        if (!m.hasTempo) m.hasTempo = true, m.microsPerQuarter = micros;
        else if (micros != tempo) ++m.laterTempos;
        tempo = micros;
    }
    void TimeSignature(int n, int d) {
        if (!m.hasTimeSignature) m.hasTimeSignature = true, m.numerator = n, m.denominator = d;
        else if (n != numerator || d != denominator) ++m.laterTimeSignatures;
        numerator = n, denominator = d;
    }
    void KeySignature(int s) {
        if (s < -7 || s > 7) return;  // no key: nothing to take
        if (!m.hasKeySignature) m.hasKeySignature = true, m.sharps = s;
        else if (s != sharps) ++m.laterKeySignatures;
        sharps = s;
    }
};

// One track's events.
void TakeTrack(const MidiTrack& track, NoteTracker& notes, Firsts& firsts) {
    for (const MidiEvent& e : track.events) {
        if (e.status != 0xFF) {
            notes.Message(e.status, e.a, e.b, e.tick, (e.status & 0x0F) == kPercussionChannel);
            continue;
        }
        const std::vector<uint8_t>& d = track.meta[e.meta];
        if (e.a == 0x51 && d.size() >= 3) firsts.Tempo(uint32_t(d[0] << 16 | d[1] << 8 | d[2]));
        if (e.a == 0x58 && d.size() >= 2) firsts.TimeSignature(d[0], d[1] < 8 ? 1 << d[1] : 0);
        if (e.a == 0x59 && d.size() >= 1) firsts.KeySignature(int8_t(d[0]));
    }
    notes.EndTrack(track.end);
}

// Why a file is refused, in one line.
std::string Reason(const MidiRead& r) {
    const std::string n = std::to_string(r.number);
    switch (r.error) {
        case MidiError::None: break;
        case MidiError::NotMidi: return "not a MIDI file";
        case MidiError::DamagedHeader: return "the MIDI header is damaged";
        case MidiError::Format2: return "format 2 MIDI files are not read";
        case MidiError::UnknownFormat: return "unknown MIDI format " + n;
        case MidiError::Smpte: return "SMPTE time is not read";
        case MidiError::EndsBeforeTrack: return "the file ends before track " + n;
        case MidiError::EndsInsideTrack: return "the file ends inside track " + n;
        case MidiError::DamagedTrack: return "track " + n + " is damaged";
    }
    return "";
}

MusicRead Refused(const std::string& reason) {
    MusicRead r;
    r.reason = reason;
    return r;
}

}  // namespace

MusicRead ReadMidiMusic(const std::string& b) {
    const MidiRead midi = ReadMidiFile(b);
    if (midi.error != MidiError::None) return Refused(Reason(midi));
    MusicRead read;
    read.music.ticksPerQuarter = midi.file.ticksPerQuarter;
    NoteTracker notes(read.music);
    Firsts firsts{read.music};
    for (size_t t = 0; t < midi.file.tracks.size(); ++t) {
        notes.track = int(t + 1);
        TakeTrack(midi.file.tracks[t], notes, firsts);
    }
    // A track of its own may set a channel's program for the notes of
    // others: a part without one takes its channel's first.
    for (ImportedPart& part : read.music.parts)
        for (const ImportedPart& other : read.music.parts)
            if (part.program < 0 && other.channel == part.channel && other.program >= 0) part.program = other.program;
    read.ok = true;
    return read;
}

MusicRead ReadCmfImageMusic(const std::string& b) {
    const auto* image = reinterpret_cast<const uint8_t*>(b.data());
    if (!IsCmf(image, b.size())) return Refused("not a CMF file");
    const CmfMusic cmf = ReadCmfMusic(image, b.size());
    MusicRead read;
    MusicEvents& m = read.music;
    m.cmf = true;
    m.ticksPerQuarter = cmf.ticksPerQuarter > 0 ? cmf.ticksPerQuarter : 48;
    m.hasTempo = true;
    // Up to 65535 s a quarter: past 2^32 microseconds it is held, not cut
    // down to a fast one.
    const uint64_t micros = uint64_t(m.ticksPerQuarter) * 1000000 / uint32_t(cmf.ticksPerSecond);
    m.microsPerQuarter = uint32_t(std::min<uint64_t>(micros, UINT32_MAX));
    m.instruments = ReadCmfInstruments(image, b.size(), ReadCmfHeader(image, b.size()));
    NoteTracker notes(m);
    bool rhythm = false;
    for (const CmfEvent& event : cmf.events) {
        const CmfMessage& e = event.message;
        if ((e.status & 0xF0) == 0xB0 && e.a == 0x67) rhythm = e.b != 0;
        notes.Message(e.status, e.a, e.b, event.tick, rhythm && (e.status & 0x0F) >= kFirstRhythmChannel);
    }
    notes.EndTrack(cmf.endTick);
    read.ok = true;
    return read;
}
