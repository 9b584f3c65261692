// The tuning of the real program's notes, as a WAV export sounds it: exact
// A440 unless the command line or the environment asks for the card's own.
#include <gtest/gtest.h>

#include <cstring>

#include "../sound/sound_fixture.h"
#include "export_fixture.h"

namespace {

using namespace exporttest;

struct TuningCase {
    const char* name;
    const char* environment;  // STAVIT_TUNING, nullptr for none
    std::vector<std::string> options;
    double hertz;  // of A4
};

class Tuning : public ::testing::TestWithParam<TuningCase> {};

TEST_P(Tuning, SetsThePitchOfAnExport) {
    const TuningCase& c = GetParam();
    WorkDir dir;
    std::vector<uint8_t> image = soundtest::MakeImage(
        {soundtest::kSine}, {0x00, 0x90, 69, 0x7F, 0x60, 0x90, 69, 0x00, 0x00, 0xFF, 0x2F});
    WriteBytes(dir / "a.cmf", std::string(image.begin(), image.end()));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "a.wav", "a.cmf"});
    if (c.environment) setenv("STAVIT_TUNING", c.environment, 1);
    Outcome r = RunStavit(args, dir.path.string());
    unsetenv("STAVIT_TUNING");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string wav = ReadBytes(dir / "a.wav");
    ASSERT_GT(wav.size(), 44u + 2 * 48000);
    std::vector<int16_t> s((wav.size() - 44) / 2);
    std::memcpy(s.data(), wav.data() + 44, s.size() * 2);
    EXPECT_NEAR(soundtest::PeakFrequency(s, 0.1, 0.9, 420, 460), c.hertz, 0.1);
}

// The card's A4: f-number 577 in block 4, 577 x 49716 / 2^16 Hz, 9 cents flat.
INSTANTIATE_TEST_SUITE_P(
    Exports, Tuning,
    ::testing::Values(TuningCase{"A440ByDefault", nullptr, {}, 440.0},
                      TuningCase{"CardOnTheCommandLine", nullptr, {"--tuning=card"}, 437.71},
                      TuningCase{"CardFromTheEnvironment", "card", {}, 437.71},
                      TuningCase{"CommandLineOverTheEnvironment", "CARD", {"--tuning=a440"}, 440.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TuningEnvironment, UnknownValueIsAUsageErrorButNotForHelp) {
    WorkDir dir;
    setenv("STAVIT_TUNING", "just", 1);
    Outcome r = RunStavit({"-o", "a.wav", "a.cmf"}, dir.path.string());
    Outcome help = RunStavit({"--help"}, dir.path.string());
    unsetenv("STAVIT_TUNING");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("STAVIT_TUNING is a440 or card, not 'just'"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(dir.path));
    EXPECT_EQ(help.status, 0);
}

}  // namespace
