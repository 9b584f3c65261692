// Sound: render speed of the driver and chip against the chip alone, and
// how far note starts in the rendered audio lie from their ideal times.
#include <adplug/cmf.h>
#include <adplug/fprovide.h>
#include <adplug/nemuopl.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tests/sound/sound_fixture.h"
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

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// What each side's render costs and nothing else: the callgrind comparison
// (bench/callgrind_render.sh) counts the instructions of these two alone.
__attribute__((noinline)) void RenderWithAdplug(CcmfPlayer& player, CNemuopl& opl, double seconds) {
    std::vector<short> buf(2 * soundtest::kRate);  // room for stereo
    double due = 0;
    long done = 0, total = long(seconds * soundtest::kRate);
    while (done < total) {
        player.update();
        due += soundtest::kRate / player.getrefresh();
        long n = std::min(long(due) - done, total - done);
        for (long left = n; left > 0;) {
            int block = int(std::min<long>(left, soundtest::kRate));
            opl.update(buf.data(), block);
            left -= block;
        }
        done += n;
    }
}

__attribute__((noinline)) void RenderWithOurs(host::OfflineCard& card, double seconds) {
    card.RenderSeconds(seconds);
}

// The whole file through libadplug's own CMF player on the same emulator at
// the same output rate, the way AdPlug plays it: an update, then the samples
// up to the next one.
double AdplugSeconds(const std::string& path, double seconds) {
    CNemuopl opl(soundtest::kRate);
    CcmfPlayer player(&opl);
    if (!player.load(path, CProvider_Filesystem())) return -1;
    player.rewind(0);
    double start = ThreadSeconds();
    RenderWithAdplug(player, opl, seconds);
    return ThreadSeconds() - start;
}

// The register writes CcmfPlayer makes, at the chip sample each falls on.
struct RecordingOpl : Copl {
    std::vector<Write>* writes = nullptr;
    const double* now = nullptr;
    void write(int reg, int value) override { writes->push_back({uint64_t(*now), reg, value}); }
    void init() override {}
};

std::vector<Write> AdplugWrites(const std::string& path, double seconds) {
    std::vector<Write> writes;
    double now = 0;
    RecordingOpl opl;
    opl.writes = &writes, opl.now = &now;
    CcmfPlayer player(&opl);
    if (!player.load(path, CProvider_Filesystem())) return writes;
    player.rewind(0);
    while (now < seconds * host::kChipRate) {
        player.update();
        now += host::kChipRate / player.getrefresh();
    }
    return writes;
}

std::vector<Write> OurWrites(const std::vector<uint8_t>& image, double seconds) {
    std::vector<Write> writes;
    auto d = std::make_unique<host::MusicDriver>();
    host::DriverInit(*d, soundtest::kRate);
    d->chip.watch = Record;
    d->chip.watchContext = &writes;
    size_t music = size_t(soundtest::Word(image, 8));
    host::DriverSetClock(*d, uint32_t(std::lround(1193180.0 / soundtest::Word(image, 12))));
    host::DriverSetInstruments(*d, image.data() + soundtest::Word(image, 6), soundtest::Word(image, 36));
    host::DriverPlay(*d, image.data() + music, image.size() - music);
    std::vector<int16_t> out(1024);
    for (long done = 0; done < long(seconds * soundtest::kRate); done += 1024) host::DriverRender(*d, out.data(), 1024);
    return writes;
}

// The bare emulator on a register stream: what the chip itself costs.
double EmulatorSeconds(const std::vector<Write>& writes, double seconds) {
    auto chip = std::make_unique<opl3_chip>();
    OPL3_Reset(chip.get(), host::kChipRate);
    OPL3_WriteReg(chip.get(), 0x01, 0x20);
    size_t next = 0;
    int16_t buf[2];
    double start = ThreadSeconds();
    for (uint64_t s = 0; s < uint64_t(seconds * host::kChipRate); ++s) {
        for (; next < writes.size() && writes[next].sample <= s; ++next)
            OPL3_WriteReg(chip.get(), uint16_t(writes[next].reg), uint8_t(writes[next].value));
        OPL3_Generate(chip.get(), buf);
    }
    benchmark::DoNotOptimize(buf);
    return ThreadSeconds() - start;
}

double OurSeconds(const std::vector<uint8_t>& image, double seconds) {
    auto card = std::make_unique<host::OfflineCard>();
    card->keepSamples = false;
    soundtest::StartImage(*card, image);
    double start = ThreadSeconds();
    RenderWithOurs(*card, seconds);
    return ThreadSeconds() - start;
}

struct RenderCase {
    std::string path;
    std::vector<uint8_t> image;
    double seconds;
};

RenderCase RenderFile(int which) {
    RenderCase c;
    if (which == 0) {
        c.path = std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf";
        std::ifstream in(c.path, std::ios::binary);
        c.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        c.seconds = 30;
    } else {
        c.image = NineVoiceSong(kSeconds);
        c.path = "/tmp/stavit-bench-nine.cmf";
        std::ofstream(c.path, std::ios::binary).write(reinterpret_cast<const char*>(c.image.data()),
                                                      long(c.image.size()));
        c.seconds = kSeconds;
    }
    return c;
}

// Driver + chip + resampler + limiter against libadplug's CcmfPlayer, turn
// about in one run. "ratio" is our CPU time over theirs, each side's fastest
// pass (a busy machine slows single passes); "ratio_mean" over all passes.
// The goal: at most 1. The bare emulator replaying each side's register
// stream tells the chip's share apart: "emulator_ratio" compares the chip
// work itself (playing every note of a file costs the emulator more than
// dropping some), "rest_ours_ms" and "rest_adplug_ms" are what the two
// players cost besides it.
void BM_RenderAgainstAdplug(benchmark::State& state) {
    RenderCase c = RenderFile(int(state.range(0)));
    std::vector<Write> ourWrites = OurWrites(c.image, c.seconds), theirWrites = AdplugWrites(c.path, c.seconds);
    double ours = 0, theirs = 0;
    double best[4] = {1e9, 1e9, 1e9, 1e9};  // ours, theirs, our emulator, their emulator
    for (auto _ : state) {
        double o = OurSeconds(c.image, c.seconds), t = AdplugSeconds(c.path, c.seconds);
        if (t < 0 || theirWrites.empty()) return state.SkipWithError("libadplug could not load the file");
        ours += o, theirs += t;
        double each[4] = {o, t, EmulatorSeconds(ourWrites, c.seconds), EmulatorSeconds(theirWrites, c.seconds)};
        for (int k = 0; k < 4; ++k) best[k] = std::min(best[k], each[k]);
    }
    state.counters["ours_ms"] = 1000 * best[0];
    state.counters["adplug_ms"] = 1000 * best[1];
    state.counters["ratio"] = best[0] / best[1];
    state.counters["ratio_mean"] = ours / theirs;
    state.counters["emulator_ratio"] = best[2] / best[3];
    state.counters["rest_ours_ms"] = 1000 * (best[0] - best[2]);
    state.counters["rest_adplug_ms"] = 1000 * (best[1] - best[3]);
    state.SetLabel(state.range(0) == 0 ? "michaeld.cmf, 30 s" : "nine voices, 10 s");
}
BENCHMARK(BM_RenderAgainstAdplug)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);

// One pass of each side, for bench/callgrind_render.sh: instruction counts do
// not depend on the machine's load, so one pass of each tells the ratio.
void BM_RenderOnce(benchmark::State& state) {
    RenderCase c = RenderFile(int(state.range(0)));
    for (auto _ : state)
        if (OurSeconds(c.image, c.seconds) < 0 || AdplugSeconds(c.path, c.seconds) < 0)
            return state.SkipWithError("libadplug could not load the file");
    state.SetLabel(state.range(0) == 0 ? "michaeld.cmf, 30 s" : "nine voices, 10 s");
}
BENCHMARK(BM_RenderOnce)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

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
        auto resampler = std::make_unique<host::Resampler>();
        host::ResamplerInit(*resampler, soundtest::kRate);
        auto next = [](Replay& rp) -> int32_t {
            while (rp.next < rp.writes->size() && (*rp.writes)[rp.next].sample <= rp.chip.clock) {
                const Write& w = (*rp.writes)[rp.next++];
                host::ChipWrite(rp.chip, w.reg, w.value);
            }
            return host::ChipSample(rp.chip);
        };
        for (int i = 0; i < kSeconds * soundtest::kRate / 256; ++i) {
            float* in = host::ResampleInput(*resampler);
            for (int k = 0, needs = host::ResampleNeeds(*resampler, 256); k < needs; ++k) in[k] = float(next(*r));
            host::Resample(*resampler, out.data(), 256);
        }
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
