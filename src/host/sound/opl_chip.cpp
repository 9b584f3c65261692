#include "host/sound/opl_chip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>
#include <type_traits>

namespace host {

// The emulator's own state tells when the chip has fallen silent (every key
// up, every envelope at rest) and gives the sum of the channels before it is
// clipped to 16 bits. Those fields are checked here against each libadplug
// release (the build passes its version); tests check what they mean.
static_assert(std::is_same_v<decltype(opl3_chip::mixbuff), int32_t[2]> &&
                  std::is_same_v<decltype(opl3_slot::eg_rout), int16_t> &&
                  std::is_same_v<decltype(opl3_slot::key), uint8_t> &&
                  std::extent_v<decltype(opl3_chip::slot)> >= 18,
              "libadplug's opl3_chip changed: ChipSample reads mixbuff, eg_rout and key");
static_assert(std::string_view(STAVIT_ADPLUG_VERSION) == "2.3.3",
              "a libadplug release not checked yet: see that opl3_chip::mixbuff[0] is still the "
              "unclipped sum of the sample OPL3_Generate made and that a slot with key 0 and "
              "eg_rout 0x1ff is silent, then add the version here");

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

namespace {

// One sample of a chip that is not silent yet.
inline int32_t Generate(OplChip& c) {
    int16_t buf[2];
    OPL3_Generate(&c.chip, buf);
    // OPL2 mode sends every channel to both outputs; mixbuff[0] is the left
    // sum as it stood before clipping.
    int32_t sum = c.chip.mixbuff[0];
    // Checking the 18 envelopes is cheap next to a sample, but not free.
    if (sum == 0 && AllSlotsAtRest(c.chip)) c.silent = true;
    return sum;
}

}  // namespace

int32_t ChipSample(OplChip& c) {
    ++c.clock;
    return c.silent || c.dry ? 0 : Generate(c);
}

void ChipRender(OplChip& c, float* out, int count) {
    c.clock += uint64_t(count);
    int i = 0;
    if (!c.silent && !c.dry)
        for (; i < count; ++i) {
            int32_t sum = Generate(c);
            out[i] = float(sum);
            if (sum == 0 && c.silent) {
                ++i;
                break;
            }
        }
    std::fill(out + i, out + count, 0.0f);
}

bool ChipAtRest(const OplChip& c) { return AllSlotsAtRest(c.chip); }

namespace {

void MakeKernel(float (&kernel)[kResamplePhases + 1][kResampleTaps], int outRate) {
    const double cutoff = 0.44 * std::min(outRate, kChipRate);  // Hz
    const double fc = 2 * cutoff / kChipRate;                    // of the chip's Nyquist
    const double beta = 8.0, half = kResampleTaps / 2, scale = BesselI0(beta);
    const int centre = kResampleTaps / 2 - 1;
    for (int ph = 0; ph <= kResamplePhases; ++ph) {
        double f = double(ph) / kResamplePhases, sum = 0, taps[kResampleTaps];
        for (int j = 0; j < kResampleTaps; ++j) {
            double d = j - (centre + f);
            double x = fc * d;
            double sinc = std::fabs(x) < 1e-9 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            double w = d / half;
            double window = std::fabs(w) >= 1 ? 0.0 : BesselI0(beta * std::sqrt(1 - w * w)) / scale;
            taps[j] = fc * sinc * window;
            sum += taps[j];
        }
        for (int j = 0; j < kResampleTaps; ++j) kernel[ph][j] = float(taps[j] / sum);
    }
}

}  // namespace

void ResamplerInit(Resampler& r, int outRate) {
    r.outRate = outRate > 0 ? outRate : 48000;
    r.frac = 0;
    r.step = kChipRate / r.outRate;
    r.stepFrac = kChipRate % r.outRate;
    r.phaseScale = ((uint64_t(kResamplePhases) << 32) + uint64_t(r.outRate) / 2) / uint64_t(r.outRate);
    r.quiet = kResampleTaps;
    std::fill(std::begin(r.input), std::end(r.input), 0.0f);
    // Every card of a run uses the same rate: the kernel is worked out once.
    static std::mutex mutex;
    static int madeFor = 0;
    static float made[kResamplePhases + 1][kResampleTaps];
    std::lock_guard<std::mutex> lock(mutex);
    if (madeFor != r.outRate) {
        MakeKernel(made, r.outRate);
        madeFor = r.outRate;
    }
    std::memcpy(r.kernel, made, sizeof made);
}

int ResampleRoom(const Resampler& r) {
    return int(std::max<int64_t>(1, (int64_t(kResampleInputs) * r.outRate - r.frac) / kChipRate));
}

int ResampleNeeds(const Resampler& r, int frames) {
    return int((r.frac + int64_t(frames) * kChipRate) / r.outRate);
}

namespace {

// Four lanes at a time (the compiler's vector extension: SSE on x86-64). The
// filter is nearly all that the output stage costs next to the chip, and the
// chip's own cost is the budget for the whole of it.
typedef float Lanes __attribute__((vector_size(16)));

Lanes Load(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The kernel's rows start on 16 bytes.
Lanes LoadAligned(const float* p) { return Load(static_cast<const float*>(__builtin_assume_aligned(p, 16))); }

float Convolve(const float* window, const float* kernel) {
    Lanes sum0 = Load(window) * LoadAligned(kernel), sum1 = Load(window + 4) * LoadAligned(kernel + 4);
    for (int j = 8; j < kResampleTaps; j += 8) {
        sum0 += Load(window + j) * LoadAligned(kernel + j);
        sum1 += Load(window + j + 4) * LoadAligned(kernel + j + 4);
    }
    Lanes s = sum0 + sum1;
    Lanes pairs = s + __builtin_shufflevector(s, s, 1, 0, 3, 2);
    return pairs[0] + pairs[2];  // (s0 + s1) + (s2 + s3)
}

}  // namespace

void Resample(Resampler& r, float* out, int frames) {
    const int inputs = ResampleNeeds(r, frames);
    const float* fresh = ResampleInput(r);
    // Outputs whose whole window is 0 cost next to nothing: an idle card.
    int lastSound = -1;  // index into input of the last input that was not 0
    for (int k = inputs - 1; k >= 0 && lastSound < 0; --k)
        if (fresh[k] != 0) lastSound = kResampleTaps + k;
    if (lastSound < 0 && r.quiet < kResampleTaps) lastSound = kResampleTaps - 1 - r.quiet;
    // the window of each output: the kResampleTaps inputs up to the latest consumed
    const float* window = r.input;
    // Output i's window starts (frac + i * kChipRate) / outRate inputs on: the
    // outputs up to the last window that starts at or before lastSound hold a sound.
    int64_t frac = r.frac;
    const int sounding =
        lastSound < 0 ? 0
                      : int(std::min<int64_t>(frames, ((lastSound + int64_t(1)) * r.outRate - frac + kChipRate - 1) /
                                                          kChipRate));
    // The nearest phase of each, frac * phaseScale rounded, kept as a sum;
    // frac < outRate keeps it within the kernel.
    uint64_t phase = uint64_t(frac) * r.phaseScale + (uint64_t(1) << 31);
    const uint64_t phaseStep = uint64_t(r.stepFrac) * r.phaseScale, phaseWrap = uint64_t(r.outRate) * r.phaseScale;
    int i = 0;
    for (; i < sounding; ++i) {
        out[i] = Convolve(window, r.kernel[phase >> 32]);
        frac += r.stepFrac;
        phase += phaseStep;
        window += r.step;
        if (frac >= r.outRate) frac -= r.outRate, phase -= phaseWrap, ++window;
    }
    std::fill(out + i, out + frames, 0.0f);
    // the rest of the block's outputs are silent, but the position moves on
    r.frac = (frac + int64_t(frames - i) * r.stepFrac) % r.outRate;
    std::memmove(r.input, r.input + inputs, sizeof(float) * kResampleTaps);
    r.quiet = lastSound < 0 ? kResampleTaps : std::min(kResampleTaps, kResampleTaps + inputs - 1 - lastSound);
}

void LimiterInit(Limiter& l, int outRate) {
    l.gain = 1;
    l.recovery = float(1 - std::exp(-1.0 / (0.1 * std::max(outRate, 1))));
}

namespace {

// Rounded half away from zero, without a library call.
int16_t Rounded(float x) { return int16_t(x + (x < 0 ? -0.5f : 0.5f)); }

typedef int32_t Ints __attribute__((vector_size(16)));
typedef int16_t Shorts __attribute__((vector_size(8)));

Ints Bits(Lanes v) {
    Ints b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

Lanes FromBits(Ints b) {
    Lanes v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// The loudest of in[0..frames).
float Peak(const float* in, int frames) {
    const Ints magnitude = Ints{} + 0x7FFFFFFF;
    Lanes peak = {};
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        Lanes level = FromBits(Bits(Load(in + i)) & magnitude);
        peak = peak > level ? peak : level;
    }
    float most = std::max(std::max(peak[0], peak[1]), std::max(peak[2], peak[3]));
    for (; i < frames; ++i) most = std::max(most, std::fabs(in[i]));
    return most;
}

// Rounded, four lanes at a time: each lane's 0.5 takes the sign of its sample.
void RoundAll(const float* in, int16_t* out, int frames) {
    const Ints sign = Ints{} + int32_t(0x80000000u), half = Ints{} + 0x3F000000;
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        Lanes x = Load(in + i);
        Shorts r = __builtin_convertvector(__builtin_convertvector(x + FromBits((Bits(x) & sign) | half), Ints), Shorts);
        std::memcpy(out + i, &r, sizeof r);
    }
    for (; i < frames; ++i) out[i] = Rounded(in[i]);
}

}  // namespace

void Limit(Limiter& l, const float* in, int16_t* out, int frames) {
    // The usual case: nothing to lower, nothing to recover.
    if (l.gain == 1 && Peak(in, frames) <= kLimiterCeiling) return RoundAll(in, out, frames);
    for (int i = 0; i < frames; ++i) {
        float level = std::fabs(in[i]) * l.gain;
        if (level > kLimiterCeiling) l.gain *= kLimiterCeiling / level;
        out[i] = Rounded(in[i] * l.gain);
        l.gain += (1 - l.gain) * l.recovery;
        if (l.gain > 1 - 1e-6f) l.gain = 1;  // back at 1: the next block takes the quick way
    }
}

}  // namespace host
