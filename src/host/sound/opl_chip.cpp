#include "host/sound/opl_chip.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace host {

namespace {

bool SlotAtRest(const opl3_slot& slot) { return slot.key == 0 && slot.eg_rout >= 0x1ff; }

// Slots 0-17 are the two operators of the nine OPL2 channels.
bool AllSlotsAtRest(const opl3_chip& chip) {
    for (int i = 0; i < 18; ++i)
        if (!SlotAtRest(chip.slot[i])) return false;
    return true;
}

double BesselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-12) break;
    }
    return sum;
}

}  // namespace

void ChipReset(OplChip& c) {
    OPL3_Reset(&c.chip, kChipRate);
    ChipWrite(c, 0x01, 0x20);  // waveform select enabled, as on a real OPL2
    c.silent = true;
}

void ChipWrite(OplChip& c, int reg, int value) {
    OPL3_WriteReg(&c.chip, uint16_t(reg & 0xff), uint8_t(value));
    c.silent = false;
    if (c.watch) c.watch(c.watchContext, c.clock, reg, value);
}

int32_t ChipSample(OplChip& c) {
    ++c.clock;
    if (c.silent) return 0;
    int16_t buf[2];
    OPL3_Generate(&c.chip, buf);
    // OPL2 mode sends every channel to both outputs; mixbuff[0] is the left
    // sum as it stood before clipping.
    int32_t sum = c.chip.mixbuff[0];
    // Checking the 18 envelopes is cheap next to a sample, but not free.
    if (sum == 0 && AllSlotsAtRest(c.chip)) c.silent = true;
    return sum;
}

bool ChipChannelAtRest(const OplChip& c, int channel) {
    const opl3_channel& ch = c.chip.channel[channel];
    return SlotAtRest(*ch.slots[0]) && SlotAtRest(*ch.slots[1]);
}

bool ChipAtRest(const OplChip& c) { return AllSlotsAtRest(c.chip); }

void ResamplerInit(Resampler& r, int outRate) {
    r.outRate = outRate > 0 ? outRate : 48000;
    r.frac = 0;
    r.head = 0;
    r.zeros = kResampleTaps;
    std::fill(std::begin(r.history), std::end(r.history), 0.0f);
    const double cutoff = 0.44 * std::min(r.outRate, kChipRate);  // Hz
    const double fc = 2 * cutoff / kChipRate;                      // of the chip's Nyquist
    const double beta = 8.0, half = kResampleTaps / 2;
    const int centre = kResampleTaps / 2 - 1;
    for (int ph = 0; ph <= kResamplePhases; ++ph) {
        double f = double(ph) / kResamplePhases, sum = 0, taps[kResampleTaps];
        for (int j = 0; j < kResampleTaps; ++j) {
            double d = j - (centre + f);
            double x = fc * d;
            double sinc = std::fabs(x) < 1e-9 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            double w = d / half;
            double window = std::fabs(w) >= 1 ? 0.0 : BesselI0(beta * std::sqrt(1 - w * w)) / BesselI0(beta);
            taps[j] = fc * sinc * window;
            sum += taps[j];
        }
        for (int j = 0; j < kResampleTaps; ++j) r.kernel[ph][j] = float(taps[j] / sum);
    }
}

void Resample(Resampler& r, float* out, int frames, int32_t (*next)(void*), void* context) {
    for (int i = 0; i < frames; ++i) {
        const float* window = &r.history[r.head];
        double pos = double(r.frac) * kResamplePhases / r.outRate;
        int ph = int(pos);
        float t = float(pos - ph);
        const float* k0 = r.kernel[ph];
        const float* k1 = r.kernel[ph + 1];
        float y = 0;
        if (r.zeros < kResampleTaps)  // an idle card costs next to nothing
            for (int j = 0; j < kResampleTaps; ++j) y += window[j] * (k0[j] + t * (k1[j] - k0[j]));
        out[i] = y;
        for (r.frac += kChipRate; r.frac >= r.outRate; r.frac -= r.outRate) {
            float x = float(next(context));
            r.zeros = x == 0 ? std::min(r.zeros + 1, kResampleTaps) : 0;
            r.history[r.head] = x;
            r.history[r.head + kResampleTaps] = x;
            r.head = (r.head + 1) % kResampleTaps;
        }
    }
}

void LimiterInit(Limiter& l, int outRate) {
    l.gain = 1;
    l.recovery = float(1 - std::exp(-1.0 / (0.1 * std::max(outRate, 1))));
}

void Limit(Limiter& l, const float* in, int16_t* out, int frames) {
    for (int i = 0; i < frames; ++i) {
        float level = std::fabs(in[i]) * l.gain;
        if (level > kLimiterCeiling) l.gain *= kLimiterCeiling / level;
        out[i] = int16_t(std::lround(in[i] * l.gain));
        l.gain += (1 - l.gain) * l.recovery;
    }
}

}  // namespace host
