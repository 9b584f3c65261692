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
int16_t ChipSample(OplChip& c);  // one sample at kChipRate

// Windowed-sinc interpolation from kChipRate to the output rate.
constexpr int kResampleTaps = 32;
constexpr int kResamplePhases = 256;

struct Resampler {
    int outRate = 48000;
    int64_t frac = 0;                     // position between inputs, in 1/outRate units
    float history[2 * kResampleTaps] = {};  // each input written twice: one window is contiguous
    int head = 0;
    float kernel[kResamplePhases + 1][kResampleTaps] = {};
};

void ResamplerInit(Resampler& r, int outRate);
// Fills out[0..frames) pulling chip-rate samples from next(context) as needed.
void Resample(Resampler& r, int16_t* out, int frames, int16_t (*next)(void*), void* context);

}  // namespace host
