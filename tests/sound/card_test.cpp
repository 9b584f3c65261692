// The card MakeSoundCard chooses from STAVIT_AUDIO and STAVIT_FMDRV.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "host/host.h"

namespace {

// Checks which card host::MakeSoundCard makes for a pair of settings, and what that card then
// answers. A test puts the settings into the process environment through an Environment object,
// makes the card after it and calls the card directly. A null value unsets its variable. The
// destructor unsets both variables rather than restoring earlier values, so one test's settings do
// not reach the next. Locals die in reverse order, so the card goes before its settings do.
// DetectCard answers 0 for no card and 6 for a working one.
struct Environment {
    Environment(const char* audio, const char* fmdrv) {
        Set("STAVIT_AUDIO", audio);
        Set("STAVIT_FMDRV", fmdrv);
    }
    ~Environment() {
        unsetenv("STAVIT_AUDIO");
        unsetenv("STAVIT_FMDRV");
    }
    static void Set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
};

// The expected DriverResident answer follows fmdrv even though there is no card: unset (null) or
// "on" gives true, "off" in either case gives false.
struct AbsentCase {
    const char* name;
    const char* audio;
    const char* fmdrv;
    bool resident;
};

class AbsentCard : public ::testing::TestWithParam<AbsentCase> {};

TEST_P(AbsentCard, AnswersNoCardAndIgnoresCalls) {
    Environment env(GetParam().audio, GetParam().fmdrv);
    std::unique_ptr<host::SoundCard> card = host::MakeSoundCard();
    EXPECT_EQ(card->DetectCard(), 0);
    EXPECT_EQ(card->DriverResident(), GetParam().resident);
    EXPECT_FALSE(card->Tone(999, 0.05));
    // Key 0x45 on at tick 0, end-of-track 0x60 ticks later; the eighth byte stays zero. A card
    // that played this would show a nonzero status byte, as the WAV card does below.
    uint8_t image[8] = {0x00, 0x90, 0x45, 0x7F, 0x60, 0xFF, 0x2F};
    card->PlayMusic(image, sizeof image, 0);
    EXPECT_EQ(card->StatusByte(), 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, AbsentCard,
                         ::testing::Values(AbsentCase{"none", "none", nullptr, true},
                                           AbsentCase{"driver_off", "none", "off", false},
                                           AbsentCase{"upper_case", "NONE", "OFF", false},
                                           AbsentCase{"driver_on", "none", "on", true},
                                           AbsentCase{"unknown_card", "speaker", nullptr, true},
                                           AbsentCase{"wav_without_name", "wav:", nullptr, true},
                                           AbsentCase{"wav_in_missing_directory", "wav:/no/such/directory/out.wav",
                                                      nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WavCard, WritesAWholeFileOfWhatItPlays) {
    std::string path = ::testing::TempDir() + "card_output.wav";
    // A file left by an earlier run would otherwise pass the checks even if this card wrote
    // nothing.
    std::remove(path.c_str());
    {
        Environment env(("wav:" + path).c_str(), "off");
        std::unique_ptr<host::SoundCard> card = host::MakeSoundCard();
        EXPECT_EQ(card->DetectCard(), 6);
        EXPECT_FALSE(card->DriverResident());
        EXPECT_TRUE(card->Tone(999, 1 / 18.2));
        uint8_t music[8] = {0x00, 0x90, 0x45, 0x7F, 0x60, 0xFF, 0x2F};
        card->PlayMusic(music, sizeof music, 0);
        EXPECT_NE(card->StatusByte(), 0);  // known at once, before the audio thread runs
        card->StopMusic();
        EXPECT_EQ(card->StatusByte(), 0);
    }
    struct stat st {};
    // Read after the inner block, because the card's destruction at its end is what completes the
    // file and its header sizes.
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    uint8_t h[44] = {};
    ASSERT_EQ(std::fread(h, 1, 44, f), 44u);
    std::fclose(f);
    std::remove(path.c_str());
    // Little-endian: the bytes 80 BB 00 00 give 0x80 + 0xBB * 256 = 48000.
    auto u32 = [&](int at) { return uint32_t(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | h[at + 3] << 24); };
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h), 4), "RIFF");
    // The RIFF size leaves out its own 8 leading bytes, and the data size at 40 leaves out the
    // whole 44-byte header.
    EXPECT_EQ(u32(4), uint32_t(st.st_size) - 8);
    EXPECT_EQ(u32(40), uint32_t(st.st_size) - 44);
    EXPECT_EQ(u32(24), 48000u);
}

// Without audio hardware the device does not open: no card, and no hang.
TEST(SdlCard, OpensOrReportsNoCard) {
    Environment env("sdl", nullptr);
    std::unique_ptr<host::SoundCard> card = host::MakeSoundCard();
    int code = card->DetectCard();
    EXPECT_TRUE(code == 0 || code == 6);
    EXPECT_EQ(card->Tone(800, 0.01), code == 6);
}

// SDL's dummy device stands in for hardware. A card silent for a few seconds
// lets its device go, so that an idle program costs nothing, and takes it
// again with the next call.
TEST(SdlCard, LetsItsDeviceGoWhenSilentAndTakesItAgain) {
    Environment env("sdl", nullptr);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<host::SoundCard> card = host::MakeSoundCard();
    // The driver choice is in the environment just while the card is made, so later tests see the
    // real device again.
    unsetenv("SDL_AUDIODRIVER");
    if (card->DetectCard() != 6) GTEST_SKIP() << "SDL has no dummy audio driver here";
    EXPECT_TRUE(card->Tone(800, 0.05));
    // Rest answers how many milliseconds to wait before asking again, or -1 once the device has
    // been let go.
    int wait = card->Rest(), asked = 1;
    EXPECT_GT(wait, 0) << "a tone just asked for";
    // Sleeps as long as the card asks, then asks again. The limit of 100 calls makes a card that
    // never lets go fail below instead of hanging the test.
    for (; wait >= 0 && asked < 100; ++asked) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        wait = card->Rest();
    }
    EXPECT_EQ(wait, -1) << "the device was never let go";
    const uint8_t music[] = {0x00, 0x90, 0x45, 0x7F, 0x60, 0x90, 0x45, 0x00, 0x00, 0xFF, 0x2F};
    card->PlayMusic(music, sizeof music, 0);
    EXPECT_NE(card->StatusByte(), 0) << "music plays again";
    EXPECT_GE(card->Rest(), 0) << "the device taken again";
    card->StopMusic();
    EXPECT_EQ(card->StatusByte(), 0);
}

}  // namespace
