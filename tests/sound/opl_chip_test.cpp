// Our chip interface over the emulator: the unclipped sum it hands on, and
// when it may stop running the emulator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "host/sound/opl_chip.h"

namespace {

using Writes = std::vector<std::pair<int, int>>;

// Both operators of channel c at full level, an organ that holds while the key is down.
Writes Organ(int c, int block, int release) {
    const int op[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
    Writes w;
    for (int o : {op[c], op[c] + 3})
        for (auto [reg, value] : Writes{{0x20, 0x21}, {0x40, 0x00}, {0x60, 0xF0}, {0x80, 0x00 | release}})
            w.push_back({reg + o, value});
    w.push_back({0xC0 + c, 0x01});
    w.push_back({0xA0 + c, 0x44});
    w.push_back({0xB0 + c, 0x20 | (block << 2) | 0x01});
    return w;
}

// The emulator's own clipped output next to ours for the same writes.
struct Pair {
    host::OplChip ours;
    opl3_chip theirs;
    Pair() {
        host::ChipReset(ours);
        OPL3_Reset(&theirs, host::kChipRate);
        OPL3_WriteReg(&theirs, 0x01, 0x20);
    }
    void Write(const Writes& w) {
        for (auto [reg, value] : w) {
            host::ChipWrite(ours, reg, value);
            OPL3_WriteReg(&theirs, uint16_t(reg), uint8_t(value));
        }
    }
};

TEST(OplChip, HandsOnTheEmulatorsOutputBeforeItIsClipped) {
    for (int voices : {1, 9}) {
        auto p = std::make_unique<Pair>();
        for (int c = 0; c < voices; ++c) p->Write(Organ(c, 4, 0x0F));
        int clipped = 0, beyond = 0;
        for (int i = 0; i < 5000; ++i) {
            int32_t sum = host::ChipSample(p->ours);
            int16_t buf[2];
            OPL3_Generate(&p->theirs, buf);
            if (std::abs(buf[0]) < 32767) {
                ASSERT_EQ(sum, buf[0]) << voices << " voices, sample " << i;
            } else {
                ++clipped;
                beyond += std::abs(sum) > 32767 && (sum > 0) == (buf[0] > 0);
            }
        }
        if (voices == 1) {
            EXPECT_EQ(clipped, 0);
        } else {
            EXPECT_GT(clipped, 0) << "the chord should drive the emulator past 16 bits";
        }
        EXPECT_EQ(beyond, clipped);
    }
}

TEST(OplChip, StopsRunningOnlyWhenNothingCanSound) {
    auto p = std::make_unique<Pair>();
    p->Write(Organ(0, 4, 0x04));  // a slow release
    for (int i = 0; i < 20000; ++i) host::ChipSample(p->ours);
    EXPECT_FALSE(p->ours.silent) << "a held key";
    host::ChipWrite(p->ours, 0xB0, 0x11);  // key off
    int rendered = 0, lastSound = 0;
    for (; rendered < 10 * host::kChipRate && !p->ours.silent; ++rendered)
        if (host::ChipSample(p->ours) != 0) lastSound = rendered;
    ASSERT_TRUE(p->ours.silent) << "the release never came to an end";
    EXPECT_GT(lastSound, host::kChipRate / 10) << "the release was cut short";
    EXPECT_EQ(host::ChipSample(p->ours), 0);
    host::ChipWrite(p->ours, 0xB0, 0x31);  // and on again
    int heard = 0;
    for (int i = 0; i < 2000; ++i) heard += host::ChipSample(p->ours) != 0;
    EXPECT_GT(heard, 1000);
}

// The output stage rounds half away from zero, four samples at a time and one
// at a time at a block's end alike, and lowers the gain only for a peak past
// the ceiling.
TEST(OplChip, LimiterRoundsHalfAwayFromZeroAndLowersOnlyPastTheCeiling) {
    struct Case {
        float in;
        int16_t out;
    };
    const Case cases[] = {{0.5f, 1},      {-0.5f, -1},    {0.49f, 0},     {-0.49f, 0},   {-0.0f, 0},
                          {1.5f, 2},      {-1.5f, -2},    {2.5f, 3},      {-2.5f, -3},   {31999.5f, 32000},
                          {-31999.5f, -32000}, {host::kLimiterCeiling, 32000}, {-host::kLimiterCeiling, -32000}};
    const int n = int(std::size(cases));
    for (int frames = 1; frames <= n; ++frames) {  // every split between lanes and the tail
        host::Limiter l;
        host::LimiterInit(l, 48000);
        std::vector<float> in;
        std::vector<int16_t> out(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) in.push_back(cases[i].in);
        host::Limit(l, in.data(), out.data(), frames);
        for (int i = 0; i < frames; ++i) EXPECT_EQ(out[size_t(i)], cases[i].out) << cases[i].in;
        EXPECT_EQ(l.gain, 1.0f);
    }
    host::Limiter l;
    host::LimiterInit(l, 48000);
    std::vector<float> in = {1000, 2000, 64000, 1000, -64000};
    std::vector<int16_t> out(in.size());
    host::Limit(l, in.data(), out.data(), int(in.size()));
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], 2000);
    EXPECT_EQ(out[2], 32000) << "a peak past the ceiling is brought down to it";
    EXPECT_LE(std::abs(out[4]), 32000);
    EXPECT_LT(l.gain, 1.0f);
}

}  // namespace
