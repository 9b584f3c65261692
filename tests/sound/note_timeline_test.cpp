// The notes a CMF file asks for against the notes the chip was told to play.
// The expected notes come straight from the file's events, read here on their
// own; the heard ones from the register writes the driver makes as it renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/sound/music_driver.h"
#include "sound_fixture.h"

namespace {

using soundtest::MakeImage;
using soundtest::Word;

constexpr uint64_t kNever = ~uint64_t(0);

// A note as the events describe it: pitch in semitones (69 is A440), with the
// channel's transpose and bend at its start and as they stand at its end.
struct Note {
    int channel = 0;
    int key = 0;
    bool drum = false;
    double pitch = 0, endPitch = 0;
    uint64_t on = 0, off = kNever;  // ticks, or chip samples for heard notes
    int voice = -1;                 // heard: chip channel, or drum number
};

// --- The notes of the file, from its events

struct EventReader {
    const std::vector<uint8_t>& image;
    size_t pos;
    bool Byte(uint8_t& b) {
        if (pos >= image.size()) return false;
        b = image[pos++];
        return true;
    }
    bool Quantity(uint64_t& v) {
        v = 0;
        for (uint8_t b;;) {
            if (!Byte(b)) return false;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
    }
};

// A note-off ends, of the notes of its key on its channel, the one on the
// lowest chip voice, as the card's driver looks for it: voices gives the voice
// each note was heard on, where known; without it, the note held longest.
// A drum sounds until a note-off of any key on its channel; struck again
// before that, it sounds on. All notes off (7Bh) ends nothing.
std::vector<Note> NotesOfFile(const std::vector<uint8_t>& image, const std::vector<int>* voices = nullptr) {
    EventReader r{image, size_t(Word(image, 8))};
    std::vector<Note> notes;
    std::vector<size_t> held[16];  // indexes into notes, oldest first
    int transpose[16] = {}, bend[16] = {};
    bool rhythm = false;
    uint64_t tick = 0;
    uint8_t running = 0;
    auto pitchOf = [&](int ch, int key) { return key + transpose[ch] / 256.0 + bend[ch] / 4096.0; };
    auto end = [&](int ch, size_t i) {
        notes[held[ch][i]].off = tick;
        held[ch].erase(held[ch].begin() + long(i));
    };
    auto retune = [&](int ch) {
        for (size_t n : held[ch]) notes[n].endPitch = pitchOf(ch, notes[n].key);
    };
    for (;;) {
        uint64_t delta;
        uint8_t b, first, second = 0;
        if (!r.Quantity(delta) || !r.Byte(b)) break;
        tick += delta;
        if (b == 0xFF) {
            uint8_t type;
            uint64_t length;
            if (!r.Byte(type) || type == 0x2F || !r.Quantity(length)) break;
            r.pos += length;
            continue;
        }
        if (b == 0xF0 || b == 0xF7) {
            uint64_t length;
            if (!r.Quantity(length)) break;
            r.pos += length;
            continue;
        }
        if (b < 0x80) {
            first = b;
            b = running;
        } else {
            running = b;
            if (!r.Byte(first)) break;
        }
        int kind = b & 0xF0, ch = b & 0x0F;
        if (kind != 0xC0 && kind != 0xD0 && !r.Byte(second)) break;
        bool drum = rhythm && ch >= 11;
        if (kind == 0x90 && second > 0) {
            if (drum && !held[ch].empty()) continue;  // still sounding: no new stroke
            Note n;
            n.channel = ch, n.key = first, n.drum = drum, n.on = tick;
            n.pitch = n.endPitch = pitchOf(ch, first);
            held[ch].push_back(notes.size());
            notes.push_back(n);
        } else if (drum && (kind == 0x80 || kind == 0x90)) {
            if (!held[ch].empty()) end(ch, 0);
        } else if (kind == 0x80 || kind == 0x90) {
            size_t ending = held[ch].size();
            auto voice = [&](size_t i) {
                int v = voices ? (*voices)[held[ch][i]] : -1;
                return v < 0 ? 99 : v;
            };
            for (size_t i = 0; i < held[ch].size(); ++i)
                if (notes[held[ch][i]].key == first && (ending == held[ch].size() || voice(i) < voice(ending)))
                    ending = i;
            if (ending < held[ch].size()) end(ch, ending);
        } else if (kind == 0xB0 && first == 0x67) {
            rhythm = second != 0;
        } else if (kind == 0xB0 && (first == 0x68 || first == 0x69)) {
            transpose[ch] = first == 0x68 ? second : -second;
            retune(ch);
        } else if (kind == 0xE0) {
            bend[ch] = ((second << 7) | first) - 8192;
            retune(ch);
        }
    }
    for (int ch = 0; ch < 16; ++ch)  // the end of the music releases the rest
        while (!held[ch].empty()) end(ch, 0);
    return notes;
}

// --- The notes the chip was told to play

constexpr int kDrumFrequencyChannel[5] = {6, 7, 8, 8, 7};  // bass drum, snare, tom, cymbal, hi-hat

struct Tap {
    uint8_t regs[256] = {};
    int sounding[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};  // index into heard
    int striking[5] = {-1, -1, -1, -1, -1};
    std::vector<Note> heard;
    int melodicInRhythmVoices = 0;  // key-ons on channels 6-8 with rhythm mode on
    int shallowRhythmWrites = 0;    // BDh written without deep tremolo and vibrato

    double Pitch(int c) const {
        int fnum = regs[0xA0 + c] | ((regs[0xB0 + c] & 3) << 8), block = (regs[0xB0 + c] >> 2) & 7;
        double hz = fnum * double(host::kChipRate) / double(1 << (20 - block));
        return 69 + 12 * std::log2(hz / 440);
    }
    void Start(uint64_t at, int voice, bool drum, double pitch, int& slot) {
        Note n;
        n.on = at, n.voice = voice, n.drum = drum, n.pitch = n.endPitch = pitch;
        slot = int(heard.size());
        heard.push_back(n);
    }
    void Stop(uint64_t at, int& slot) {
        heard[size_t(slot)].off = at;
        slot = -1;
    }
    void Write(uint64_t at, int reg, int value) {
        uint8_t old = regs[reg];
        regs[reg] = uint8_t(value);
        if (reg >= 0xA0 && reg <= 0xB8 && (reg & 0x0F) < 9) {
            int c = reg & 0x0F;
            bool was = reg >= 0xB0 && (old & 0x20), now = (regs[0xB0 + c] & 0x20) != 0;
            if (reg >= 0xB0 && !was && now) {
                Start(at, c, false, Pitch(c), sounding[c]);
                if ((regs[0xBD] & 0x20) && c >= 6) ++melodicInRhythmVoices;
            } else if (reg >= 0xB0 && was && !now) {
                Stop(at, sounding[c]);
            } else if (sounding[c] >= 0) {
                heard[size_t(sounding[c])].endPitch = Pitch(c);
            }
        }
        if (reg == 0xBD) {
            shallowRhythmWrites += (value & 0xC0) != 0xC0;
            for (int p = 0; p < 5; ++p) {
                int bit = 0x10 >> p;
                bool was = (old & 0x20) && (old & bit), now = (value & 0x20) && (value & bit);
                if (!was && now) Start(at, p, true, Pitch(kDrumFrequencyChannel[p]), striking[p]);
                if (was && !now) Stop(at, striking[p]);
            }
        }
    }
};

void Watch(void* context, uint64_t sample, int reg, int value) {
    static_cast<Tap*>(context)->Write(sample, reg, value);
}

struct Timeline {
    std::vector<Note> expected, heard;
    double samplesPerTick = 0;
    int melodicInRhythmVoices = 0;
    int shallowRhythmWrites = 0;
};

// Renders the whole file through the driver as playback starts it.
Timeline Render(const std::vector<uint8_t>& image) {
    Timeline t;
    t.expected = NotesOfFile(image);
    uint64_t last = 0;
    for (const Note& n : t.expected) last = std::max(last, n.off);
    int ticks = Word(image, 12) ? Word(image, 12) : 96;
    uint32_t divisor = uint32_t(std::lround(1193180.0 / ticks));
    t.samplesPerTick = divisor * double(host::kChipRate) / 1193180;

    auto d = std::make_unique<host::MusicDriver>();
    auto tap = std::make_unique<Tap>();
    soundtest::StartDriver(*d, image, divisor, Watch, tap.get());
    soundtest::RenderDriver(*d, double(last) * t.samplesPerTick / host::kChipRate + 0.1);
    t.heard = tap->heard;
    t.melodicInRhythmVoices = tap->melodicInRhythmVoices;
    t.shallowRhythmWrites = tap->shallowRhythmWrites;
    return t;
}

double Cents(double a, double b) { return 100 * std::fabs(a - b); }

// Pairs every expected note with a heard one of its kind that starts within
// one chip sample of the note's ideal time at its pitch, and checks how it ends.
struct Comparison {
    int notes = 0, unheard = 0, offPitch = 0, releasedWrong = 0;
    std::vector<double> startErrors;  // chip samples, of the notes heard
    std::vector<int> voices;  // the chip voice each expected note was heard on, or -1
    std::string firstFault;
};

Comparison Compare(const Timeline& t) {
    Comparison c;
    std::vector<bool> used(t.heard.size());
    for (const Note& e : t.expected) {
        ++c.notes;
        double start = double(e.on) * t.samplesPerTick;
        int best = -1;
        for (size_t h = 0; h < t.heard.size(); ++h) {
            const Note& n = t.heard[h];
            if (used[h] || n.drum != e.drum || std::fabs(double(n.on) - start) > 1) continue;
            if (e.drum && n.voice != e.channel - 11) continue;
            if (best < 0 || Cents(n.pitch, e.pitch) < Cents(t.heard[size_t(best)].pitch, e.pitch)) best = int(h);
        }
        std::string where = " (channel " + std::to_string(e.channel) + ", key " + std::to_string(e.key) +
                            ", tick " + std::to_string(e.on) + ")";
        c.voices.push_back(best < 0 ? -1 : t.heard[size_t(best)].voice);
        if (best < 0) {
            ++c.unheard;
            if (c.firstFault.empty()) c.firstFault = "unheard" + where;
            continue;
        }
        const Note& n = t.heard[size_t(best)];
        used[size_t(best)] = true;
        c.startErrors.push_back(double(n.on) - start);
        if (Cents(n.pitch, e.pitch) > 2 || Cents(n.endPitch, e.endPitch) > 2) {
            ++c.offPitch;
            if (c.firstFault.empty()) c.firstFault = "off pitch" + where;
        }
        if (n.off == kNever || std::fabs(double(n.off) - double(e.off) * t.samplesPerTick) > 1) {
            ++c.releasedWrong;
            if (c.firstFault.empty()) c.firstFault = "released at the wrong time" + where;
        }
    }
    return c;
}

// The notes are paired by their starts, which need no voices; their ends
// are worked out again with the voices they were heard on.
Comparison ExpectNoteForNote(const std::vector<uint8_t>& image) {
    Timeline t = Render(image);
    EXPECT_FALSE(t.expected.empty());
    Comparison c = Compare(t);
    t.expected = NotesOfFile(image, &c.voices);
    c = Compare(t);
    EXPECT_EQ(c.unheard, 0) << c.firstFault;
    EXPECT_EQ(c.offPitch, 0) << c.firstFault;
    EXPECT_EQ(c.releasedWrong, 0) << c.firstFault;
    EXPECT_EQ(t.heard.size(), t.expected.size()) << "notes heard that the file does not ask for";
    EXPECT_EQ(t.melodicInRhythmVoices, 0) << "a melodic note on a drum's channel";
    EXPECT_EQ(t.shallowRhythmWrites, 0) << "BDh without the deep tremolo and vibrato bits";
    return c;
}

// --- Small files

const std::vector<uint8_t> kOrgan = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0};
const std::vector<uint8_t> kDrum = {0x01, 0x01, 0x00, 0x00, 0xF8, 0xF8, 0x46, 0x46, 0, 0, 0, 0, 0, 0, 0, 0};

struct TimelineCase {
    const char* name;
    std::vector<uint8_t> music;
};

class SmallFiles : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(SmallFiles, PlayNoteForNote) { ExpectNoteForNote(MakeImage({kOrgan, kDrum}, GetParam().music)); }

// Delta times below 128 ticks; 0x18 = a quarter of a second at 96 per second.
INSTANTIATE_TEST_SUITE_P(
    Timeline, SmallFiles,
    ::testing::Values(
        // Three and four notes at once on channel 0, released with 9xh velocity 0.
        TimelineCase{"ChordsOnOneChannel",
                     {0x00, 0x90, 60, 100, 0x00, 64, 90, 0x00, 67, 80, 0x18, 72, 100,
                      0x18, 60, 0, 0x00, 64, 0, 0x00, 62, 100, 0x00, 65, 100,
                      0x18, 67, 0, 0x00, 72, 0, 0x00, 62, 0, 0x00, 65, 0, 0x00, 69, 110, 0x00, 71, 110,
                      0x00, 74, 110, 0x00, 77, 110, 0x30, 69, 0, 0x00, 71, 0, 0x00, 74, 0, 0x00, 77, 0,
                      0x00, 0xFF, 0x2F}},
        // "note-on 59, note-off 59" in one tick while 59 sounds leaves 59 sounding.
        TimelineCase{"ReStruckKeyInOneTick",
                     {0x00, 0x90, 59, 100, 0x00, 64, 100, 0x18, 59, 100, 0x00, 59, 0,
                      0x18, 0x80, 59, 0x40, 0x00, 0x90, 64, 0, 0x00, 0xFF, 0x2F}},
        // 8xh note-offs with a velocity, in running status too, and a 9xh velocity 0.
        TimelineCase{"NoteOffForms",
                     {0x00, 0x91, 55, 100, 0x00, 0x91, 59, 100, 0x00, 62, 100, 0x18, 0x81, 55, 0x40,
                      0x0C, 59, 0x7F, 0x0C, 0x91, 62, 0, 0x00, 0x92, 48, 100, 0x18, 0x82, 48, 0x00,
                      0x00, 0xFF, 0x2F}},
        // Transpose per channel: up 25/256 on 0, down 25/256 on 1, none on 2, a
        // slide on 1 while its note sounds; then a chord under the transposes.
        TimelineCase{"TransposePerChannel",
                     {0x00, 0xB0, 0x68, 25, 0x00, 0xB1, 0x69, 25, 0x00, 0x90, 60, 100, 0x00, 0x91, 60, 100,
                      0x00, 0x92, 60, 100, 0x0C, 0xB1, 0x69, 64, 0x0C, 0xB1, 0x68, 127, 0x18, 0x90, 60, 0,
                      0x00, 0x91, 60, 0, 0x00, 0x92, 60, 0, 0x00, 0x90, 64, 100, 0x00, 67, 100,
                      0x00, 0x91, 64, 100, 0x18, 0x80, 64, 0, 0x00, 67, 0, 0x00, 0x81, 64, 0,
                      0x00, 0xFF, 0x2F}},
        // Rhythm mode: chords on two melodic channels, every drum, repeated
        // strokes (one while the last still holds), a transposed tom-tom.
        TimelineCase{"RhythmModeWithDrums",
                     {0x00, 0xB0, 0x67, 0x01, 0x00, 0xCB, 0x01, 0x00, 0xCC, 0x01, 0x00, 0xCD, 0x01,
                      0x00, 0xCE, 0x01, 0x00, 0xCF, 0x01, 0x00, 0xBD, 0x68, 50,
                      0x00, 0x90, 48, 100, 0x00, 52, 100, 0x00, 55, 100, 0x00, 0x91, 72, 90, 0x00, 76, 90,
                      0x00, 0x9B, 36, 127, 0x00, 0x9D, 45, 127, 0x00, 0x9F, 66, 100,
                      0x0C, 0x9B, 36, 0, 0x00, 0x9C, 38, 127, 0x00, 0x9F, 66, 0,
                      0x0C, 0x9C, 38, 127, 0x00, 0x9E, 70, 127, 0x00, 0x9F, 66, 100,
                      0x0C, 0x9D, 47, 127, 0x00, 0x9F, 66, 0, 0x00, 0x9C, 38, 0, 0x00, 0x9E, 70, 0,
                      0x00, 0x90, 48, 0, 0x00, 52, 0, 0x00, 55, 0, 0x00, 0x90, 50, 100, 0x00, 53, 100,
                      0x00, 57, 100, 0x00, 60, 100, 0x00, 0x91, 72, 0, 0x00, 76, 0,
                      0x18, 0x9D, 47, 0, 0x00, 0xB0, 0x7B, 0x00, 0x00, 0xFF, 0x2F}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A real song made elsewhere

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(NoteTimeline, RealSongIsPlayedNoteForNote) {
    std::vector<uint8_t> song = ReadFile(std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf");
    ASSERT_GT(song.size(), 1000u);
    Comparison c = ExpectNoteForNote(song);
    ASSERT_FALSE(c.startErrors.empty());
    std::vector<double> errors = c.startErrors;
    std::nth_element(errors.begin(), errors.begin() + long(errors.size() / 2), errors.end());
    EXPECT_LT(std::fabs(errors[errors.size() / 2]) / host::kChipRate, 0.001);
    EXPECT_GT(c.notes, 1000);
}

}  // namespace
