#include "host/sound/music_driver.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>

namespace host {

namespace {

// Operator offsets of the modulator of chip channels 0-8; the carrier is 3 further.
constexpr int kOperator[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

// Rhythm mode: CMF channels 11-15 are bass drum, snare, tom-tom, top cymbal
// and hi-hat. Their key bits in BDh, the operator that sounds them (the bass
// drum uses both of channel 6) and the channel whose frequency they take.
constexpr int kFirstPercussionChannel = 11;
constexpr uint8_t kPercussionBit[5] = {0x10, 0x08, 0x04, 0x02, 0x01};
constexpr int kPercussionOperator[5] = {0x10, 0x14, 0x12, 0x15, 0x11};
constexpr int kPercussionFrequency[5] = {6, 7, 8, 8, 7};

// The instrument a channel uses when its part has no table: the one the
// sound card's driver puts on every voice when it is reset.
constexpr uint8_t kBuiltInInstrument[16] = {0x01, 0x11, 0x4F, 0x00, 0xF1, 0xF2, 0x53, 0x74,
                                            0x00, 0x00, 0x08};

constexpr uint64_t kNever = ~uint64_t(0);

// The output level of an operator for a velocity, as the sound card's driver
// sets it: the share of the instrument's own level that is left,
// (velocity + 128) / 256, rounded towards silence. 127 takes off one step
// (0.75 dB), 64 about a quarter of the level.
uint8_t ScaledLevel(uint8_t level, int velocity) {
    int loud = 63 - (level & 0x3F);
    return uint8_t((level & 0xC0) | (63 - ((loud * (velocity + 128)) >> 8)));
}

const uint8_t* Instrument(const FmPart& part, int program) {
    return program < part.count ? part.table[program] : kBuiltInInstrument;
}

// The instrument on chip channel c, both operators, without the carrier's
// level: that one goes with each note.
void WriteInstrument(MusicDriver& d, int c, const uint8_t* rec) {
    int op = kOperator[c];
    ChipWrite(d.chip, 0x20 + op, rec[0]);
    ChipWrite(d.chip, 0x23 + op, rec[1]);
    ChipWrite(d.chip, 0x40 + op, rec[2]);
    ChipWrite(d.chip, 0x60 + op, rec[4]);
    ChipWrite(d.chip, 0x63 + op, rec[5]);
    ChipWrite(d.chip, 0x80 + op, rec[6]);
    ChipWrite(d.chip, 0x83 + op, rec[7]);
    ChipWrite(d.chip, 0xE0 + op, rec[8] & 0x03);
    ChipWrite(d.chip, 0xE3 + op, rec[9] & 0x03);
    ChipWrite(d.chip, 0xC0 + c, rec[10] & 0x0F);
    d.voices[c].loaded = rec;
    // channels 6-8 are the drums' operators too
    for (int p = 0; p < 5; ++p)
        if (kPercussionFrequency[p] == c) d.percussionLoaded[p] = nullptr;
}

// The levels of a note: the carrier's, and the modulator's too when the
// connection is additive, for then it is heard.
void WriteNoteLevels(MusicDriver& d, int c, const uint8_t* rec, int velocity) {
    int op = kOperator[c];
    if (rec[10] & 1) ChipWrite(d.chip, 0x40 + op, ScaledLevel(rec[2], velocity));
    ChipWrite(d.chip, 0x43 + op, ScaledLevel(rec[3], velocity));
}

double Pitch(const FmPart& part, int channel, int key) {
    return key + part.transpose[channel] / 256.0 + part.bend[channel] * 2.0 / 8192;
}

// The chip's frequency is f-number x 49716 / 2^(20 - block).
// A440: exact equal temperament, in the lowest block that holds the f-number
// in 10 bits, which tunes finest.
// Card: the sound card driver's table, in 1/64 semitones, worked out for a
// 50 kHz clock, with the block of the semitone's octave.
void FrequencyOf(Tuning tuning, double semitones, int& block, int& fnum) {
    if (tuning == Tuning::Card) {
        double steps = std::floor(semitones * 64);  // whole 1/64 semitones
        int semitone = int(std::floor(steps / 64));
        block = std::clamp(semitone / 12 - 1, 0, 7);
        double hz = 440.0 * std::pow(2.0, (steps / 64 - 69) / 12);
        fnum = std::clamp(int(std::lround(hz * double(1 << (20 - block)) / 50000)), 1, 1023);
        return;
    }
    double hz = 440.0 * std::pow(2.0, (semitones - 69) / 12);
    for (block = 0; block < 8; ++block) {
        fnum = int(std::lround(hz * double(1 << (20 - block)) / kChipRate));
        if (fnum <= 1023) break;
    }
    if (block == 8) block = 7, fnum = 1023;
    fnum = std::max(fnum, 1);
}

void WriteFrequency(MusicDriver& d, int c, double semitones, bool keyOn) {
    int block = 0, fnum = 0;
    FrequencyOf(d.tuning, semitones, block, fnum);
    d.voices[c].b0 = uint8_t((block << 2) | (fnum >> 8));
    ChipWrite(d.chip, 0xA0 + c, fnum & 0xFF);
    ChipWrite(d.chip, 0xB0 + c, d.voices[c].b0 | (keyOn ? 0x20 : 0));
}

void KeyOff(MusicDriver& d, int c) { ChipWrite(d.chip, 0xB0 + c, d.voices[c].b0); }

void Release(MusicDriver& d, int c) {
    KeyOff(d, c);
    d.voices[c].key = -1;
}

void WriteRhythm(MusicDriver& d) { ChipWrite(d.chip, 0xBD, d.bd); }

int MelodicVoices(const MusicDriver& d) { return d.rhythm ? 6 : 9; }

// Deep tremolo and deep vibrato always, as the sound card's driver sets them:
// the instruments are made for that depth.
constexpr uint8_t kDeepBits = 0xC0;

void SetRhythm(MusicDriver& d, bool on) {
    if (on)
        for (int c = 6; c < 9; ++c)
            if (d.voices[c].key >= 0) Release(d, c);
    for (int p = 0; p < 5; ++p) d.percussionKey[p] = -1;
    d.rhythm = on;
    d.bd = uint8_t(kDeepBits | (on ? 0x20 : 0x00));
    WriteRhythm(d);
}

// Controller 67h, whatever its value was before: the card's driver resets its
// voices, all drums up first. Every voice of the part is left unused and the
// notes they hold are forgotten, so no note-off will find them; the card
// leaves those keyed on for ever, here they end.
void RhythmReset(MusicDriver& d, const FmPart& part, bool on) {
    for (int c = 0; c < 9; ++c) {
        FmVoice& v = d.voices[c];
        if (v.key >= 0 && v.owner != &part) continue;
        if (v.key >= 0) Release(d, c);
        v.channel = -1;
    }
    d.bd = kDeepBits;
    WriteRhythm(d);
    SetRhythm(d, on);
}

// A drum's instrument: the bass drum takes both operators of channel 6, the
// others one operator each, from the modulator half of the record.
void WriteDrumInstrument(MusicDriver& d, int p, const uint8_t* rec) {
    if (p == 0) {
        WriteInstrument(d, 6, rec);
    } else {
        int op = kPercussionOperator[p];
        ChipWrite(d.chip, 0x20 + op, rec[0]);
        ChipWrite(d.chip, 0x60 + op, rec[4]);
        ChipWrite(d.chip, 0x80 + op, rec[6]);
        ChipWrite(d.chip, 0xE0 + op, rec[8] & 0x03);
        ChipWrite(d.chip, 0xC0 + kPercussionFrequency[p], rec[10] & 0x0F);
        d.voices[kPercussionFrequency[p]].loaded = nullptr;
    }
    d.percussionLoaded[p] = rec;
}

void DrumUp(MusicDriver& d, int p) {
    d.bd &= uint8_t(~kPercussionBit[p]);
    WriteRhythm(d);
}

void PercussionOn(MusicDriver& d, const FmPart& part, int channel, int key, int velocity) {
    int p = channel - kFirstPercussionChannel;
    const uint8_t* rec = Instrument(part, part.program[channel]);
    if (d.percussionLoaded[p] != rec) WriteDrumInstrument(d, p, rec);
    if (p == 0)
        WriteNoteLevels(d, 6, rec, velocity);
    else
        ChipWrite(d.chip, 0x40 + kPercussionOperator[p], ScaledLevel(rec[2], velocity));
    WriteFrequency(d, kPercussionFrequency[p], Pitch(part, channel, key), false);
    // A drum still sounding is not struck again: its bit stays set, as the
    // card's driver leaves it, and the chip starts no new attack.
    d.bd |= kPercussionBit[p];
    WriteRhythm(d);
    d.percussionKey[p] = key;
    d.percussionOwner[p] = &part;
}

void PercussionOff(MusicDriver& d, int p) {
    DrumUp(d, p);
    d.percussionKey[p] = -1;
}

bool IsPercussion(const MusicDriver& d, int channel) {
    return d.rhythm && channel >= kFirstPercussionChannel;
}

// A drum ends with a note-off of any key on its channel. A melodic note-off
// ends the lowest voice that holds the channel's key, as the sound card's
// driver looks: when a key is struck again before its note-off, that may be
// the newer note; a note whose voice a later note took is not looked for.
void NoteOff(MusicDriver& d, FmPart& part, int channel, int key) {
    if (IsPercussion(d, channel)) {
        int p = channel - kFirstPercussionChannel;
        if (d.percussionKey[p] >= 0 && d.percussionOwner[p] == &part) PercussionOff(d, p);
        return;
    }
    for (int c = 0; c < MelodicVoices(d); ++c) {
        const FmVoice& v = d.voices[c];
        if (v.key == key && v.owner == &part && v.channel == channel) return Release(d, c);
    }
}

// As the sound card's driver chooses: the lowest free voice of the channel;
// else the lowest unused voice; else the lowest free one; with every voice
// held, the one keyed on longest ago (of those keyed on in one tick, the
// lowest).
int VoiceForNote(const MusicDriver& d, const FmPart& part, int channel) {
    int unused = -1, free = -1, held = -1;
    for (int c = 0; c < MelodicVoices(d); ++c) {
        const FmVoice& v = d.voices[c];
        if (v.key >= 0) {
            if (held < 0 || v.since < d.voices[held].since) held = c;
            continue;
        }
        if (v.channel == channel && v.owner == &part) return c;
        if (v.channel < 0 && unused < 0) unused = c;
        if (free < 0) free = c;
    }
    return unused >= 0 ? unused : free >= 0 ? free : held;
}

// A note on its voice: its instrument when the voice has another on it, its
// levels, frequency and key-on, all on its tick. The chip starts a key-on
// just after a key-off afresh, as the card does.
void StartVoice(MusicDriver& d, int c) {
    FmVoice& v = d.voices[c];
    const uint8_t* rec = Instrument(*v.owner, v.program);
    if (v.loaded != rec) WriteInstrument(d, c, rec);
    WriteNoteLevels(d, c, rec, v.velocity);
    WriteFrequency(d, c, Pitch(*v.owner, v.channel, v.key), true);
}

void NoteOn(MusicDriver& d, FmPart& part, int channel, int key, int velocity) {
    if (velocity == 0) return NoteOff(d, part, channel, key);
    if (IsPercussion(d, channel)) return PercussionOn(d, part, channel, key, velocity);
    int c = VoiceForNote(d, part, channel);
    FmVoice& v = d.voices[c];
    if (v.key >= 0) KeyOff(d, c);  // every voice held: the note held longest is cut
    v.key = key;
    v.channel = channel;
    v.program = part.program[channel];
    v.velocity = velocity;
    v.owner = &part;
    v.since = d.chip.clock;
    StartVoice(d, c);
}

// Bend or transpose changed: the channel's notes move with it.
void Retune(MusicDriver& d, const FmPart& part, int channel) {
    for (int c = 0; c < 9; ++c) {
        FmVoice& v = d.voices[c];
        if (v.key < 0 || v.owner != &part || v.channel != channel) continue;
        WriteFrequency(d, c, Pitch(part, v.channel, v.key), true);
    }
    if (!IsPercussion(d, channel)) return;
    int p = channel - kFirstPercussionChannel;
    if (d.percussionKey[p] >= 0 && d.percussionOwner[p] == &part)
        WriteFrequency(d, kPercussionFrequency[p], Pitch(part, channel, d.percussionKey[p]), false);
}

// Every note of a part off (all channels when channel is -1).
void PartNotesOff(MusicDriver& d, const FmPart& part, int channel) {
    for (int c = 0; c < 9; ++c) {
        FmVoice& v = d.voices[c];
        if (v.key >= 0 && v.owner == &part && (channel < 0 || v.channel == channel)) Release(d, c);
    }
    for (int p = 0; p < 5; ++p)
        if (d.percussionKey[p] >= 0 && d.percussionOwner[p] == &part &&
            (channel < 0 || channel == kFirstPercussionChannel + p))
            PercussionOff(d, p);
}

void Controller(MusicDriver& d, FmPart& part, int channel, int number, int value) {
    switch (number) {
        case 0x66: d.status = uint8_t(value); break;  // marker: the song sets the status byte
        case 0x67: RhythmReset(d, part, value != 0); break;
        case 0x68:  // the channel up, in 1/256 semitones
        case 0x69:  // down
            part.transpose[channel] = number == 0x68 ? value : -value;
            Retune(d, part, channel);
            break;
        // 7Bh (all notes off) too: the card's driver leaves the notes to their note-offs
        default: break;  // other controllers mean nothing to an FM voice
    }
}

// A drum's instrument goes on its operators at once. So does a melodic
// channel's, on the voices that hold its notes (their levels stay); its free
// voices are left unused, as the card's driver leaves them, even when the
// program is the one it had.
void ProgramChange(MusicDriver& d, FmPart& part, int channel, int program) {
    if (part.count == 0 || program < part.count) part.program[channel] = program;
    const uint8_t* rec = Instrument(part, part.program[channel]);
    if (IsPercussion(d, channel)) {
        int p = channel - kFirstPercussionChannel;
        if (d.percussionLoaded[p] != rec) WriteDrumInstrument(d, p, rec);
        return;
    }
    for (int c = 0; c < 9; ++c) {
        FmVoice& v = d.voices[c];
        if (v.owner != &part || v.channel != channel) continue;
        if (v.key < 0) {
            v.channel = -1;
            continue;
        }
        v.program = part.program[channel];
        if (v.loaded != rec) WriteInstrument(d, c, rec);
    }
}

void ChannelMessage(MusicDriver& d, FmPart& part, int status, int a, int b) {
    int channel = status & 0x0F;
    switch (status & 0xF0) {
        case 0x80: NoteOff(d, part, channel, a); break;
        case 0x90: NoteOn(d, part, channel, a, b); break;
        case 0xB0: Controller(d, part, channel, a, b); break;
        case 0xC0: ProgramChange(d, part, channel, a); break;
        case 0xE0:
            part.bend[channel] = ((b << 7) | a) - 8192;
            Retune(d, part, channel);
            break;
        default: break;  // key and channel pressure: FM voices have no use for them
    }
}

// --- The music block

uint64_t SampleOfTick(const MusicPlayer& m, uint64_t tick) {
    unsigned __int128 num = (unsigned __int128)(tick - m.baseTick) * (m.divisor ? m.divisor : 65536) *
                            kChipRate;
    return uint64_t((num + kTimerClock - 1) / kTimerClock);
}

void EndMusic(MusicDriver& d) {
    d.following.waiting = false;
    d.player.playing = false;
    d.player.paused = false;
    d.status = 0;
    PartNotesOff(d, d.music, -1);
}

bool ScheduleNext(MusicDriver& d) {
    MusicPlayer& m = d.player;
    uint64_t delta;
    if (!ReadCmfDelta(m.music, m.length, m.cursor, delta)) return false;
    d.player.eventTick += delta;
    d.player.eventSample = SampleOfTick(d.player, d.player.eventTick);
    return true;
}

// The end of the block: a loop goes on at its start, on the same tick. The
// running status stays as it was, as in music that goes on.
bool NextPass(MusicPlayer& m) {
    if (m.loop >= m.length || m.eventTick == m.passTick) return false;
    m.cursor.pos = m.loop;
    m.passTick = m.eventTick;
    return true;
}

// One event of the music block; false when the music has ended.
bool PlayEvent(MusicDriver& d) {
    MusicPlayer& m = d.player;
    CmfMessage e;
    const CmfStep step = ReadCmfEvent(m.music, m.length, m.cursor, e);
    if (step == CmfStep::Message) ChannelMessage(d, d.music, e.status, e.a, e.b);
    return step != CmfStep::End || NextPass(m);
}

void CopyTable(MusicDriver& d, FmPart& part, const uint8_t* records, int count);

// The following music takes over once its tick has come and the music has
// no event before it left.
bool FollowingDue(const MusicDriver& d) {
    const MusicPlayer& m = d.player;
    return d.following.waiting && m.eventTick >= d.following.tick &&
           m.samples >= SampleOfTick(m, d.following.tick);
}

void TakeOver(MusicDriver& d) {
    FollowingMusic& f = d.following;
    MusicPlayer& m = d.player;
    f.waiting = false;
    PartNotesOff(d, d.music, -1);
    CopyTable(d, d.music, &f.table[0][0], f.count);
    std::memcpy(m.music, f.music, f.length);
    m.length = f.length;
    m.loop = f.loop;
    m.cursor = CmfCursor{};
    m.eventTick = m.passTick = f.tick;
    if (!ScheduleNext(d)) EndMusic(d);
}

// count chip samples: the player's events as they fall due, and between them
// the chip alone.
void RenderChip(MusicDriver& d, float* in, int count) {
    MusicPlayer& m = d.player;
    for (int k = 0; k < count;) {
        int run = count - k;
        bool running = m.playing && !m.paused;
        if (running) {
            for (;;) {
                if (m.playing && FollowingDue(d)) TakeOver(d);
                if (!m.playing || m.samples < m.eventSample) break;
                if (!PlayEvent(d) || !m.playing || !ScheduleNext(d)) EndMusic(d);
            }
            if (m.playing) run = int(std::min<uint64_t>(uint64_t(run), m.eventSample - m.samples));
            if (d.following.waiting) {
                uint64_t due = SampleOfTick(m, d.following.tick);
                if (due > m.samples) run = int(std::min<uint64_t>(uint64_t(run), due - m.samples));
            }
        }
        ChipRender(d.chip, in + k, run);
        if (running) m.samples += uint64_t(run);
        k += run;
    }
}

void ResetPart(FmPart& part) {
    std::fill(std::begin(part.program), std::end(part.program), 0);
    std::fill(std::begin(part.bend), std::end(part.bend), 0);
    std::fill(std::begin(part.transpose), std::end(part.transpose), 0);
}

// The chip was reset or a table replaced: every instrument goes on afresh.
void ForgetInstruments(MusicDriver& d) {
    for (FmVoice& v : d.voices) v.loaded = nullptr;
    std::fill(std::begin(d.percussionLoaded), std::end(d.percussionLoaded), nullptr);
}

void CopyTable(MusicDriver& d, FmPart& part, const uint8_t* records, int count) {
    part.count = records ? std::clamp(count, 0, kPrograms) : 0;
    if (part.count) std::memcpy(part.table, records, size_t(part.count) * 16);
    ForgetInstruments(d);
}

}  // namespace

void DriverInit(MusicDriver& d, int outRate) {
    ChipReset(d.chip);
    ResamplerInit(d.resampler, outRate);
    LimiterInit(d.limiter, d.resampler.outRate);
    d.player.length = 0;
    d.player.cursor = CmfCursor{};
    d.player.playing = d.player.paused = false;
    d.player.divisor = kDefaultDivisor;
    d.music = FmPart{};
    d.preview = FmPart{};
    for (FmVoice& v : d.voices) v = FmVoice{};
    ForgetInstruments(d);
    SetRhythm(d, false);
    d.status = 0;
    d.tone = ToneState{};
}

void DriverStop(MusicDriver& d) { EndMusic(d); }

void DriverReset(MusicDriver& d) {
    EndMusic(d);
    if (d.rhythm) SetRhythm(d, false);
    ResetPart(d.music);
}

uint64_t DriverTick(const MusicDriver& d) {
    const MusicPlayer& m = d.player;
    uint64_t divisor = m.divisor ? m.divisor : 65536;
    uint64_t reached = m.baseTick + uint64_t((unsigned __int128)m.samples * kTimerClock /
                                             ((unsigned __int128)divisor * kChipRate));
    return std::min(reached, m.eventTick);
}

namespace {
// The card's driver sets its timer to 1193180 / rate, rounded down, where
// the program's divisor is rounded to the nearest: in card tuning the music
// keeps the card's time. Below 1093 the divisors of neighbouring rates
// coincide, and the rate cannot be told: such a divisor stays as it is.
uint32_t CardDivisor(uint32_t divisor) {
    if (divisor < 1093) return divisor;
    uint32_t rate = (kTimerClock + divisor / 2) / divisor;
    return kTimerClock / rate;
}
}  // namespace

void DriverSetClock(MusicDriver& d, uint32_t divisor) {
    if (d.tuning == Tuning::Card) divisor = CardDivisor(divisor);
    MusicPlayer& m = d.player;
    if (m.playing) {  // carry on from the tick reached, at the new rate
        m.baseTick = DriverTick(d);
        m.samples = 0;
    }
    m.divisor = divisor;
    if (m.playing) m.eventSample = SampleOfTick(m, m.eventTick);
}

void DriverSetInstruments(MusicDriver& d, const uint8_t* records, int count) {
    CopyTable(d, d.music, records, count);
}

// Music that starts from silence starts from one state: the chip as reset and
// the resampler and limiter at rest, so an image gives the same samples
// whenever it is played, live or offline.
namespace {
void StartFromSilence(MusicDriver& d) {
    if (!ChipAtRest(d.chip) || d.resampler.quiet < kResampleTaps || d.tone.remaining > 0) return;
    ChipReset(d.chip);
    ForgetInstruments(d);
    WriteRhythm(d);
    d.resampler.frac = 0;
    d.limiter.gain = 1;
}
}  // namespace

void DriverPlay(MusicDriver& d, const uint8_t* music, size_t length) {
    StartFromSilence(d);
    EndMusic(d);
    // Each song starts with the voices as the driver's reset leaves them: unused.
    for (FmVoice& v : d.voices)
        if (v.key < 0) v.channel = -1;
    MusicPlayer& m = d.player;
    m.length = std::min(length, kMusicCapacity);
    if (m.length) std::memcpy(m.music, music, m.length);
    m.cursor = CmfCursor{};
    m.loop = kNoLoop;
    m.samples = m.baseTick = m.eventTick = m.passTick = 0;
    m.playing = true;
    d.status = 1;
    if (!ScheduleNext(d)) EndMusic(d);
}

void DriverLoop(MusicDriver& d, size_t loop) { d.player.loop = loop; }

void DriverFollow(MusicDriver& d, const uint8_t* music, size_t length, size_t loop, const uint8_t* records,
                  int count, uint64_t tick) {
    if (!d.player.playing) return;
    FollowingMusic& f = d.following;
    f.length = std::min(length, kMusicCapacity);
    if (f.length) std::memcpy(f.music, music, f.length);
    f.loop = loop;
    f.count = records ? std::clamp(count, 0, kPrograms) : 0;
    if (f.count) std::memcpy(f.table, records, size_t(f.count) * 16);
    f.tick = tick;
    f.waiting = true;
}

void DriverPause(MusicDriver& d) {
    if (!d.player.playing || d.player.paused) return;
    d.player.paused = true;
    for (int c = 0; c < 9; ++c)
        if (d.voices[c].key >= 0 && d.voices[c].owner == &d.music) KeyOff(d, c);
    for (int p = 0; p < 5; ++p)
        if (d.percussionOwner[p] == &d.music) {
            d.bd &= uint8_t(~kPercussionBit[p]);
            d.percussionKey[p] = -1;
        }
    WriteRhythm(d);
}

void DriverResume(MusicDriver& d) {
    if (!d.player.playing || !d.player.paused) return;
    d.player.paused = false;
    // The notes held at the pause sound again; drums wait for their next stroke.
    for (int c = 0; c < 9; ++c)
        if (d.voices[c].key >= 0 && d.voices[c].owner == &d.music)
            ChipWrite(d.chip, 0xB0 + c, d.voices[c].b0 | 0x20);
}

void FmInit(MusicDriver& d) { FmReset(d); }

// A note the FM functions hold takes its program's new record at once, so
// that an instrument being edited is heard as it changes.
void FmSetInstrumentTable(MusicDriver& d, const uint8_t* records, int count) {
    CopyTable(d, d.preview, records, count);
    for (int c = 0; c < MelodicVoices(d); ++c) {
        const FmVoice& v = d.voices[c];
        if (v.key < 0 || v.owner != &d.preview) continue;
        const uint8_t* rec = Instrument(d.preview, v.program);
        WriteInstrument(d, c, rec);
        WriteNoteLevels(d, c, rec, v.velocity);
    }
}

void FmReset(MusicDriver& d) {
    PartNotesOff(d, d.preview, -1);
    if (!d.player.playing && d.rhythm) SetRhythm(d, false);
    d.preview.count = 0;
    ResetPart(d.preview);
}

void FmNoteOn(MusicDriver& d, int channel, int note, int velocity) {
    ChannelMessage(d, d.preview, 0x90 | (channel & 0x0F), note & 0x7F, std::clamp(velocity, 0, 127));
}

void FmNoteOff(MusicDriver& d, int channel, int note) {
    ChannelMessage(d, d.preview, 0x80 | (channel & 0x0F), note & 0x7F, 0);
}

void FmProgramChange(MusicDriver& d, int channel, int program) {
    ChannelMessage(d, d.preview, 0xC0 | (channel & 0x0F), program & 0x7F, 0);
}

void DriverTone(MusicDriver& d, double hertz, double seconds) {
    ToneState& t = d.tone;
    int rate = d.resampler.outRate;
    t = ToneState{};
    if (!(hertz > 0) || !(seconds > 0) || hertz >= rate / 2.0) return;
    t.step = 2 * M_PI * hertz / rate;
    t.harmonics = std::max(1, int((0.45 * rate / hertz + 1) / 2));
    t.total = t.remaining = std::max(1, int(std::lround(seconds * rate)));
}

namespace {

// A square wave built from its odd harmonics below Nyquist, with 2 ms ramps
// so that it starts and stops without a click.
void AddTone(ToneState& t, float* out, int frames, int rate) {
    const double ramp = std::max(1.0, std::min(0.002 * rate, t.total / 2.0));
    for (int i = 0; i < frames && t.remaining > 0; ++i, --t.remaining) {
        int done = t.total - t.remaining;
        double gain = std::min({1.0, (done + 1) / ramp, t.remaining / ramp});
        double s = 0;
        for (int k = 0; k < t.harmonics; ++k) s += std::sin((2 * k + 1) * t.phase) / (2 * k + 1);
        t.phase = std::fmod(t.phase + t.step, 2 * M_PI);
        out[i] += float(gain * 6000 * 4 / M_PI * s);
    }
}

// Something sounds on purpose: music playing or paused, a key down, a tone.
bool Busy(const MusicDriver& d) {
    if (d.player.playing || d.tone.remaining > 0) return true;
    for (const FmVoice& v : d.voices)
        if (v.key >= 0) return true;
    for (int key : d.percussionKey)
        if (key >= 0) return true;
    return false;
}

// Releases that outlast the music by kReleaseSeconds (a release rate of 0
// never ends) fade out within a sixth of a second (release rate 9; the sustain
// level means nothing after a key-off). The instruments are written afresh
// for the next notes.
void EndReleases(MusicDriver& d) {
    constexpr uint8_t kFade = 0x09;
    for (int c = 0; c < 9; ++c) {
        ChipWrite(d.chip, 0x80 + kOperator[c], kFade);
        ChipWrite(d.chip, 0x83 + kOperator[c], kFade);
    }
    ForgetInstruments(d);
}

}  // namespace

void DriverRender(MusicDriver& d, int16_t* out, int frames) {
    if (Busy(d)) {
        d.busyUntil = d.chip.clock;
    } else if (!d.chip.silent && d.chip.clock - d.busyUntil >= uint64_t(kReleaseSeconds * kChipRate)) {
        EndReleases(d);
        d.busyUntil = d.chip.clock;  // once
    }
    float mix[1024];
    for (int done = 0; done < frames;) {
        int n = std::min({frames - done, int(std::size(mix)), ResampleRoom(d.resampler)});
        RenderChip(d, ResampleInput(d.resampler), ResampleNeeds(d.resampler, n));
        Resample(d.resampler, mix, n);
        AddTone(d.tone, mix, n, d.resampler.outRate);
        Limit(d.limiter, mix, out + done, n);
        done += n;
    }
}

}  // namespace host
