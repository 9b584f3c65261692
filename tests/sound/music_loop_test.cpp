// Music that goes on by itself: a block that loops from its end, pass after
// pass, and a block that takes over from the music playing at one of its
// ticks. Watched as the chip's key-on and key-off writes, to the sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/sound/driver_card.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

constexpr uint32_t kDivisor = 12429;  // 96 ticks a second, as playback sets it

// The chip sample of a music tick, as the driver counts it from the start.
uint64_t SampleOf(uint64_t tick) {
    return (tick * kDivisor * uint64_t(host::kChipRate) + host::kTimerClock - 1) / host::kTimerClock;
}

struct KeyWrite {
    uint64_t sample;
    int channel;
    bool on;
    bool operator==(const KeyWrite&) const = default;
};

// An offline card whose chip's key writes are kept.
struct WatchedCard {
    host::OfflineCard card;
    std::vector<KeyWrite> keys;
    std::vector<std::pair<uint64_t, int>> modulators;  // sample, register 20h of chip channel 0

    WatchedCard() {
        card.keepSamples = false;
        card.Chip().watch = [](void* self, uint64_t sample, int reg, int value) {
            auto& w = *static_cast<WatchedCard*>(self);
            if (reg >= 0xB0 && reg <= 0xB8) w.keys.push_back({sample, reg - 0xB0, (value & 0x20) != 0});
            if (reg == 0x20) w.modulators.push_back({sample, value});
        };
        card.Chip().watchContext = this;
    }
    // The key-ons, and the key-offs of keys that were on.
    std::vector<KeyWrite> Strokes() const {
        std::vector<KeyWrite> out;
        bool down[9] = {};
        for (const KeyWrite& k : keys) {
            if (k.on || down[k.channel]) out.push_back(k);
            down[k.channel] = k.on;
        }
        return out;
    }
};

// The music block's setup: melodic mode and channel 0 on instrument 0.
const std::vector<uint8_t> kSetup = {0x00, 0xB0, 0x67, 0x00, 0x00, 0xC0, 0x00};

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Quarter notes (48 ticks) on channel 0, each ending as the next begins; a
// key of 0 is a quarter rest (velocity 0).
std::vector<uint8_t> Quarters(std::initializer_list<int> keys) {
    std::vector<uint8_t> m;
    for (int key : keys) {
        m.insert(m.end(), {0x00, 0x90, uint8_t(key), uint8_t(key ? 100 : 0)});
        m.insert(m.end(), {0x30, 0x90, uint8_t(key), 0x00});
    }
    return m;
}

const std::vector<uint8_t> kEnd = {0x00, 0xFF, 0x2F};

// An image whose music is the setup, then `loop`; the offset of the loop.
std::vector<uint8_t> LoopImage(const std::vector<uint8_t>& loop, const std::vector<uint8_t>& instrument,
                               size_t& loopOffset) {
    std::vector<uint8_t> image = MakeImage({instrument}, Concat(Concat(kSetup, loop), kEnd));
    loopOffset = size_t(Word(image, 8)) + kSetup.size();
    return image;
}

}  // namespace

// One measure of a quarter note and three quarter rests, looped: each pass
// strikes the note on the tick the last pass would have gone on to, holds it
// its whole quarter, and strikes nothing else.
TEST(MusicLoop, EveryPassStrikesOnItsBeatAndHoldsItsNoteWhole) {
    WatchedCard w;
    size_t loop;
    std::vector<uint8_t> image = LoopImage(Quarters({60, 0, 0, 0}), kSine, loop);
    StartImage(w.card, image);
    w.card.LoopMusic(loop);
    w.card.RenderSeconds(4 * 2.0 + 0.5);  // a measure of 192 ticks lasts 2 s
    EXPECT_NE(w.card.StatusByte(), 0);

    std::vector<KeyWrite> expected;
    for (uint64_t pass = 0; pass < 5; ++pass) {
        expected.push_back({SampleOf(192 * pass), 0, true});
        if (pass < 4) expected.push_back({SampleOf(192 * pass + 48), 0, false});
    }
    EXPECT_EQ(w.Strokes(), expected);
    EXPECT_GE(w.card.MusicTick(), 4 * 192u);  // the tick goes on across the passes

    w.card.StopMusic();
    EXPECT_EQ(w.card.StatusByte(), 0);
}

// The last note of a pass ends on the sample the first note of the next
// begins: no gap, and the note's release leads into a fresh stroke.
TEST(MusicLoop, ThePassesJoinOnOneSample) {
    WatchedCard w;
    size_t loop;
    StartImage(w.card, LoopImage(Quarters({60, 62}), kSine, loop));
    w.card.LoopMusic(loop);
    w.card.RenderSeconds(3.2);  // three passes of 96 ticks, and more
    std::vector<KeyWrite> strokes = w.Strokes();
    ASSERT_GE(strokes.size(), 12u);
    for (int k = 0; k < 12; ++k) {
        uint64_t tick = 48 * uint64_t((k + 1) / 2);  // on, off+on, off+on, ...
        EXPECT_EQ(strokes[size_t(k)].sample, SampleOf(tick)) << k;
        EXPECT_EQ(strokes[size_t(k)].on, k % 2 == 0) << k;
    }
    // and it sounds as the passes written out one after the other: no gap
    // and no click of its own at the joins
    host::OfflineCard looped, written;
    StartImage(looped, LoopImage(Quarters({60, 62}), kSine, loop));
    looped.LoopMusic(loop);
    StartImage(written, LoopImage(Quarters({60, 62, 60, 62, 60, 62, 60, 62}), kSine, loop));
    looped.RenderSeconds(3.5);
    written.RenderSeconds(3.5);
    EXPECT_TRUE(looped.samples == written.samples);
}

// A loop whose pass takes no time would never end: the music ends instead.
TEST(MusicLoop, APassWithoutTimeEndsTheMusic) {
    WatchedCard w;
    size_t loop;
    StartImage(w.card, LoopImage({0x00, 0xC0, 0x00}, kSine, loop));
    w.card.LoopMusic(loop);
    w.card.RenderSeconds(0.1);
    EXPECT_EQ(w.card.StatusByte(), 0);
}

// C D E F, with G A taking over at tick 96: E and F are never struck, D ends
// on the tick G begins, G and A sound on their ticks with their own
// instrument, and the music ends at the end of the block that took over.
TEST(MusicLoop, ABlockTakesOverOnItsTick) {
    WatchedCard w;
    StartImage(w.card, MakeImage({kPiano}, Concat(Concat(kSetup, Quarters({60, 62, 64, 65})), kEnd)));
    std::vector<uint8_t> next = MakeImage({kSine}, Concat(Concat(kSetup, Quarters({67, 69})), kEnd));
    w.card.RenderSeconds(0.1);
    host::MusicTakeOver t;
    t.tick = 96;
    t.instruments = 1;
    t.instrumentOffset = size_t(Word(next, 6));
    t.musicOffset = size_t(Word(next, 8));
    w.card.FollowMusic(next.data(), next.size(), t);
    w.card.RenderSeconds(2.5);

    const std::vector<KeyWrite> expected = {{SampleOf(0), 0, true},   {SampleOf(48), 0, false},
                                            {SampleOf(48), 0, true},  {SampleOf(96), 0, false},
                                            {SampleOf(96), 0, true},  {SampleOf(144), 0, false},
                                            {SampleOf(144), 0, true}, {SampleOf(192), 0, false}};
    EXPECT_EQ(w.Strokes(), expected);
    ASSERT_FALSE(w.modulators.empty());
    EXPECT_EQ(w.modulators.back(), std::make_pair(SampleOf(96), int(kSine[0])));
    EXPECT_EQ(w.card.StatusByte(), 0);
    EXPECT_EQ(w.card.MusicTick(), 192u);
}

// A take-over that comes after its tick starts at once, and its later notes
// keep their ticks; one that loops goes on from its loop; a stop drops one
// still waiting.
TEST(MusicLoop, TakeOversLateLoopingAndDropped) {
    WatchedCard late;
    std::vector<uint8_t> first = MakeImage({kSine}, Concat(Concat(kSetup, Quarters({60, 62, 64, 65})), kEnd));
    StartImage(late.card, first);
    size_t loop;
    std::vector<uint8_t> next = LoopImage(Quarters({67, 0}), kSine, loop);
    host::MusicTakeOver t;
    t.tick = 48;
    t.instruments = 1;
    t.instrumentOffset = size_t(Word(next, 6));
    t.musicOffset = size_t(Word(next, 8));
    t.loopOffset = loop;
    late.card.RenderSeconds(0.6);  // tick 57
    const uint64_t now = SampleOf(late.card.MusicTick());
    late.card.FollowMusic(next.data(), next.size(), t);
    late.card.RenderSeconds(2.5);
    std::vector<KeyWrite> strokes = late.Strokes();
    ASSERT_GE(strokes.size(), 6u);
    EXPECT_EQ(strokes[1], (KeyWrite{SampleOf(48), 0, false}));  // C ended on its tick
    EXPECT_EQ(strokes[2].on, true);                               // D struck
    EXPECT_GE(strokes[3].sample, now);                            // and cut at once for G
    EXPECT_LT(strokes[3].sample, now + host::kChipRate / 50);
    EXPECT_EQ(strokes[4].on, true);
    EXPECT_EQ(strokes[5], (KeyWrite{SampleOf(48 + 48), 0, false}));  // G's end keeps its tick
    ASSERT_GE(strokes.size(), 8u);
    EXPECT_EQ(strokes[6], (KeyWrite{SampleOf(48 + 96), 0, true}));   // and G again, looped
    EXPECT_NE(late.card.StatusByte(), 0);

    WatchedCard dropped;
    StartImage(dropped.card, first);
    t.tick = 96;
    dropped.card.FollowMusic(next.data(), next.size(), t);
    dropped.card.RenderSeconds(0.1);
    dropped.card.StopMusic();
    StartImage(dropped.card, first);
    dropped.card.RenderSeconds(2.5);
    EXPECT_EQ(dropped.Strokes().size(), 2 + 2 * 4u);  // C cut by the stop, then the four notes: no G
    EXPECT_EQ(dropped.card.StatusByte(), 0);
}
