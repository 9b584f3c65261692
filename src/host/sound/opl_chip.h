// The FM chip: Nuked OPL3 kept in its OPL2-compatible mode, run at the chip's
// own rate, and the resampler that carries its output to the device's rate.
#pragma once

#include <cstdint>

extern "C" {
#include <adplug/nukedopl.h>
}

namespace host {

constexpr int kChipRate = 49716;  // 14.31818 MHz / 288

struct OplChip {
    opl3_chip chip;
    bool silent = true;   // every envelope at rest and no key down: output is 0
    uint64_t clock = 0;   // samples asked for so far
    // Sees every register write, at the sample it takes effect (measurements).
    void (*watch)(void* context, uint64_t sample, int reg, int value) = nullptr;
    void* watchContext = nullptr;
};

void ChipReset(OplChip& c);
void ChipWrite(OplChip& c, int reg, int value);
// One sample at kChipRate: the sum of the nine channels before the chip's own
// 16-bit clipping, so that loud chords keep their shape for the output stage.
int32_t ChipSample(OplChip& c);
// No key down on the channel's two operators and both envelopes at rest.
bool ChipChannelAtRest(const OplChip& c, int channel);
// The same for all nine channels: the chip makes no sound.
bool ChipAtRest(const OplChip& c);

// Windowed-sinc interpolation from kChipRate to the output rate.
constexpr int kResampleTaps = 32;
constexpr int kResamplePhases = 256;

struct Resampler {
    int outRate = 48000;
    int64_t frac = 0;                     // position between inputs, in 1/outRate units
    float history[2 * kResampleTaps] = {};  // each input written twice: one window is contiguous
    int head = 0;
    int zeros = 0;  // inputs in a row that were 0: a window of them gives 0 at once
    float kernel[kResamplePhases + 1][kResampleTaps] = {};
};

void ResamplerInit(Resampler& r, int outRate);
// Fills out[0..frames) pulling chip-rate samples from next(context) as needed.
void Resample(Resampler& r, float* out, int frames, int32_t (*next)(void*), void* context);

// Keeps the output inside 16 bits without clipping: levels up to the ceiling
// pass unchanged; a louder peak lowers the gain at once, which then recovers
// over a tenth of a second.
struct Limiter {
    float gain = 1;
    float recovery = 0;  // share of the way back to 1 per sample
};

constexpr float kLimiterCeiling = 32000;

void LimiterInit(Limiter& l, int outRate);
void Limit(Limiter& l, const float* in, int16_t* out, int frames);

}  // namespace host
