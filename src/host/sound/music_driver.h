// Our stand-in for the resident music driver and the FM-music functions: it
// plays a CMF music block on the FM chip with sample-accurate timing and
// sounds single notes for the preview. Everything here belongs to the audio
// thread: no allocation, no locks, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/cmf_events.h"
#include "host/host.h"
#include "host/sound/opl_chip.h"

namespace host {

constexpr size_t kMusicCapacity = 65536;  // the CMF image is 64 KB
constexpr int kPrograms = 128;            // program numbers are 7 bits
constexpr uint32_t kTimerClock = 1193180; // the PC timer's input clock, Hz
constexpr uint32_t kDefaultDivisor = 12429;  // 96 ticks per second


// One source of notes on the chip: the music player or the FM-music functions.
// Each keeps its own instrument table and channel settings.
struct FmPart {
    uint8_t table[kPrograms][16] = {};
    int count = 0;        // records in the table; none: the built-in instrument
    int program[16] = {};
    int bend[16] = {};       // pitch wheel, -8192..8191
    int transpose[16] = {};  // 1/256 semitones, from the CMF controllers 68h and 69h
};

// One of the nine two-operator channels of the chip, lent to the notes of any
// CMF channel as they come: a CMF channel may sound several notes at once.
// A voice belongs to the channel of its last note while it is free, until a
// reset or a program change on that channel leaves it unused.
struct FmVoice {
    int key = -1;          // note held, -1 when released or silent
    int channel = -1;      // CMF channel of the note it holds or held last; -1: unused
    int program = 0;       // the channel's program when the note began
    int velocity = 0;
    FmPart* owner = nullptr;
    const uint8_t* loaded = nullptr;  // the instrument record on its operators, if known
    uint8_t b0 = 0;        // last block/f-number high byte written, without key-on
    uint64_t since = 0;    // chip sample of its last key-on: lower is longer ago
};

constexpr size_t kNoLoop = ~size_t(0);

struct MusicPlayer {
    uint8_t music[kMusicCapacity];
    size_t length = 0;
    CmfCursor cursor;
    // From its end the music goes on here, pass after pass (kNoLoop: it ends).
    size_t loop = kNoLoop;
    uint64_t passTick = 0;  // the tick the pass began on
    bool playing = false;
    bool paused = false;
    uint32_t divisor = kDefaultDivisor;
    uint64_t samples = 0;      // chip samples played since the start (or the last clock change)
    uint64_t baseTick = 0;     // tick at samples == 0
    uint64_t eventTick = 0;    // tick of the next event
    uint64_t eventSample = 0;  // chip sample at which it is due
};

// Music that takes over from the music playing at a tick of it: its
// instruments and its block, which may loop.
struct FollowingMusic {
    bool waiting = false;
    uint64_t tick = 0;
    uint8_t music[kMusicCapacity];
    size_t length = 0;
    size_t loop = kNoLoop;
    uint8_t table[kPrograms][16];
    int count = 0;
};

struct ToneState {
    double phase = 0;
    double step = 0;     // radians per output sample
    int harmonics = 0;   // odd harmonics below the output's Nyquist
    int remaining = 0;   // output samples left
    int total = 0;
};

struct MusicDriver {
    OplChip chip;
    Resampler resampler;
    Limiter limiter;
    MusicPlayer player;
    FollowingMusic following;
    FmPart music;     // programs and table of the playing song
    FmPart preview;   // the FM-music functions
    FmVoice voices[9];
    int percussionKey[5] = {-1, -1, -1, -1, -1};
    const FmPart* percussionOwner[5] = {};
    const uint8_t* percussionLoaded[5] = {};  // the record on each drum's operator
    bool rhythm = false;
    uint8_t bd = 0;       // shadow of register BDh
    Tuning tuning = Tuning::A440;
    uint8_t status = 0;   // the status byte: non-zero while playing or paused
    ToneState tone;
    // Chip sample up to which music played, a key was down or a tone sounded;
    // releases still sounding kReleaseSeconds later are ended.
    uint64_t busyUntil = 0;
};

constexpr double kReleaseSeconds = 3;

void DriverInit(MusicDriver& d, int outRate);

// The music driver's functions.
void DriverStop(MusicDriver& d);
void DriverReset(MusicDriver& d);
void DriverSetClock(MusicDriver& d, uint32_t divisor);
void DriverSetInstruments(MusicDriver& d, const uint8_t* records, int count);
void DriverPlay(MusicDriver& d, const uint8_t* music, size_t length);
// The music playing goes on at `loop` (an offset into its block) whenever it
// reaches its end, the next pass on the tick the last one ended; a pass that
// takes no time ends it. kNoLoop: it ends at its end.
void DriverLoop(MusicDriver& d, size_t loop);
// At the music's tick `tick` (at once when that has passed) the notes it
// still sounds end and these instruments and this block take over, the
// block's first delta counted from that tick; it loops from `loop` as
// DriverLoop says. A later call takes the place of a block still waiting;
// the music's end, a stop and a new start drop it.
void DriverFollow(MusicDriver& d, const uint8_t* music, size_t length, size_t loop, const uint8_t* records,
                  int count, uint64_t tick);
void DriverPause(MusicDriver& d);
void DriverResume(MusicDriver& d);
// The tick of the music block reached (never past the next event's).
uint64_t DriverTick(const MusicDriver& d);

// The FM-music functions.
void FmInit(MusicDriver& d);
void FmSetInstrumentTable(MusicDriver& d, const uint8_t* records, int count);
void FmReset(MusicDriver& d);
void FmNoteOn(MusicDriver& d, int channel, int note, int velocity);
void FmNoteOff(MusicDriver& d, int channel, int note);
void FmProgramChange(MusicDriver& d, int channel, int program);

void DriverTone(MusicDriver& d, double hertz, double seconds);

// The card's output: frames samples (mono, 16 bits) at the output rate.
void DriverRender(MusicDriver& d, int16_t* out, int frames);

}  // namespace host
