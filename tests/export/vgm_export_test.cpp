// VGM files of a Play: the header and the GD3 tag as a real player
// (libadplug's) reads them, and the writes, replayed through the chip, the
// resampler and the limiter, sound as the WAV export of the same music.
#include <adplug/fprovide.h>
#include <adplug/opl.h>
#include <adplug/vgm.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "../sound/sound_fixture.h"
#include "../sound/vgm_reader.h"
#include "export_fixture.h"
#include "host/sound/opl_chip.h"

namespace {

using namespace exporttest;

constexpr int kRate = 48000;

std::vector<int16_t> WavSamples(const std::string& path) {
    const std::string b = ReadBytes(path);
    std::vector<int16_t> s(b.size() < 44 ? 0 : (b.size() - 44) / 2);
    if (!s.empty()) std::memcpy(s.data(), b.data() + 44, s.size() * 2);
    return s;
}

struct RecordingOpl : Copl {
    std::vector<std::pair<int, int>> writes;
    void write(int reg, int value) override { writes.push_back({reg, value}); }
    void init() override {}
};

// Two voices for three 4/4 measures at tempo 120 (6 s): a whole note held
// over the bar, quarters and eighths against it, an organ, a tie into the
// last measure's release.
FileSong SixSeconds() {
    FileSong s;
    s.voices = 2;
    s.instrument = {1, 2};
    s.velocity = {100, 70};
    s.measures = {{" 449 451 453 454", "T401 ", " 473 475 477 478 480 482 484 573"},
                  {" 301", "R449 353 355 357", "T325 325"}};
    return s;
}

// The file's writes on our chip at the nearest chip sample to each, the
// chip's output made as the card makes it: resampled to 48000 Hz, limited.
std::vector<int16_t> Replay(const vgm::File& f, size_t frames) {
    host::OplChip chip;
    host::ChipReset(chip);
    auto resampler = std::make_unique<host::Resampler>();
    host::ResamplerInit(*resampler, kRate);
    host::Limiter limiter;
    host::LimiterInit(limiter, kRate);
    auto due = [&](size_t i) {
        return (2 * f.writes[i].sample * host::kChipRate + vgm::kRate) / (2 * vgm::kRate);
    };
    std::vector<int16_t> out(frames);
    float mix[1024];
    size_t next = 0;
    for (size_t done = 0; done < frames;) {
        const int n = int(std::min<size_t>({frames - done, 1024, size_t(host::ResampleRoom(*resampler))}));
        const int needs = host::ResampleNeeds(*resampler, n);
        float* in = host::ResampleInput(*resampler);
        for (int k = 0; k < needs;) {
            for (; next < f.writes.size() && due(next) <= chip.clock; ++next)
                host::ChipWrite(chip, f.writes[next].reg, f.writes[next].value);
            int run = needs - k;
            if (next < f.writes.size()) run = int(std::min<uint64_t>(uint64_t(run), due(next) - chip.clock));
            host::ChipRender(chip, in + k, run);
            k += run;
        }
        host::Resample(*resampler, mix, n);
        host::Limit(limiter, mix, out.data() + done, n);
        done += size_t(n);
    }
    return out;
}

// The writes libadplug's VGM player makes of a file, and what it says of it.
struct PlayerView {
    bool loaded = false;
    std::string type, title;
    std::vector<std::pair<int, int>> writes;
};

PlayerView PlayerOf(const std::string& path) {
    RecordingOpl opl;
    CvgmPlayer player(&opl);
    CProvider_Filesystem files;
    PlayerView view;
    view.loaded = player.load(path, files);
    if (!view.loaded) return view;
    view.type = player.gettype();
    view.title = player.gettitle();
    while (player.update()) {
    }
    view.writes = opl.writes;
    return view;
}

struct TagCase {
    const char* name;
    const char* input;  // written from SixSeconds: the song, or its CMF file
    const char* title;
};

class VgmFiles : public ::testing::TestWithParam<TagCase> {};

// Version 1.51, one YM3812 at 3579545 Hz, no loop, the length of the music
// and its release, the song's title in the GD3 tag; a real player reads it
// all and makes the same writes.
TEST_P(VgmFiles, HeaderAndTagAsAPlayerReadsThem) {
    const TagCase& c = GetParam();
    WorkDir dir;
    WriteBytes(dir / "six.svt", SongText(SixSeconds()));
    ASSERT_EQ(RunStavit({"-o", "six.cmf", "six.svt"}, dir.path.string()).status, 0);
    Outcome r = RunStavit({"-o", "out.vgm", c.input}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const vgm::File f = vgm::ReadFile(dir / "out.vgm");
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.version, 0x151u);
    EXPECT_EQ(f.ym3812Clock, 3579545u);
    EXPECT_EQ(f.dataStart, 0x80u);
    EXPECT_EQ(f.loopOffset, 0u);
    EXPECT_EQ(f.loopSamples, 0u);
    EXPECT_EQ(f.totalSamples, f.endSample);
    // Six seconds of music, then the organ's release: at most 2 s more, and
    // the rest of the 10 ms the end is found in.
    EXPECT_GT(f.totalSamples, 6u * vgm::kRate);
    EXPECT_LE(f.totalSamples, 8u * vgm::kRate + vgm::kRate / 100);
    ASSERT_TRUE(f.hasGd3);
    EXPECT_EQ(f.gd3Version, 0x100u);
    EXPECT_EQ(vgm::Utf8(f.gd3[vgm::TrackName]), c.title);
    EXPECT_EQ(vgm::Utf8(f.gd3[vgm::Converter]), "STAVIT MUSIC UTILITY");
    for (int field : {vgm::GameName, vgm::SystemName, vgm::AuthorName, vgm::ReleaseDate, vgm::Notes})
        EXPECT_EQ(f.gd3[field], u"") << field;
    // The chip as reset: waveform select on, then the rhythm register.
    ASSERT_GE(f.writes.size(), 2u);
    EXPECT_EQ(f.writes[0].sample, 0u);
    EXPECT_EQ(f.writes[0].reg, 0x01);
    EXPECT_EQ(f.writes[0].value, 0x20);
    EXPECT_EQ(f.writes[1].reg, 0xBD);
    const PlayerView player = PlayerOf(dir / "out.vgm");
    ASSERT_TRUE(player.loaded);
    EXPECT_EQ(player.type, "Video Game Music 1.51 (OPL2)");
    EXPECT_EQ(player.title, c.title);
    std::vector<std::pair<int, int>> ours;
    for (const vgm::Write& w : f.writes) ours.push_back({w.reg, w.value});
    EXPECT_EQ(player.writes, ours);
}

INSTANTIATE_TEST_SUITE_P(Inputs, VgmFiles,
                         ::testing::Values(TagCase{"Song", "six.svt", "SIX.SVT"},
                                           TagCase{"CmfFile", "six.cmf", "six.cmf"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A MIDI file comes in through the import: its song's VGM file is the one
// of the song it was exported from, its title apart.
TEST(VgmExport, MidiFileGivesTheWritesOfItsSong) {
    WorkDir dir;
    WriteBytes(dir / "six.svt", SongText(SixSeconds()));
    ASSERT_EQ(RunStavit({"-o", "six.mid", "-o", "song.vgm", "six.svt"}, dir.path.string()).status, 0);
    Outcome r = RunStavit({"-o", "midi.vgm", "six.mid"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    const vgm::File song = vgm::ReadFile(dir / "song.vgm"), midi = vgm::ReadFile(dir / "midi.vgm");
    ASSERT_EQ(midi.error, "");
    ASSERT_EQ(midi.writes.size(), song.writes.size());
    for (size_t i = 0; i < song.writes.size(); ++i) {
        const vgm::Write &a = song.writes[i], &b = midi.writes[i];
        ASSERT_TRUE(a.sample == b.sample && a.reg == b.reg && a.value == b.value) << "write " << i;
    }
    EXPECT_EQ(midi.totalSamples, song.totalSamples);
}

// A chip sample that a 44100th names exactly: the VGM file's writes replayed
// land on it again.
bool OnTheGrid(uint64_t chipSample) {
    uint64_t at = (2 * chipSample * vgm::kRate + host::kChipRate) / (2 * host::kChipRate);
    return (2 * at * host::kChipRate + vgm::kRate) / (2 * vgm::kRate) == chipSample;
}

// Notes of two voices at 96 ticks a second, each starting and ending on a
// tick whose chip sample on the card's clock (divisor 12428) is on the grid.
std::string CardGridSong() {
    auto onGrid = [](uint64_t tick) { return OnTheGrid((tick * 12428 * host::kChipRate + 1193179) / 1193180); };
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> events;
    for (uint64_t n = 0, on = 0; n < 16; ++n) {
        for (on += 12; !onGrid(on); ++on) {
        }
        uint64_t off = on + 18;
        while (!onGrid(off)) ++off;
        uint8_t channel = uint8_t(n % 2), key = uint8_t(60 + (n * 5) % 12 - 12 * channel);
        events.push_back({on, {uint8_t(0x90 | channel), key, 100}});
        events.push_back({off, {uint8_t(0x80 | channel), key, 0x40}});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint8_t> music;
    uint64_t last = 0;
    for (const auto& [t, bytes] : events) {
        uint64_t delta = t - last;  // below 2^14
        if (delta >= 128) music.push_back(uint8_t(0x80 | (delta >> 7)));
        music.push_back(uint8_t(delta & 0x7F));
        music.insert(music.end(), bytes.begin(), bytes.end());
        last = t;
    }
    music.insert(music.end(), {0x00, 0xFF, 0x2F});
    std::vector<uint8_t> image = soundtest::MakeImage({soundtest::kPiano, soundtest::kSine}, music);
    return std::string(image.begin(), image.end());
}

struct TuningCase {
    const char* name;
    std::vector<std::string> options;
    bool cardClock;
};

class Tunings : public ::testing::TestWithParam<TuningCase> {};

// Every write of the song falls on a chip sample that a 44100th names
// exactly, so that the replay is the WAV export's to the sample, in either
// tuning. The card's clock puts the notes of a song of ours elsewhere: a
// CMF file made for it stands in.
TEST_P(Tunings, WritesReplayedThroughTheChipGiveTheWavSamples) {
    WorkDir dir;
    const std::string song = GetParam().cardClock ? "grid.cmf" : "six.svt";
    WriteBytes(dir / song, GetParam().cardClock ? CardGridSong() : SongText(SixSeconds()));
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), GetParam().options.begin(), GetParam().options.end());
        Outcome r = RunStavit(args, dir.path.string());
        EXPECT_EQ(r.status, 0) << r.err;
    };
    run({"-o", "six.wav", song});
    run({"-o", "six.vgm", song});
    const std::vector<int16_t> wav = WavSamples(dir / "six.wav");
    const vgm::File f = vgm::ReadFile(dir / "six.vgm");
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.totalSamples, (2 * wav.size() * vgm::kRate + kRate) / (2 * kRate));
    const std::vector<int16_t> replay = Replay(f, wav.size());
    size_t differ = 0;
    for (size_t i = 0; i < wav.size(); ++i) differ += wav[i] != replay[i];
    EXPECT_EQ(differ, 0u);
    int peak = 0;
    for (int16_t v : wav) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 1000);  // the music sounds
}

INSTANTIATE_TEST_SUITE_P(Chosen, Tunings,
                         ::testing::Values(TuningCase{"A440", {}, false}, TuningCase{"Card", {"--tuning=card"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The card's tuning gives other F-numbers for the same notes, on the card's
// clock: its driver's timer divisor is 1193180 / 96 rounded down, 12428,
// where ours is rounded to the nearest, 12429.
TEST(VgmExport, CardTuningWritesOtherFrequenciesOnTheCardsClock) {
    WorkDir dir;
    WriteBytes(dir / "six.svt", SongText(SixSeconds()));
    ASSERT_EQ(RunStavit({"-o", "a440.vgm", "six.svt"}, dir.path.string()).status, 0);
    ASSERT_EQ(RunStavit({"--tuning=card", "-o", "card.vgm", "six.svt"}, dir.path.string()).status, 0);
    const vgm::File a440 = vgm::ReadFile(dir / "a440.vgm"), card = vgm::ReadFile(dir / "card.vgm");
    ASSERT_EQ(card.error, "");
    ASSERT_EQ(card.writes.size(), a440.writes.size());
    int frequencies = 0, changed = 0;
    for (size_t i = 0; i < a440.writes.size(); ++i) {
        const vgm::Write &a = a440.writes[i], &c = card.writes[i];
        ASSERT_EQ(a.reg, c.reg) << "write " << i;
        ASSERT_NEAR(double(c.sample), double(a.sample) * 12428 / 12429, 1.0) << "write " << i;
        if (a.reg >= 0xA0 && a.reg <= 0xA8) {
            ++frequencies;
            changed += a.value != c.value;
        } else if (a.reg < 0xB0 || a.reg > 0xB8) {
            EXPECT_EQ(a.value, c.value) << "write " << i;
        }
    }
    EXPECT_GT(frequencies, 0);
    EXPECT_GT(changed, frequencies / 2);
}

// A VGM file alone is made with the chip unheard until a moment before the
// last seconds when it is certainly silent; it is the same file as the one
// made beside a WAV file, whose chip sounds all along, and the WAV file is as
// it is alone. Real songs: drums, notes that take a sounding voice, a long
// one, notes held from before the last seconds to the end; and a note of a
// slow release let go long before the end, still sounding after it.
struct SongCase {
    const char* name;
    const char* file;  // in the test data, or else...
    std::string image;  // ...this CMF file
};

const SongCase kSlowRelease{"SlowRelease", nullptr,
                            std::string(
                                  "\x43\x54\x4D\x46\x01\x01\x28\x00\x38\x00\x30\x00\x60\x00\x00\x00"
                                  "\x00\x00\x00\x00\x01\x01\x01\x01\x01\x01\x01\x01\x01\x00\x00\x00"
                                  "\x00\x00\x00\x00\x01\x00\x78\x00\x21\x21\x3F\x00\xE0\xE0\x02\x02"
                                  "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x90\x45\x7F\x60\x90\x45\x00"
                                  "\x83\x40\xB0\x66\x00\x00\xFF\x2F\x00",
                                73)};

class RealSongs : public ::testing::TestWithParam<SongCase> {};

TEST_P(RealSongs, VgmAloneIsTheVgmBesideTheWav) {
    WorkDir dir;
    std::string in = dir / "in.cmf";
    if (GetParam().file) {
        in = std::string(STAVIT_DRIVER_SONGS) + "/" + GetParam().file;
        if (!fs::exists(in)) GTEST_SKIP() << "no card driver song " << in << " (kept out of the repository)";
    } else
        WriteBytes(in, GetParam().image);
    ASSERT_EQ(RunStavit({"-o", dir / "alone.vgm", in}).status, 0);
    ASSERT_EQ(RunStavit({"-o", dir / "alone.wav", in}).status, 0);
    Outcome r = RunStavit({"-o", dir / "both.wav", "-o", dir / "both.vgm", in});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string alone = ReadBytes(dir / "alone.vgm");
    EXPECT_EQ(vgm::Read(alone).error, "");
    EXPECT_EQ(vgm::Read(alone).totalSamples, vgm::Read(ReadBytes(dir / "both.vgm")).totalSamples);
    EXPECT_TRUE(alone == ReadBytes(dir / "both.vgm"));
    EXPECT_TRUE(ReadBytes(dir / "alone.wav") == ReadBytes(dir / "both.wav"));
}

INSTANTIATE_TEST_SUITE_P(Files, RealSongs,
                         ::testing::Values(SongCase{"Song01", "01.cmf", {}},
                                           SongCase{"Song15", "15.cmf", {}},
                                           SongCase{"Voltest", "VOLTEST.CMF", {}}, kSlowRelease),
                         [](const auto& info) { return std::string(info.param.name); });

// A note let go a tick before the end fades after it: the chip sounds the
// last seconds of a VGM file's rendering too, or the note would be unheard
// when let go, and the file would end at once.
TEST(VgmExport, ANoteLetGoJustBeforeTheEndFadesAfterIt) {
    WorkDir dir;
    WriteBytes(dir / "fade.cmf", SineCmf(std::string("\x00\xC0\x00\x00\x90\x45\x7F"  // A4 for 5 s
                                                     "\x83\x60\x80\x45\x00\x01\xFF\x2F",
                                                     15)));
    ASSERT_EQ(RunStavit({"-o", "alone.vgm", "fade.cmf"}, dir.path.string()).status, 0);
    ASSERT_EQ(RunStavit({"-o", "both.vgm", "-o", "both.wav", "fade.cmf"}, dir.path.string()).status, 0);
    const vgm::File alone = vgm::ReadFile(dir / "alone.vgm"), both = vgm::ReadFile(dir / "both.vgm");
    ASSERT_EQ(alone.error, "");
    EXPECT_GT(both.totalSamples, 481u * vgm::kRate / 96 + vgm::kRate / 10);
    EXPECT_EQ(alone.totalSamples, both.totalSamples);
}

TEST(VgmExport, MusicThatDoesNotEndStopsAtTheLimitWithAWarning) {
    WorkDir dir;
    WriteBytes(dir / "held.cmf", EndlessCmf(true));
    Outcome r = RunStavit({"--max-seconds=1.5", "-o", "held.vgm", "held.cmf"}, dir.path.string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "stavit: held.cmf: warning: the music had not ended after 1.5 seconds; the VGM file stops there "
              "(--max-seconds)\n");
    const vgm::File f = vgm::ReadFile(dir / "held.vgm");
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.totalSamples, uint32_t(1.5 * vgm::kRate));
    // The note was struck and never let go.
    ASSERT_FALSE(f.writes.empty());
    EXPECT_EQ(f.writes.back().reg & 0xF0, 0xB0);
    EXPECT_NE(f.writes.back().value & 0x20, 0);
}

// michaeld.cmf: rhythm mode, 223 s; the file ends with the music's end and
// its release, as the WAV export does.
TEST(VgmExport, RealSongPlaysToItsEnd) {
    WorkDir dir;
    Outcome r = RunStavit({"-o", dir / "michaeld.vgm", std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const vgm::File f = vgm::ReadFile(dir / "michaeld.vgm");
    ASSERT_EQ(f.error, "");
    EXPECT_GE(f.totalSamples, 21444u * vgm::kRate / 96);
    EXPECT_LE(f.totalSamples, 21444u * vgm::kRate / 96 + 2 * vgm::kRate + vgm::kRate / 100);
    EXPECT_EQ(vgm::Utf8(f.gd3[vgm::TrackName]), "michaeld.cmf");
    // Rhythm mode on, every drum struck.
    uint8_t drums = 0;
    for (const vgm::Write& w : f.writes)
        if (w.reg == 0xBD && (w.value & 0x20)) drums |= w.value & 0x1F;
    EXPECT_EQ(drums, 0x1F & (0x10 | 0x08 | 0x01));  // bass drum, snare, hi-hat
    EXPECT_TRUE(PlayerOf(dir / "michaeld.vgm").loaded);
}

}  // namespace
