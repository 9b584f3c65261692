// Our music driver against the sound card's own FM driver: the register
// writes ours makes for a CMF file, tapped from the chip, against the log the
// card's driver (version 1.22) wrote playing the same file, note for note;
// and small files for what those four songs do not show.
#include <adplug/cmf.h>
#include <adplug/fprovide.h>
#include <adplug/opl.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/sound/music_driver.h"
#include "sound_fixture.h"
#include "vgm_reader.h"

namespace {

using soundtest::MakeImage;
using soundtest::Word;

// The timer divisor of the player that made the logs: 1193180 / 96 rounded down.
constexpr uint32_t kLogDivisor = 12428;

constexpr int kOperator[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
constexpr int kDrumOperator[5] = {0x13, 0x14, 0x12, 0x15, 0x11};  // the one whose level a stroke sets
constexpr int kDrumFrequency[5] = {6, 7, 8, 8, 7};

// One key going down or up, or a held note's frequency changing, as the
// chip's registers show it. Voices 0-8 are the melodic channels, 9-13 the
// drums (bass drum, snare, tom-tom, cymbal, hi-hat).
struct KeyEvent {
    enum Kind { On, Off, Retune } kind;
    double seconds;
    uint64_t sample;
    int voice;
    int fnum = 0, block = 0, modulator = 0, carrier = 0;  // for On and Retune
    size_t order = 0;  // among all voices' events
    bool levelsKnown = true;  // false: the levels come from no instrument of the song
};

std::string Describe(const KeyEvent& e) {
    static const char* kKinds[] = {"key-on", "key-off", "retune"};
    return std::string(kKinds[e.kind]) + " voice " + std::to_string(e.voice) + " at " +
           std::to_string(e.seconds) + " s, f-number " + std::to_string(e.fnum) + " block " +
           std::to_string(e.block) + " levels " + std::to_string(e.modulator) + "/" + std::to_string(e.carrier);
}

// The register that marks the card driver's reset in its logs (it writes 0
// there before it loads its default instrument onto each voice), and the
// instrument writes of each such load that follow it.
constexpr int kResetMark = 0x08;
constexpr int kResetWrites = 11;
// The drum operators' first instrument registers: written when a drum gets an instrument.
constexpr int kDrumInstrument[5] = {0x30, 0x34, 0x32, 0x35, 0x31};

// The key events of a run of register writes, each voice's in their order,
// and the values BDh took. A note keyed on and off in one sample sounds
// nothing and is left out. What a sample's writes leave in the registers is
// what it sounds with: a drum stroke takes its frequency and level from there.
//
// With mend set (for the card's logs) the writes are read as we play them
// where the card's driver is at fault: a note its reset forgets, and leaves
// keyed on for ever, ends at the reset, and a later note on that voice is
// keyed on afresh; a note still keyed when the music ends ends there; a drum
// struck with no instrument of its own since the reset has levels from no
// record of the song, and those are not compared.
struct Taps {
    double rate = 1;  // samples per second
    bool mend = false;
    uint8_t regs[256] = {};
    bool keyed[9] = {};
    bool drumInstrument[5] = {};
    int resetWrites = 0;  // of a reset's instrument load still to come
    std::vector<KeyEvent> events[14];
    std::vector<int> rhythm;  // BDh, each change
    std::vector<size_t> strokes;  // drums struck in the current sample: index into their events
    std::vector<int> strokeVoices;
    uint64_t now = 0;
    size_t count = 0;
    int strayWrites = 0;  // to registers no note or instrument uses (timers, test, CSM)
    std::vector<uint64_t> loads[9];  // samples at which an instrument went on a voice keyed on

    void Settle() {
        for (size_t k = 0; k < strokes.size(); ++k) {
            int p = strokeVoices[k] - 9, f = kDrumFrequency[p];
            KeyEvent& e = events[strokeVoices[k]][strokes[k]];
            e.fnum = regs[0xA0 + f] | (regs[0xB0 + f] & 3) << 8;
            e.block = regs[0xB0 + f] >> 2 & 7;
            e.modulator = p == 0 ? regs[0x40 + kOperator[6]] : 0;
            e.carrier = regs[0x40 + kDrumOperator[p]];
            e.levelsKnown = !mend || drumInstrument[p];
        }
        strokes.clear();
        strokeVoices.clear();
    }
    void Add(uint64_t sample, KeyEvent::Kind kind, int voice) {
        std::vector<KeyEvent>& list = events[voice];
        if (kind == KeyEvent::Off && !list.empty() && list.back().kind == KeyEvent::On &&
            list.back().sample == sample) {  // keyed on and off at once: no note
            list.pop_back();
            return;
        }
        KeyEvent e{kind, double(sample) / rate, sample, voice};
        e.order = count++;
        if (voice < 9) {
            e.fnum = regs[0xA0 + voice] | (regs[0xB0 + voice] & 3) << 8;
            e.block = regs[0xB0 + voice] >> 2 & 7;
            e.modulator = regs[0x40 + kOperator[voice]];
            e.carrier = regs[0x43 + kOperator[voice]];
        }
        list.push_back(e);
    }
    void Write(uint64_t sample, int reg, int value) {
        if (sample != now) Settle(), now = sample;
        uint8_t old = regs[reg];
        regs[reg] = uint8_t(value);
        if (reg >= 0x02 && reg < 0x20) ++strayWrites;
        for (int c = 0; c < 9; ++c)
            if (reg == 0x20 + kOperator[c] && keyed[c] && (loads[c].empty() || loads[c].back() != sample))
                loads[c].push_back(sample);
        if (mend && reg == kResetMark) {
            for (int c = 0; c < 9; ++c)
                if (keyed[c]) Add(sample, KeyEvent::Off, c), keyed[c] = false;
            std::fill(std::begin(drumInstrument), std::end(drumInstrument), false);
            resetWrites = kResetWrites;
            return;
        }
        if (resetWrites > 0) {
            --resetWrites;
        } else {
            for (int p = 0; p < 5; ++p) drumInstrument[p] |= reg == kDrumInstrument[p];
        }
        if (reg >= 0xB0 && reg <= 0xB8) {
            int c = reg - 0xB0;
            bool was = keyed[c], is = value & 0x20;
            keyed[c] = is;
            if (is && !was) Add(sample, KeyEvent::On, c);
            if (was && !is) Add(sample, KeyEvent::Off, c);
            if (was && is && old != value) Add(sample, KeyEvent::Retune, c);
        } else if (reg >= 0xA0 && reg <= 0xA8 && keyed[reg - 0xA0] && old != value) {
            Add(sample, KeyEvent::Retune, reg - 0xA0);
        }
        if (reg == 0xBD) {
            if (rhythm.empty() || rhythm.back() != value) rhythm.push_back(value);
            for (int p = 0; p < 5; ++p) {
                int bit = 0x10 >> p;
                bool was = (old & 0x20) && (old & bit), is = (value & 0x20) && (value & bit);
                if (is && !was) {
                    Add(sample, KeyEvent::On, 9 + p);
                    strokes.push_back(events[9 + p].size() - 1);
                    strokeVoices.push_back(9 + p);
                }
                if (was && !is) Add(sample, KeyEvent::Off, 9 + p);
            }
        }
    }
    // A retune that the same sample's key-on or a later write of it covers is
    // part of that note's start. With mend, notes still keyed at the last
    // write (the driver's end of the music) end there.
    void Finish() {
        Settle();
        if (mend)
            for (int c = 0; c < 9; ++c)
                if (keyed[c]) Add(now, KeyEvent::Off, c), keyed[c] = false;
        for (std::vector<KeyEvent>& list : events) {
            std::vector<KeyEvent> kept;
            for (const KeyEvent& e : list) {
                if (e.kind == KeyEvent::Retune && !kept.empty() && kept.back().sample == e.sample &&
                    kept.back().kind != KeyEvent::Off) {
                    kept.back().fnum = e.fnum, kept.back().block = e.block;
                    continue;
                }
                kept.push_back(e);
            }
            list = kept;
        }
    }
};

void Watch(void* context, uint64_t sample, int reg, int value) {
    static_cast<Taps*>(context)->Write(sample, reg, value);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Our driver on the image, started as playback starts it, with the program's
// divisor, for the given seconds, in card tuning (and so on the card's clock).
// table: the voice table as it is left, each voice's channel or "-" for unused.
std::unique_ptr<Taps> Play(const std::vector<uint8_t>& image, double seconds, std::string* table = nullptr) {
    auto d = std::make_unique<host::MusicDriver>();
    auto taps = std::make_unique<Taps>();
    taps->rate = host::kChipRate;
    d->tuning = host::Tuning::Card;  // before the clock and the first note
    int ticks = Word(image, 12);
    soundtest::StartDriver(*d, image, uint32_t(std::lround(double(host::kTimerClock) / (ticks ? ticks : 96))),
                           Watch, taps.get());
    soundtest::RenderDriver(*d, seconds);
    taps->Finish();
    if (table) {
        table->clear();
        for (const host::FmVoice& v : d->voices)
            *table += (table->empty() ? "" : " ") + (v.channel < 0 ? std::string("-") : std::to_string(v.channel));
    }
    return taps;
}

std::unique_ptr<Taps> ReadLog(const vgm::File& log) {
    auto taps = std::make_unique<Taps>();
    taps->rate = vgm::kRate;
    taps->mend = true;
    for (const vgm::Write& w : log.writes) taps->Write(w.sample, w.reg, w.value);
    taps->Finish();
    return taps;
}

// --- The card driver's logs

// Our writes for the CMF file against the card driver's log of it: every
// key-on, key-off and retune of every voice, in order, with f-number, block
// and levels, on the log's clock; and the values BDh took.
void ExpectAsInTheLog(const std::string& cmfPath, const std::string& vgmPath, size_t leastNotes) {
    std::vector<uint8_t> image = ReadFile(cmfPath);
    ASSERT_GT(image.size(), 60u) << cmfPath;
    vgm::File log = vgm::ReadFile(vgmPath);
    ASSERT_EQ(log.error, "");
    ASSERT_EQ(log.ym3812Clock, 3579545u);
    std::unique_ptr<Taps> theirs = ReadLog(log), ours = Play(image, double(log.endSample) / vgm::kRate + 0.2);

    EXPECT_EQ(ours->rhythm, theirs->rhythm) << "BDh";
    EXPECT_EQ(ours->strayWrites, 0) << "writes to the timer and test registers";
    // Line the two up, each voice's events in their order.
    std::vector<std::pair<const KeyEvent*, const KeyEvent*>> pairs;
    size_t notes = 0;
    for (int v = 0; v < 14; ++v) {
        const std::vector<KeyEvent>& a = ours->events[v];
        const std::vector<KeyEvent>& b = theirs->events[v];
        EXPECT_EQ(a.size(), b.size()) << "events of voice " << v;
        size_t n = std::min(a.size(), b.size()), mismatches = 0;
        for (size_t k = 0; k < n; ++k) {
            bool levels = !a[k].levelsKnown || !b[k].levelsKnown ||
                          (a[k].carrier == b[k].carrier && a[k].modulator == b[k].modulator);
            bool same = a[k].kind == b[k].kind &&
                        (a[k].kind == KeyEvent::Off || (a[k].fnum == b[k].fnum && a[k].block == b[k].block && levels));
            if (!same && ++mismatches <= 3)
                ADD_FAILURE() << "voice " << v << " event " << k << ": ours " << Describe(a[k]) << "; the card's "
                              << Describe(b[k]);
            if (same) pairs.push_back({&a[k], &b[k]});
            notes += a[k].kind == KeyEvent::On;
        }
        for (size_t k = n; k < a.size() && k < n + 3; ++k) ADD_FAILURE() << "voice " << v << " ours only: " << Describe(a[k]);
        for (size_t k = n; k < b.size() && k < n + 3; ++k)
            ADD_FAILURE() << "voice " << v << " the card's only: " << Describe(b[k]);
        EXPECT_EQ(mismatches, 0u) << "voice " << v;
    }
    ASSERT_GE(notes, leastNotes);
    // and in one order across the voices too, within each tick as well
    std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) { return x.first->order < y.first->order; });
    size_t outOfOrder = 0;
    for (size_t k = 1; k < pairs.size(); ++k) outOfOrder += pairs[k].second->order < pairs[k - 1].second->order;
    EXPECT_EQ(outOfOrder, 0u) << "events in another order than the card's";
    // The logs' time 0 lies within a sample or two of ours, and their timer
    // runs a part or two per million fast: fit that out (the rate only over
    // a long song, where it shows). Then every key-on and key-off is within
    // one of the logs' 44100 Hz steps (1.13 chip samples) of the log's.
    ASSERT_FALSE(pairs.empty());
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [a, b] : pairs)
        n += 1, sx += a->seconds, sy += b->seconds, sxx += a->seconds * a->seconds, sxy += a->seconds * b->seconds;
    bool longSong = pairs.back().first->seconds - pairs.front().first->seconds > 10;
    double scale = longSong ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 1, offset = (sy - scale * sx) / n;
    EXPECT_NEAR(scale, 1.0, 5e-6);
    EXPECT_NEAR(offset, 0.0, 50e-6);
    const double step = double(host::kChipRate) / vgm::kRate;
    double worstOn = 0, worstOff = 0;
    for (const auto& [a, b] : pairs) {
        double error = std::fabs(scale * a->seconds + offset - b->seconds) * host::kChipRate;
        double& worst = a->kind == KeyEvent::Off ? worstOff : worstOn;
        worst = std::max(worst, error);
    }
    EXPECT_LE(worstOn, step) << "chip samples";
    EXPECT_LE(worstOff, step) << "chip samples";
}

// The probes: small CMF files made to isolate one question each about how
// the card's driver chooses and frees voices, with its log of each
// (probes/README.md says what each plays).
const std::filesystem::path kProbes = std::filesystem::path(STAVIT_TESTDATA) / "probes";

std::vector<std::string> ProbeNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kProbes))
        if (entry.path().extension() == ".cmf") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CardDriverProbes, AreAllThere) { EXPECT_EQ(ProbeNames().size(), 28u); }

class CardDriverProbes : public ::testing::TestWithParam<std::string> {};

TEST_P(CardDriverProbes, OurWritesMatchTheCardDriversEventForEvent) {
    ExpectAsInTheLog((kProbes / (GetParam() + ".cmf")).string(), (kProbes / (GetParam() + "_122.vgm")).string(), 1);
}

INSTANTIATE_TEST_SUITE_P(Probes, CardDriverProbes, ::testing::ValuesIn(ProbeNames()),
                         [](const auto& info) { return info.param; });

// The four songs' logs are not ours to copy: they are read where the shared
// test data is, and skipped where it is not.
struct LogCase {
    const char* name;
    const char* cmf;
    const char* vgm;
};

class CardDriverLogs : public ::testing::TestWithParam<LogCase> {};

TEST_P(CardDriverLogs, OurWritesMatchTheCardDriversNoteForNote) {
    const std::string dir = std::string(STAVIT_DRIVER_SONGS) + "/";
    if (!std::filesystem::exists(dir + GetParam().cmf) || !std::filesystem::exists(dir + GetParam().vgm))
        GTEST_SKIP() << "no card driver log at " << dir << " (these logs are kept out of the repository)";
    ExpectAsInTheLog(dir + GetParam().cmf, dir + GetParam().vgm, 100);
}

// More songs and logs than the shared four: every NAME.cmf (any case) with a
// NAME_122.vgm beside it in the directory STAVIT_DRIVER_LOGS names.
TEST(CardDriverMoreLogs, FromTheDirectoryTheEnvironmentNames) {
    const char* dir = std::getenv("STAVIT_DRIVER_LOGS");
    if (!dir || !*dir) GTEST_SKIP() << "STAVIT_DRIVER_LOGS names no directory";
    int songs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string(), stem = entry.path().stem().string();
        std::string ext = entry.path().extension().string();
        if (ext.size() != 4 || strcasecmp(ext.c_str(), ".cmf") != 0) continue;
        std::filesystem::path log = entry.path().parent_path() / (stem + "_122.vgm");
        if (!std::filesystem::exists(log)) continue;
        SCOPED_TRACE(name);
        ExpectAsInTheLog(entry.path().string(), log.string(), 1);
        ++songs;
    }
    EXPECT_GT(songs, 0) << "no NAME.cmf with its NAME_122.vgm in " << dir;
}

INSTANTIATE_TEST_SUITE_P(Songs, CardDriverLogs,
                         ::testing::Values(LogCase{"Song01", "01.cmf", "01_122.vgm"},
                                           LogCase{"Song15", "15.cmf", "15_122.vgm"},
                                           LogCase{"Funky", "FUNKY.CMF", "FUNKY_122.vgm"},
                                           LogCase{"VolumeTest", "VOLTEST.CMF", "VOLTEST_122.vgm"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Small files for what the four songs do not show

// The card's f-numbers of C to B, in the block of the octave: block =
// key / 12 - 1.
constexpr int kCardSemitone[12] = {343, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647};

// Each voice's events as "v0 on 60 @0": the key when the f-number is one of a
// semitone, else f-number/block; @ the tick. "v0 load @12": an instrument
// went on the voice while it sounded a note.
std::string Script(const Taps& t, double samplesPerTick) {
    std::ostringstream s;
    auto tick = [&](uint64_t sample) { return std::lround(double(sample) / samplesPerTick); };
    for (int v = 0; v < 14; ++v) {
        for (const KeyEvent& e : t.events[v]) {
            static const char* kKinds[] = {"on", "off", "re"};
            s << 'v' << v << ' ' << kKinds[e.kind];
            if (e.kind != KeyEvent::Off) {
                const int* at = std::find(std::begin(kCardSemitone), std::end(kCardSemitone), e.fnum);
                if (at != std::end(kCardSemitone))
                    s << ' ' << 12 * (e.block + 1) + int(at - kCardSemitone);
                else
                    s << ' ' << e.fnum << '/' << e.block;
            }
            s << " @" << tick(e.sample) << "; ";
        }
        if (v < 9)
            for (uint64_t at : t.loads[v]) s << 'v' << v << " load @" << tick(at) << "; ";
    }
    return s.str();
}

const std::vector<uint8_t> kOrgan = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0};
const std::vector<uint8_t> kFlute = {0x61, 0x21, 0x1A, 0x04, 0xB1, 0xA2, 0x25, 0x36, 0, 0, 6, 0, 0, 0, 0, 0};

struct ScriptCase {
    const char* name;
    std::vector<uint8_t> music;  // 96 ticks per second; 0x0C = 12 ticks; programs 0 organ, 1 flute
    const char* expected;
    const char* table = nullptr;  // the voice table the music leaves, where the case is about it
};

class SmallCardFiles : public ::testing::TestWithParam<ScriptCase> {};

// Keys 60-68 on channel 0, struck on tick 0 and held: every voice.
const std::vector<uint8_t> kNineHeld = {0x00, 0x90, 60, 100, 0x00, 61, 100, 0x00, 62, 100, 0x00, 63, 100,
                                        0x00, 64, 100, 0x00, 65, 100, 0x00, 66, 100, 0x00, 67, 100, 0x00, 68, 100};

std::vector<uint8_t> Then(std::vector<uint8_t> first, const std::vector<uint8_t>& next) {
    first.insert(first.end(), next.begin(), next.end());
    return first;
}

TEST_P(SmallCardFiles, PlayAsTheCardsDriverWould) {
    std::vector<uint8_t> music = GetParam().music;
    music.insert(music.end(), {0x00, 0xFF, 0x2F});
    std::string table;
    std::unique_ptr<Taps> t = Play(MakeImage({kOrgan, kFlute}, music), 1.5, &table);
    EXPECT_EQ(Script(*t, kLogDivisor * double(host::kChipRate) / host::kTimerClock), GetParam().expected);
    if (GetParam().table) {
        EXPECT_EQ(table, GetParam().table);
    }
    EXPECT_EQ(t->strayWrites, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallCardFiles,
    ::testing::Values(
        // Nine voices held; the tenth note cuts the one held longest, whose
        // note-off then ends nothing.
        ScriptCase{"ChordWiderThanTheFreeVoices",
                   {0x00, 0x90, 60, 100, 0x00, 61, 100, 0x00, 62, 100, 0x00, 63, 100, 0x00, 64, 100,
                    0x00, 65, 100, 0x00, 66, 100, 0x00, 67, 100, 0x00, 68, 100, 0x0C, 69, 100,
                    0x0C, 60, 0, 0x00, 61, 0, 0x00, 62, 0, 0x00, 63, 0, 0x00, 64, 0, 0x00, 65, 0,
                    0x00, 66, 0, 0x00, 67, 0, 0x00, 68, 0, 0x00, 69, 0},
                   "v0 on 60 @0; v0 off @12; v0 on 69 @12; v0 off @24; v1 on 61 @0; v1 off @24; "
                   "v2 on 62 @0; v2 off @24; v3 on 63 @0; v3 off @24; v4 on 64 @0; v4 off @24; "
                   "v5 on 65 @0; v5 off @24; v6 on 66 @0; v6 off @24; v7 on 67 @0; v7 off @24; "
                   "v8 on 68 @0; v8 off @24; "},
        // Rhythm mode leaves six voices for a chord over two channels: the
        // lowest unused ones in turn; the seventh note cuts the lowest of
        // those keyed on longest ago, whose note-off then ends nothing.
        ScriptCase{"RhythmModeChordOverTwoChannels",
                   {0x00, 0xB0, 0x67, 1, 0x00, 0x91, 48, 100, 0x00, 0x90, 60, 100, 0x00, 64, 100, 0x00, 67, 100,
                    0x00, 72, 100, 0x00, 76, 100, 0x0C, 79, 100, 0x0C, 0x91, 48, 0, 0x00, 0x90, 60, 0,
                    0x00, 64, 0, 0x00, 67, 0, 0x00, 72, 0, 0x00, 76, 0, 0x00, 79, 0},
                   "v0 on 48 @0; v0 off @12; v0 on 79 @12; v0 off @24; v1 on 60 @0; v1 off @24; "
                   "v2 on 64 @0; v2 off @24; v3 on 67 @0; v3 off @24; v4 on 72 @0; v4 off @24; "
                   "v5 on 76 @0; v5 off @24; "},
        // Struck again before its note-off: the note-offs end the lowest voice first.
        ScriptCase{"KeyStruckTwiceTheOldNoteEndsFirst",
                   {0x00, 0x90, 60, 100, 0x0C, 60, 100, 0x0C, 60, 0, 0x0C, 60, 0},
                   "v0 on 60 @0; v0 off @24; v1 on 60 @12; v1 off @36; "},
        ScriptCase{"KeyStruckTwiceOnALowerVoiceTheNewNoteEndsFirst",
                   {0x00, 0x90, 62, 100, 0x06, 60, 100, 0x06, 62, 0, 0x06, 60, 100, 0x06, 60, 0, 0x0C, 60, 0},
                   "v0 on 62 @0; v0 off @12; v0 on 60 @18; v0 off @24; v1 on 60 @6; v1 off @36; "},
        // Note-on and note-off of one key in one tick.
        ScriptCase{"OnAndOffInOneTickWhileTheKeySounds",
                   {0x00, 0x90, 60, 100, 0x18, 60, 100, 0x00, 60, 0, 0x18, 60, 0},
                   "v0 on 60 @0; v0 off @24; v1 on 60 @24; v1 off @48; "},
        ScriptCase{"OnAndOffInOneTickWithTheKeySilent",
                   {0x00, 0x90, 60, 100, 0x00, 60, 0, 0x18, 62, 100, 0x18, 62, 0},
                   "v0 on 62 @24; v0 off @48; "},
        ScriptCase{"OnAndOffInOneTickWhileTheKeySoundsAbove",
                   {0x00, 0x90, 62, 100, 0x00, 60, 100, 0x0C, 62, 0, 0x0C, 60, 100, 0x00, 60, 0, 0x18, 60, 0},
                   "v0 on 62 @0; v0 off @12; v1 on 60 @0; v1 off @48; "},
        // Which voice a note takes.
        ScriptCase{"AChannelsFirstNoteTakesTheLowestUnusedVoice",
                   {0x00, 0x94, 60, 100, 0x0C, 0x84, 60, 0x40},
                   "v0 on 60 @0; v0 off @12; ", "4 - - - - - - - -"},
        ScriptCase{"TheChannelsOwnFreeVoiceThenAnUnusedOneBeforeAnothers",
                   {0x00, 0x90, 60, 100, 0x00, 62, 100, 0x0C, 0x80, 60, 0x40, 0x00, 62, 0x40,
                    0x0C, 0x91, 64, 100, 0x0C, 0x81, 64, 0x40, 0x0C, 0x90, 65, 100, 0x0C, 0x80, 65, 0x40},
                   "v0 on 60 @0; v0 off @12; v0 on 65 @48; v0 off @60; v1 on 62 @0; v1 off @12; "
                   "v2 on 64 @24; v2 off @36; ", "0 0 1 - - - - - -"},
        ScriptCase{"WithNoVoiceUnusedTheLowestFreeOne",
                   {0x00, 0x90, 60, 100, 0x00, 0x91, 61, 100, 0x00, 0x92, 62, 100, 0x00, 0x93, 63, 100,
                    0x00, 0x94, 64, 100, 0x00, 0x95, 65, 100, 0x00, 0x96, 66, 100, 0x00, 0x97, 67, 100,
                    0x00, 0x98, 68, 100, 0x0C, 0x84, 64, 0x40, 0x00, 0x88, 68, 0x40, 0x00, 0x80, 60, 0x40,
                    0x0C, 0x99, 72, 100, 0x0C, 0x89, 72, 0x40, 0x0C, 0x81, 61, 0x40, 0x00, 0x82, 62, 0x40,
                    0x00, 0x83, 63, 0x40, 0x00, 0x85, 65, 0x40, 0x00, 0x86, 66, 0x40, 0x00, 0x87, 67, 0x40},
                   "v0 on 60 @0; v0 off @12; v0 on 72 @24; v0 off @36; v1 on 61 @0; v1 off @48; "
                   "v2 on 62 @0; v2 off @48; v3 on 63 @0; v3 off @48; v4 on 64 @0; v4 off @12; "
                   "v5 on 65 @0; v5 off @48; v6 on 66 @0; v6 off @48; v7 on 67 @0; v7 off @48; "
                   "v8 on 68 @0; v8 off @12; ", "9 1 2 3 4 5 6 7 8"},
        ScriptCase{"EveryVoiceHeldCutsTheOneKeyedOnLongestAgoOfThoseTheLowest",
                   Then(kNineHeld, {0x0C, 0x80, 60, 0x40, 0x00, 0x90, 70, 100, 0x0C, 0x91, 72, 100, 0x0C, 0x80, 61, 0x40,
                                     0x00, 62, 0x40, 0x00, 63, 0x40, 0x00, 64, 0x40, 0x00, 65, 0x40, 0x00, 66, 0x40,
                                     0x00, 67, 0x40, 0x00, 68, 0x40, 0x00, 70, 0x40, 0x00, 0x81, 72, 0x40}),
                   "v0 on 60 @0; v0 off @12; v0 on 70 @12; v0 off @36; v1 on 61 @0; v1 off @24; "
                   "v1 on 72 @24; v1 off @36; v2 on 62 @0; v2 off @36; v3 on 63 @0; v3 off @36; "
                   "v4 on 64 @0; v4 off @36; v5 on 65 @0; v5 off @36; v6 on 66 @0; v6 off @36; "
                   "v7 on 67 @0; v7 off @36; v8 on 68 @0; v8 off @36; "},
        // Note-offs.
        ScriptCase{"AKeyStruckAgainAfterItsNoteWasCutEndsAtItsFirstNoteOff",
                   Then(kNineHeld, {0x0C, 0x90, 60, 100, 0x0C, 0x80, 60, 0x40, 0x0C, 0x80, 60, 0x40, 0x00, 61, 0x40,
                                     0x00, 62, 0x40, 0x00, 63, 0x40, 0x00, 64, 0x40, 0x00, 65, 0x40, 0x00, 66, 0x40,
                                     0x00, 67, 0x40, 0x00, 68, 0x40}),
                   "v0 on 60 @0; v0 off @12; v0 on 60 @12; v0 off @24; v1 on 61 @0; v1 off @36; "
                   "v2 on 62 @0; v2 off @36; v3 on 63 @0; v3 off @36; v4 on 64 @0; v4 off @36; "
                   "v5 on 65 @0; v5 off @36; v6 on 66 @0; v6 off @36; v7 on 67 @0; v7 off @36; "
                   "v8 on 68 @0; v8 off @36; "},
        ScriptCase{"ANoteOffEndsOnlyItsOwnChannelsNote",
                   {0x00, 0x90, 60, 100, 0x00, 0x91, 60, 100, 0x0C, 0x81, 60, 0x40, 0x0C, 0x81, 60, 0x40,
                    0x0C, 0x80, 60, 0x40},
                   "v0 on 60 @0; v0 off @36; v1 on 60 @0; v1 off @12; "},
        // Program changes.
        ScriptCase{"AProgramChangeLeavesTheChannelsFreeVoicesUnused",
                   {0x00, 0x90, 60, 100, 0x0C, 0x80, 60, 0x40, 0x00, 0x91, 62, 100, 0x0C, 0x81, 62, 0x40,
                    0x00, 0xC0, 0x00, 0x0C, 0x92, 64, 100, 0x0C, 0x82, 64, 0x40},
                   "v0 on 60 @0; v0 off @12; v0 on 64 @36; v0 off @48; v1 on 62 @12; v1 off @24; ",
                   "2 1 - - - - - - -"},
        ScriptCase{"AProgramChangeGivesTheChannelsHeldNoteItsInstrumentAtOnce",
                   {0x00, 0x90, 60, 100, 0x0C, 0xC0, 0x01, 0x0C, 0x80, 60, 0x40, 0x0C, 0x90, 62, 100,
                    0x0C, 0x80, 62, 0x40},
                   "v0 on 60 @0; v0 off @24; v0 on 62 @36; v0 off @48; v0 load @12; ", "0 - - - - - - - -"},
        // Controllers.
        ScriptCase{"AllNotesOffEndsNothing",
                   {0x00, 0x90, 60, 100, 0x0C, 0xB0, 0x7B, 0x00, 0x0C, 0x80, 60, 0x40},
                   "v0 on 60 @0; v0 off @24; "},
        // The card's driver forgets the notes at its reset and leaves them
        // keyed on for ever; here they end there.
        ScriptCase{"RhythmSwitchEndsTheNotesItsResetForgets",
                   {0x00, 0x90, 60, 100, 0x00, 0x91, 62, 100, 0x0C, 0xB0, 0x67, 0x01, 0x0C, 0x80, 60, 0x40,
                    0x00, 0x92, 64, 100, 0x0C, 0x82, 64, 0x40, 0x00, 0x81, 62, 0x40},
                   "v0 on 60 @0; v0 off @12; v0 on 64 @24; v0 off @36; v1 on 62 @0; v1 off @12; ",
                   "2 - - - - - - - -"},
        // Drums.
        ScriptCase{"ADrumStruckWhileItSoundsIsNotStruckAgain",
                   {0x00, 0xB0, 0x67, 0x01, 0x00, 0x9B, 36, 100, 0x0C, 0x9B, 38, 100, 0x0C, 0x8B, 36, 0x40,
                    0x0C, 0x8B, 38, 0x40},
                   "v9 on 36 @0; v9 off @24; "},
        ScriptCase{"ADrumEndsWithANoteOffOfAnyKeyOnItsChannel",
                   {0x00, 0xB0, 0x67, 0x01, 0x00, 0x9C, 40, 100, 0x0C, 0x8C, 41, 0x40, 0x0C, 0x8C, 40, 0x40},
                   "v10 on 40 @0; v10 off @12; "},
        // 68h and 69h on held notes, 1/256 semitone a unit, each channel its own.
        ScriptCase{"TransposesOnHeldNotes",
                   {0x00, 0x90, 70, 100, 0x00, 0x91, 60, 100, 0x0C, 0xB0, 0x68, 127, 0x0C, 0xB0, 0x68, 63,
                    0x0C, 0xB0, 0x69, 12, 0x00, 0xB1, 0x69, 12, 0x0C, 0xB1, 0x68, 38, 0x0C, 0x90, 70, 0,
                    0x00, 0x91, 60, 0},
                   "v0 on 70 @0; v0 re 628/4 @12; v0 re 619/4 @24; v0 re 609/4 @36; v0 off @60; "
                   "v1 on 60 @0; v1 re 684/3 @36; v1 re 346/4 @48; v1 off @60; "}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Transposes against a real CMF player

// libadplug's CMF player, like the card's driver, moves a note 1/256 semitone
// for each unit of 68h and 69h.
struct KeyOnPitches : Copl {
    uint8_t regs[256] = {};
    std::vector<double> cents;  // of each key-on, from A440
    void write(int reg, int value) override {
        bool on = reg >= 0xB0 && reg <= 0xB8 && (value & 0x20) && !(regs[reg] & 0x20);
        regs[reg] = uint8_t(value);
        if (!on) return;
        int fnum = regs[reg - 0x10] | (value & 3) << 8, block = value >> 2 & 7;
        cents.push_back(1200 * std::log2(fnum * double(host::kChipRate) / double(1 << (20 - block)) / 440));
    }
    void init() override {}
};

TEST(CardDriverTransposes, AgreeWithLibadplugsCmfPlayer) {
    // C4 five times, a quarter of a second each: plain, up 64 and 127, down 64
    // and 127; ended by note-ons of velocity 0, which that player reads right.
    std::vector<uint8_t> music;
    for (auto [controller, value] : std::vector<std::pair<uint8_t, uint8_t>>{
             {0x68, 0}, {0x68, 64}, {0x68, 127}, {0x69, 64}, {0x69, 127}})
        music.insert(music.end(), {0x00, 0xB0, controller, value, 0x00, 0x90, 60, 100, 0x18, 0x90, 60, 0});
    music.insert(music.end(), {0x00, 0xFF, 0x2F});
    std::vector<uint8_t> image = MakeImage({kOrgan}, music);
    const std::string path = ::testing::TempDir() + "transposes.cmf";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));
    KeyOnPitches theirs;
    CcmfPlayer player(&theirs);
    ASSERT_TRUE(player.load(path, CProvider_Filesystem()));
    player.rewind(0);
    for (int i = 0; i < 1000 && player.update(); ++i) {
    }
    std::remove(path.c_str());

    auto d = std::make_unique<host::MusicDriver>();
    KeyOnPitches ours;
    soundtest::StartDriver(*d, image, host::kDefaultDivisor, [](void* context, uint64_t, int reg, int value) {
        static_cast<KeyOnPitches*>(context)->write(reg, value);
    }, &ours);
    soundtest::RenderDriver(*d, 1.5);

    ASSERT_GE(theirs.cents.size(), 5u);  // it starts the song again at its end
    ASSERT_EQ(ours.cents.size(), 5u);
    const double expected[5] = {0, 25, 49.6, -25, -49.6};  // 100 x units / 256
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        // each player's f-numbers are a few cents apart at C4: compare the moves
        EXPECT_NEAR(ours.cents[k] - ours.cents[0], expected[k], 2.0);
        EXPECT_NEAR(theirs.cents[k] - theirs.cents[0], expected[k], 6.0);
    }
}

}  // namespace
