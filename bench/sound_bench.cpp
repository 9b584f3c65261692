// Sound: render speed of the driver and chip against the chip alone, and
// how far note starts in the rendered audio lie from their ideal times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../tests/sound/sound_test_util.h"
#include "host/sound/driver_card.h"
#include "host/sound/music_driver.h"
#include "host/sound/opl_chip.h"

namespace {

using soundtest::kPiano;
using soundtest::kSine;
using soundtest::MakeImage;

void Delta(std::vector<uint8_t>& m, int ticks) {
    if (ticks >= 128) m.push_back(uint8_t(0x80 | (ticks >> 7)));
    m.push_back(uint8_t(ticks & 0x7F));
}

// Nine voices in eighth notes (24 ticks at 96 per second) for the given seconds.
std::vector<uint8_t> NineVoiceSong(int seconds) {
    std::vector<uint8_t> m = {0x00, 0xB0, 0x67, 0x00};
    for (int c = 0; c < 9; ++c) m.insert(m.end(), {0x00, uint8_t(0xC0 + c), uint8_t(c % 2)});
    const int chord[9] = {36, 43, 48, 52, 55, 60, 64, 67, 72};
    for (int step = 0; step < seconds * 4; ++step) {
        int shift = (step / 8) % 4 * 2;
        for (int c = 0; c < 9; ++c) m.insert(m.end(), {0x00, uint8_t(0x90 + c), uint8_t(chord[c] + shift), 100});
        Delta(m, 24);
        for (int c = 0; c < 9; ++c) {
            m.insert(m.end(), {uint8_t(0x90 + c), uint8_t(chord[c] + shift), 0});
            if (c < 8) m.push_back(0);
        }
    }
    m.insert(m.end(), {0x00, 0xFF, 0x2F});
    return MakeImage({kPiano, kSine}, m);
}

struct Write {
    uint64_t sample;
    int reg, value;
};

void Record(void* context, uint64_t sample, int reg, int value) {
    static_cast<std::vector<Write>*>(context)->push_back({sample, reg, value});
}

constexpr int kSeconds = 10;

void BM_DriverAndChip(benchmark::State& state) {
    std::vector<uint8_t> image = NineVoiceSong(kSeconds);
    double rendered = 0;
    for (auto _ : state) {
        host::OfflineCard card;
        card.keepSamples = false;
        soundtest::StartImage(card, image);
        card.RenderSeconds(kSeconds);
        rendered += kSeconds;
    }
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter(rendered, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DriverAndChip)->Unit(benchmark::kMillisecond);

// An idle card (nothing sounding) rendering in 10 ms blocks, as the audio
// thread does all the time: the goal is well under 1 % of a CPU.
void BM_IdleCard(benchmark::State& state) {
    host::OfflineCard card;
    card.keepSamples = false;
    double rendered = 0;
    for (auto _ : state) {
        card.Render(soundtest::kRate / 100);
        rendered += 0.01;
    }
    // CPU seconds per hundredth of a second of audio: percent of a CPU.
    state.counters["cpu_percent"] =
        benchmark::Counter(rendered / 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IdleCard);

// The same register stream replayed into the chip and resampler alone.
void BM_ChipAlone(benchmark::State& state) {
    std::vector<Write> writes;
    {
        // The register stream of the driver playing the song.
        auto d = std::make_unique<host::MusicDriver>();
        host::DriverInit(*d, soundtest::kRate);
        d->chip.watch = Record;
        d->chip.watchContext = &writes;
        std::vector<uint8_t> image = NineVoiceSong(kSeconds);
        size_t music = size_t(soundtest::Word(image, 8));
        host::DriverSetInstruments(*d, image.data() + soundtest::Word(image, 6), soundtest::Word(image, 36));
        host::DriverPlay(*d, image.data() + music, image.size() - music);
        std::vector<int16_t> out(1024);
        for (int i = 0; i < kSeconds * soundtest::kRate / 1024; ++i) host::DriverRender(*d, out.data(), 1024);
    }
    struct Replay {
        host::OplChip chip;
        const std::vector<Write>* writes;
        size_t next = 0;
    };
    double rendered = 0;
    std::vector<float> out(1024);
    for (auto _ : state) {
        auto r = std::make_unique<Replay>();
        host::ChipReset(r->chip);
        r->chip.clock = 0;
        r->writes = &writes;
        host::Resampler resampler;
        host::ResamplerInit(resampler, soundtest::kRate);
        auto next = [](void* ctx) -> int32_t {
            Replay& rp = *static_cast<Replay*>(ctx);
            while (rp.next < rp.writes->size() && (*rp.writes)[rp.next].sample <= rp.chip.clock) {
                const Write& w = (*rp.writes)[rp.next++];
                host::ChipWrite(rp.chip, w.reg, w.value);
            }
            return host::ChipSample(rp.chip);
        };
        for (int i = 0; i < kSeconds * soundtest::kRate / 1024; ++i)
            host::Resample(resampler, out.data(), 1024, next, r.get());
        benchmark::DoNotOptimize(out.data());
        rendered += kSeconds;
    }
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter(rendered, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChipAlone)->Unit(benchmark::kMillisecond);

// Notes of the sine separated by silence, at several clock rates: each start
// found in the audio against tick x divisor / 1193180. The resampler's delay
// is the same for every note; the spread around it is the timing error.
void BM_EventTiming(benchmark::State& state) {
    int ticksPerSecond = int(state.range(0));
    std::vector<uint8_t> m;
    std::vector<int> ticks;
    int tick = 0;
    for (int k = 0; k < 40; ++k) {
        int gap = 7 + (k * 13) % 29;
        Delta(m, gap);
        tick += gap;
        ticks.push_back(tick);
        m.insert(m.end(), {0x90, 0x45, 0x7F});
        Delta(m, 5);
        tick += 5;
        m.insert(m.end(), {0x90, 0x45, 0x00});
        Delta(m, 40);  // silence between notes
        tick += 40;
        m.insert(m.end(), {0xB0, 0x7B, 0x00});
    }
    m.insert(m.end(), {0x00, 0xFF, 0x2F});
    std::vector<uint8_t> image = MakeImage({{0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0}},
                                           m, ticksPerSecond);
    double seconds = tick / double(ticksPerSecond) + 1;
    double worst = 0, latency = 0;
    for (auto _ : state) {
        host::OfflineCard card;
        soundtest::StartImage(card, image);
        card.RenderSeconds(seconds);
        double divisor = std::lround(1193180.0 / ticksPerSecond);
        std::vector<double> errors;
        size_t from = 0;
        for (int t : ticks) {
            double ideal = t * divisor / 1193180.0 * soundtest::kRate;
            size_t i = std::max(from, size_t(std::max(0.0, ideal - 200)));
            while (i < card.samples.size() && std::abs(card.samples[i]) < 200) ++i;
            errors.push_back(double(i) - ideal);
            from = i + size_t(0.03 * soundtest::kRate);
        }
        std::vector<double> sorted = errors;
        std::sort(sorted.begin(), sorted.end());
        latency = sorted[sorted.size() / 2];
        worst = 0;
        for (double e : errors) worst = std::max(worst, std::abs(e - latency));
    }
    state.counters["latency_samples"] = latency;
    state.counters["max_error_samples"] = worst;
}
BENCHMARK(BM_EventTiming)->Arg(96)->Arg(100)->Arg(37)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
