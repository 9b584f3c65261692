// Quiet after the music: a release that would never end is ended 3 s after
// the music ends or is stopped, the card then rests (its render stops, as
// the terminal host's audio thread does), and a release that ends by itself
// is heard whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/script/script_host.h"
#include "host/sound/driver_card.h"
#include "program.h"
#include "sound/sound_driver.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

// An organ whose key-off starts a release of rate 0: it never ends.
const std::vector<uint8_t> kEndless = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x00,
                                       0x00, 0x00, 0x00, 0, 0, 0, 0, 0};

double Peak(const std::vector<int16_t>& s, double from, double to) {
    int most = 0;
    for (size_t i = size_t(from * kRate); i < std::min(s.size(), size_t(to * kRate)); ++i)
        most = std::max(most, std::abs(int(s[i])));
    return most;
}

struct QuietCase {
    const char* name;
    bool stopped;  // Quit at 0.5 s, before the end of track at 1 s
};

class QuietAfterTheMusic : public ::testing::TestWithParam<QuietCase> {};

// A4 from 0 to 0.25 s, then its release; the music ends at 1 s, or is
// stopped at 0.5 s. The script host polls every 0.1 s, as an idle terminal
// host does.
TEST_P(QuietAfterTheMusic, ANeverEndingReleaseEndsThreeSecondsOnAndTheCardRests) {
    host::ScriptHost h;
    Program p{h};
    host::OfflineCard card(kRate, &h.clock);
    h.card.engine = &card;
    PlayCmfImage(p, MakeImage({kEndless}, {0x00, 0x90, 69, 100, 0x18, 0x80, 69, 0x40, 0x48, 0xFF, 0x2F}));
    double end = 1;
    if (GetParam().stopped) {
        h.Wait(0.5);
        h.PollKey();
        h.card.StopMusic();
        end = 0.5;
    }
    while (h.clock < 8) {
        h.Wait(0.1);
        h.PollKey();
    }
    ASSERT_EQ(card.renderStops.size(), 1u) << "the card never rested, or rested while it sounded";
    const double stopped = double(card.renderStops[0]) / kRate;
    EXPECT_LT(stopped - end, 5.0);
    EXPECT_GT(stopped - end, 3.0);
    EXPECT_GT(Peak(card.samples, end + 2.5, end + 2.9), 1000) << "the release sounds until 3 s after the end";
    h.card.FmReset();  // the next call takes the output again
    EXPECT_EQ(card.samples.size(), size_t(std::lround(h.clock * kRate))) << "the silence of its rest is in its output";
    EXPECT_EQ(Peak(card.samples, end + 3.3, h.clock), 0) << "and then it has ended";
}

INSTANTIATE_TEST_SUITE_P(Music, QuietAfterTheMusic,
                         ::testing::Values(QuietCase{"Ended", false}, QuietCase{"Stopped", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A release of rate 5 (about 2 s) after music that ends with its key-off:
// the same to the sample as the release of a note in music that plays on.
TEST(QuietAfterTheMusic, AReleaseThatEndsByItselfIsHeardWhole) {
    std::vector<uint8_t> slow = kEndless;
    slow[7] = 0x05;
    auto render = [&](std::vector<uint8_t> music) {
        host::OfflineCard card(kRate);
        StartImage(card, MakeImage({slow}, music));
        card.RenderSeconds(6);
        return card.samples;
    };
    // ...then, 5 s later, a silent event before the end of track
    std::vector<int16_t> ends = render({0x00, 0x90, 69, 100, 0x18, 0x80, 69, 0x40, 0x00, 0xFF, 0x2F});
    std::vector<int16_t> playsOn = render({0x00, 0x90, 69, 100, 0x18, 0x80, 69, 0x40, 0x83, 0x60, 0xB0, 0x01,
                                           0x00, 0x00, 0xFF, 0x2F});
    ASSERT_EQ(ends.size(), playsOn.size());
    EXPECT_GT(Peak(ends, 1.75, 2), 0) << "the release still sounds 1.5 s after its key-off";
    EXPECT_TRUE(std::equal(ends.begin(), ends.end(), playsOn.begin()));
}

// A key the FM functions hold is the user's: it sounds on, and the card
// does not rest.
TEST(QuietAfterTheMusic, AHeldNoteIsNotEnded) {
    host::OfflineCard card(kRate);
    card.FmSetInstrumentTable(kEndless.data(), 1);
    card.FmNoteOn(0, 69, 100);
    card.RenderSeconds(6);
    EXPECT_GT(Peak(card.samples, 5.5, 6), 1000);
    EXPECT_GT(card.Rest(), 0) << "a held note keeps the card awake";
    card.FmNoteOff(0, 69, 100);
    card.RenderSeconds(2.9);
    EXPECT_GT(Peak(card.samples, 8.5, 8.9), 1000) << "its release sounds on for 3 s";
    card.RenderSeconds(0.4);
    EXPECT_EQ(Peak(card.samples, 9.2, 9.3), 0) << "then it ends";
}

}  // namespace
