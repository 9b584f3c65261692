#include "host/sound/opl_chip.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace host {

namespace {

// Slots 0-17 are the two operators of the nine OPL2 channels.
bool AllSlotsAtRest(const opl3_chip& chip) {
    for (int i = 0; i < 18; ++i)
        if (chip.slot[i].key != 0 || chip.slot[i].eg_rout < 0x1ff) return false;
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

int16_t ChipSample(OplChip& c) {
    ++c.clock;
    if (c.silent) return 0;
    int16_t buf[2];
    OPL3_Generate(&c.chip, buf);
    // Checking the 18 envelopes is cheap next to a sample, but not free.
    if (buf[0] == 0 && AllSlotsAtRest(c.chip)) c.silent = true;
    return buf[0];  // OPL2 mode sends every channel to both outputs
}

void ResamplerInit(Resampler& r, int outRate) {
    r.outRate = outRate > 0 ? outRate : 48000;
    r.frac = 0;
    r.head = 0;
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

void Resample(Resampler& r, int16_t* out, int frames, int16_t (*next)(void*), void* context) {
    for (int i = 0; i < frames; ++i) {
        const float* window = &r.history[r.head];
        double pos = double(r.frac) * kResamplePhases / r.outRate;
        int ph = int(pos);
        float t = float(pos - ph);
        const float* k0 = r.kernel[ph];
        const float* k1 = r.kernel[ph + 1];
        float y = 0;
        for (int j = 0; j < kResampleTaps; ++j) y += window[j] * (k0[j] + t * (k1[j] - k0[j]));
        out[i] = int16_t(std::clamp(std::lround(y), -32768L, 32767L));
        for (r.frac += kChipRate; r.frac >= r.outRate; r.frac -= r.outRate) {
            float x = next(context);
            r.history[r.head] = x;
            r.history[r.head + kResampleTaps] = x;
            r.head = (r.head + 1) % kResampleTaps;
        }
    }
}

}  // namespace host
