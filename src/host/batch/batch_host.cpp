#include "host/batch/batch_host.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "formats/vgm_file.h"

namespace host {

namespace {

constexpr int kBlock = kExportRate / 100;     // 10 ms: how closely the end is found
constexpr int kMostTail = 2 * kExportRate;    // the last notes' release
// Before the end a rendering without sound sounds again for this long, so
// that the notes sounding at the end have near the level they have with
// sound all along.
constexpr long long kSoundedBeforeEnd = 4 * kExportRate;

// The chip's writes into a VGM log.
void VgmWatch(void* log, uint64_t chipSample, int reg, int value) {
    VgmWrite(*static_cast<VgmLog*>(log), chipSample, kChipRate, reg, value);
}

bool AllZero(const int16_t* s, size_t n) {
    return std::all_of(s, s + n, [](int16_t v) { return v == 0; });
}

// "label  42%" on stderr, rewritten in place; only on a terminal, and only
// once the work has taken a second.
struct Progress {
    std::string label;
    bool terminal = isatty(STDERR_FILENO) == 1;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(), last = start;
    bool shown = false;
    bool finished = true;  // false: the line ends where the work stopped

    void Show(double fraction) {
        if (!terminal) return;
        auto now = std::chrono::steady_clock::now();
        if (now - start < std::chrono::seconds(1) || (shown && now - last < std::chrono::milliseconds(100)))
            return;
        last = now;
        shown = true;
        int percent = int(std::clamp(fraction, 0.0, 1.0) * 100);
        std::fprintf(stderr, "\r%s %3d%%", label.c_str(), percent);
        std::fflush(stderr);
    }
    ~Progress() {
        if (shown) std::fprintf(stderr, "%s\n", finished ? ("\r" + label + " 100%").c_str() : "");
    }
};

}  // namespace

BatchHost::BatchHost(Tuning tuning) : card_(kExportRate), twin_(kExportRate) {
    card_.SetTuning(tuning);
    card_.keepSamples = false;
    twin_.SetTuning(tuning);
    twin_.keepSamples = false;
    OplChip& twin = twin_.Chip();
    twin.dry = true;
    twin.watch = ChipQuietWatch;
    twin.watchContext = &quiet_;
    // A file past the size limit then fails as on a full disk, with its
    // message and no temporary file left, instead of ending the program.
    signal(SIGXFSZ, SIG_IGN);
}

RenderedMusic BatchHost::RenderMusic(double maxSeconds, double expectedSeconds, const std::string& label,
                                     const SampleTaker& take, bool sound) {
    RenderedMusic out;
    const long long most = std::llround(std::max(maxSeconds, 0.0) * kExportRate);
    const double expected = expectedSeconds > 0 ? expectedSeconds * kExportRate : double(most);
    Progress progress{label};
    card_.samples.clear();
    card_.keepSamples = true;
    OplChip& chip = card_.Chip();
    // One block rendered into the card's samples and handed over.
    auto block = [&](int n) {
        card_.samples.clear();
        card_.Render(n);
        out.frames += n;
        out.refused = !(sound ? take(card_.samples.data(), card_.samples.size()) : take(nullptr, 0));
        return !out.refused;
    };
    // A song may set the status byte to 0 with its marker controller before
    // it ends; it plays on to its end of track all the same.
    const long long end = std::llround(std::max(expectedSeconds, 0.0) * kExportRate);
    // Cut short, the music has no tail to find.
    const long long soundFrom = most < end ? most : sound ? 0 : QuietBefore(end - kSoundedBeforeEnd, most, end);
    while (card_.StatusByte() != 0 || out.frames < end) {
        if (out.frames >= most) {
            out.cut = true;
            break;
        }
        const int n = int(std::min<long long>(kBlock, most - out.frames));
        chip.dry = !sound && out.frames + n <= soundFrom;
        if (!block(n)) break;
        progress.Show(double(out.frames) / std::max(expected, 1.0));
    }
    chip.dry = false;
    // The notes ended with the music fade at their own release.
    for (int tail = 0; !out.cut && !out.refused && tail < kMostTail; tail += kBlock) {
        if (!block(kBlock) || AllZero(card_.samples.data(), kBlock)) break;
    }
    card_.keepSamples = false;
    card_.samples.clear();
    card_.samples.shrink_to_fit();
    progress.finished = !out.refused;
    TwinCatchUp();
    return out;
}

long long BatchHost::QuietBefore(long long soundFrom, long long most, long long end) {
    if (!twinInStep_ || twin_.rendered != card_.rendered || soundFrom <= 0) return 0;
    // For each operator, the latest frame at or before soundFrom from which a
    // chip that sounds gives it the envelope it has with sound all along: one
    // at which it is at rest, or the start of the block of a key-on whose
    // note came to a held sustain.
    long long settled[18] = {}, keyed[18] = {};
    uint32_t keyOns[18] = {};
    long long frames = 0;
    // The same blocks as the rendering, without its tail.
    while ((twin_.StatusByte() != 0 || frames < end) && frames < most) {
        const int n = int(std::min<long long>(kBlock, most - frames));
        twin_.Render(n);
        const uint32_t unsettled = ChipUnsettledSlots(quiet_, twin_.Chip().clock);
        for (int s = 0; s < 18; ++s) {
            const ChipQuiet::Slot& slot = quiet_.slots[s];
            if (slot.keyOns != keyOns[s]) keyed[s] = frames, keyOns[s] = slot.keyOns;
            if (!(unsettled >> s & 1))
                settled[s] = std::max(settled[s], std::min(slot.down ? keyed[s] : frames + n, soundFrom));
        }
        frames += n;
    }
    // An operator at rest at the end sounds the same after it, whatever it
    // did before; one still sounding must sound from a moment it was settled.
    const uint32_t sounding = ChipSoundingSlots(quiet_, twin_.Chip().clock);
    long long from = soundFrom;
    for (int s = 0; s < 18; ++s)
        if (sounding >> s & 1) from = std::min(from, settled[s]);
    return from;
}

void BatchHost::TwinCatchUp() {
    if (twin_.rendered > card_.rendered) twinInStep_ = false;
    if (twinInStep_) twin_.Render(int(card_.rendered - twin_.rendered));
}

void BatchHost::LogChip(VgmLog* log) {
    OplChip& chip = card_.Chip();
    if (log) VgmBegin(*log, chip.clock);
    chip.watch = log ? VgmWatch : nullptr;
    chip.watchContext = log;
}

}  // namespace host
