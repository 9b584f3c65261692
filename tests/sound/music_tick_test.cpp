// The tick of the music block a card has reached, as the main loop asks for
// it to show the measure being heard: from a live card's audio thread and
// from an offline card keeping time with a clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/sound/driver_card.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

// A live card whose audio thread is the test: blocks render when it says.
struct HandCard : host::DriverCard {
    HandCard() : DriverCard(true) {}
    bool OpenOutput() override {
        StartDriver(kRate, true);
        return true;
    }
    void Seconds(double seconds) {
        std::vector<int16_t> out(size_t(seconds * kRate));
        RenderBlock(out.data(), int(out.size()));
    }
};

// Four quarter notes at 96 ticks a second (a divisor of 12429: a hair
// slower), 48 ticks each, the last ending at 192; the times below are 5 ms
// past a tick.
TEST(MusicTick, LiveCardTellsTheTickOfItsLastBlock) {
    HandCard card;
    ASSERT_EQ(card.DetectCard(), 6);
    StartImage(card, ExampleImage());
    EXPECT_EQ(card.MusicTick(), 0u);
    card.Seconds(1.005);
    EXPECT_EQ(card.MusicTick(), 96u);
    card.PauseMusic();
    card.Seconds(1.0);
    EXPECT_EQ(card.MusicTick(), 96u);  // paused, it stays
    card.ResumeMusic();
    card.Seconds(0.5);
    EXPECT_EQ(card.MusicTick(), 144u);
    // Played again, the tick is the new music's at once, before a block.
    StartImage(card, ExampleImage());
    EXPECT_EQ(card.MusicTick(), 0u);
    card.Seconds(0.255);
    EXPECT_EQ(card.MusicTick(), 24u);
}

TEST(MusicTick, OfflineCardKeepsTimeWithItsClock) {
    double clock = 0;
    host::OfflineCard card(kRate, &clock);
    StartImage(card, ExampleImage());
    clock = 1.505;
    EXPECT_EQ(card.MusicTick(), 144u);
    clock = 5;
    EXPECT_EQ(card.StatusByte(), 0);  // ended at tick 192
}

// The audio thread renders a block while the program starts other music: the
// tick that block ends on is the old music's and must not be told, or the
// first pass shows (and turns the page to) where the old music was.
TEST(MusicTick, MusicStartedDuringABlockNeverTellsTheOldTick) {
    HandCard card;
    ASSERT_EQ(card.DetectCard(), 6);
    std::atomic<bool> done{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        std::vector<int16_t> out(size_t(kRate / 100));
        while (!done) {
            card.RenderBlock(out.data(), int(out.size()));
            ++blocks;
        }
    });
    int roundsTellingOldTick = 0;
    for (int round = 0; round < 40; ++round) {
        StartImage(card, ExampleImage());
        while (card.MusicTick() < 50) std::this_thread::yield();  // the old music, well on
        // Until three more blocks have ended the new music has had at most
        // 40 ms, some 4 ticks: a tick of 50 or more is the old music's.
        const long from = blocks;
        StartImage(card, ExampleImage());
        bool told = false;
        for (;;) {
            uint64_t tick = card.MusicTick();
            if (blocks >= from + 3) break;
            told = told || tick >= 50;
        }
        roundsTellingOldTick += told;
    }
    done = true;
    audio.join();
    EXPECT_EQ(roundsTellingOldTick, 0);
}

}  // namespace
