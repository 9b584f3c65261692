// Playback control through the script host: hardware checks and their
// messages, Play and Play Voice, pause, resume, quit, the preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/script/script_host.h"
#include "host/sound/driver_card.h"
#include "program.h"
#include "screen/screen_primitives.h"
#include "cmf/conversion.h"
#include "sound/instrument_bank.h"
#include "sound/playback.h"
#include "sound/sound_driver.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

// Keeps row 13 of every screen the program shows.
struct CapturingHost : host::ScriptHost {
    // One 80-character string for each Present, so column 25 of the screen is index 24 here.
    std::vector<std::string> row13;
    // The base class gets the frame first, so scripting goes on as usual. Rows count from 1, so
    // row 13 starts at cell 12 * 80 = 960; the mask keeps the character byte and drops the
    // attribute in the high byte.
    void Present(const uint16_t* cells, const HardwareCursor& cursor, bool mouse) override {
        ScriptHost::Present(cells, cursor, mouse);
        std::string row;
        for (int c = 0; c < 80; ++c) row += char(cells[12 * 80 + c] & 0xFF);
        row13.push_back(row);
    }
    // The text must start exactly at column 25, but it may be just the beginning of a message:
    // "Can Not" also finds "Can Not Find SOUND BLASTER CARD".
    bool Showed(const std::string& text) const {
        return std::any_of(row13.begin(), row13.end(),
                           [&](const std::string& r) { return r.compare(24, text.size(), text) == 0; });
    }
};

// The program is built on the host, so h has to stay declared before p.
struct PlaybackTest : ::testing::Test {
    CapturingHost h;
    Program p{h};
    void SetUp() override {
        LoadResidentBank(p);
        // A different velocity for each voice, 101 for voice 1, 102 for voice 2 and so on, so a
        // value lost or put back in the wrong voice shows up.
        for (int v = 1; v <= kVoices; ++v) p.song.VoiceVelocity[v] = 100 + v;
        // Printed where the hardware messages appear, so a message that is not cleared away again
        // would leave this text or its attribute 112 changed.
        PrintAt(p, "SCREEN BEFORE", 13, 25, 112);
    }
    // Compares whole log entries, arguments included: "PlayMusic 72" does not match a start at
    // another offset.
    bool Called(const std::string& call) const {
        return std::find(h.card.calls.begin(), h.card.calls.end(), call) != h.card.calls.end();
    }
    void LoadImage(const std::vector<uint8_t>& image) {
        std::copy(image.begin(), image.end(), p.CmfImage.begin());
    }
    // Voice 1 plays A4, voice 2 E5: four quarters each, in one 4/4 measure.
    void TwoVoiceSong() {
        p.song.VoicesUsed = 2;
        p.song.MeasureCount = 1;
        // A note is its octave digit and a two-digit index that counts semitones from C = 1 within
        // a length, quarters starting after 48. A4 is octave 4 and 48 + 10 = 58, E5 is octave 5
        // and 48 + 5 = 53. The four notes take 16 characters and blanks fill the text up to 92.
        p.song.MeasureNotes[1][1] = std::string(" 458 458 458 458") + std::string(76, ' ');
        p.song.MeasureNotes[2][1] = std::string(" 553 553 553 553") + std::string(76, ' ');
        // Four quarters count 4 each, so 16 is a complete 4/4 measure; PlayVoiceFails sets 8 to
        // get an incomplete one.
        p.song.MeasureFill[1][1] = p.song.MeasureFill[2][1] = 16;
    }
};

struct HardwareCase {
    bool present, resident;
    const char* message;  // "" when the check succeeds
};

class HardwareCheck : public PlaybackTest, public ::testing::WithParamInterface<HardwareCase> {};

// Time is read from the script clock, which the program's own waiting moves on. A check that
// succeeds must leave the screen alone, and one that fails must put it back after the message.
TEST_P(HardwareCheck, ReportsWhatIsMissingForThreeSeconds) {
    const HardwareCase& c = GetParam();
    h.card.present = c.present;
    h.card.resident = c.resident;
    double start = h.clock;
    bool ok = CheckSoundHardware(p);
    EXPECT_EQ(ok, std::string(c.message).empty());
    if (!ok) {
        EXPECT_TRUE(h.Showed(c.message));
        EXPECT_EQ(CellAttr(p, 13, 25), 112);  // the screen as it was
        EXPECT_NEAR(h.clock - start, 3.0, 0.02);
    }
    EXPECT_EQ(ScreenText(p, 13, 25, 13), "SCREEN BEFORE");
}

// With both card and driver missing, the message is the one about the card, so the card's absence
// takes precedence.
INSTANTIATE_TEST_SUITE_P(Cards, HardwareCheck,
                         ::testing::Values(HardwareCase{true, true, ""},
                                           HardwareCase{false, true, "Can Not Find SOUND BLASTER CARD"},
                                           HardwareCase{false, false, "Can Not Find SOUND BLASTER CARD"},
                                           HardwareCase{true, false, "SBFMDRV driver not installed"}),
                         [](const auto& info) {
                             return std::string(info.param.present ? "card" : "no_card") +
                                    (info.param.resident ? "_driver" : "_no_driver");
                         });

// An image without the header mark is passed over quietly: no driver call to start it and no
// hardware message.
TEST_F(PlaybackTest, PlayOnAnEmptyImageIsSilent) {
    Play(p);
    EXPECT_FALSE(Called("ResetDriver"));
    EXPECT_FALSE(Called("PlayMusic 0"));
    EXPECT_FALSE(h.Showed("Can Not"));
    EXPECT_EQ(h.card.StatusByte(), 0);
}

// The whole call log is compared, so an extra call or another order fails too. The preview's
// FmReset has to come before the driver is reset and given its clock, instruments and music.
TEST_F(PlaybackTest, PlayStartsTheImageInOrderAndSwitchesThePreviewOff) {
    p.SoundOn = true;
    LoadImage(ExampleImage());
    Play(p);
    EXPECT_FALSE(p.SoundOn);
    std::vector<std::string> expected = {"FmReset", "ResetDriver", "SetDriverClock 12429",
                                         "SetInstrumentTable 1 40", "PlayMusic 72"};
    EXPECT_EQ(h.card.calls, expected);
    EXPECT_EQ(h.card.instruments, std::vector<uint8_t>(kPiano.begin(), kPiano.end()));
}

struct ClockCase {
    const char* name;
    uint8_t byte0, byte1;
    int ticksPerSecond;
    // 1193180 divided by the ticks per second, rounded to the nearest whole number: 1193180 / 96 =
    // 12428.96 gives 12429, and 1193180 / 18 = 66287.8 gives 66288.
    long divisor;  // 0: nothing is played
};

class ImageClock : public PlaybackTest, public ::testing::WithParamInterface<ClockCase> {};

// The first two bytes are overwritten after the image is built, so the mark varies while the rest
// stays valid. Either letter in its own place is enough for the image to play.
TEST_P(ImageClock, DivisorFromTicksPerSecond) {
    const ClockCase& c = GetParam();
    std::vector<uint8_t> image = MakeImage({kPiano}, {0x00, 0xFF, 0x2F}, c.ticksPerSecond);
    image[0] = c.byte0;
    image[1] = c.byte1;
    LoadImage(image);
    PlayCmfImage(p);
    // A refused image must not reach the driver at all, not even with a reset.
    if (c.divisor == 0) {
        EXPECT_TRUE(h.card.calls.empty());
    } else {
        EXPECT_TRUE(Called("SetDriverClock " + std::to_string(c.divisor)));
        EXPECT_TRUE(Called("PlayMusic 72"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ImageClock,
    ::testing::Values(ClockCase{"ct_96", 'C', 'T', 96, 12429}, ClockCase{"c_only", 'C', 0, 96, 12429},
                      ClockCase{"t_only", 0, 'T', 96, 12429}, ClockCase{"no_mark", 0, 0, 96, 0},
                      ClockCase{"other_mark", 'X', 'Y', 96, 0},
                      ClockCase{"no_rate", 'C', 'T', 0, 12429},   // the CMF default
                      ClockCase{"rate_18", 'C', 'T', 18, 66288},  // beyond 16 bits, kept whole
                      ClockCase{"rate_1", 'C', 'T', 1, 1193180},
                      ClockCase{"rate_1000", 'C', 'T', 1000, 1193},
                      ClockCase{"rate_65535", 'C', 'T', 65535, 18}),
    [](const auto& info) { return std::string(info.param.name); });

// At 10 ticks a second the divisor is 119318. Cut to 16 bits it would be 53782, about 22 ticks a
// second, and the ten ticks would be over after some 0.45 s; the status at 0.99 s would then
// already be 0.
TEST_F(PlaybackTest, SlowSongsKeepTheirSpeed) {
    host::OfflineCard card;
    h.card.engine = &card;
    LoadImage(MakeImage({kSine}, {0x00, 0x90, 0x45, 0x7F, 0x0A, 0xFF, 0x2F}, 10));  // 10 ticks: 1 s
    PlayCmfImage(p);
    card.RenderSeconds(0.99);
    EXPECT_NE(h.card.StatusByte(), 0);
    card.RenderSeconds(0.02);
    EXPECT_EQ(h.card.StatusByte(), 0);
}

struct FailedPlayVoice {
    const char* name;
    bool present, resident;
    int measureCount;
    int fillOfVoice2;
    bool playingBefore;  // an earlier Play is still sounding
};

class PlayVoiceFails : public PlaybackTest, public ::testing::WithParamInterface<FailedPlayVoice> {};

// Play Voice changes the other voices' velocities for its conversion, so each way of failing has
// to restore them and leave PlayVoiceActive off, even while earlier music is still sounding.
TEST_P(PlayVoiceFails, PutsTheVelocitiesBack) {
    const FailedPlayVoice& c = GetParam();
    TwoVoiceSong();
    p.song.MeasureCount = c.measureCount;
    p.song.MeasureFill[2][1] = c.fillOfVoice2;
    h.card.present = c.present;
    h.card.resident = c.resident;
    p.CurrentVoice = 2;
    if (c.playingBefore) {
        // Music of another image sounds (Play would convert this song first).
        LoadImage(ExampleImage());
        PlayCmfImage(p);
        // Forgets the earlier start, which would otherwise satisfy the search for "PlayMusic 72"
        // below.
        h.card.calls.clear();
    }
    h.Key(" ");  // for the conversion's "Press Any Key"
    PlayVoice(p);
    for (int v = 1; v <= kVoices; ++v) EXPECT_EQ(p.song.VoiceVelocity[v], 100 + v) << "voice " << v;
    EXPECT_FALSE(p.PlayVoiceActive);
    EXPECT_FALSE(Called("PlayMusic 72"));
}

INSTANTIATE_TEST_SUITE_P(Ways, PlayVoiceFails,
                         ::testing::Values(FailedPlayVoice{"NoCard", false, true, 1, 16, false},
                                           FailedPlayVoice{"NoDriver", true, false, 1, 16, false},
                                           FailedPlayVoice{"NothingToConvert", true, true, 0, 16, false},
                                           FailedPlayVoice{"IncompleteMeasure", true, true, 1, 8, false},
                                           FailedPlayVoice{"NothingToConvertWhilePlaying", true, true, 0, 16, true},
                                           FailedPlayVoice{"IncompleteWhilePlaying", true, true, 1, 8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same song is rendered twice, each time into its own card, so the strength of each voice's
// pitch can be compared between the two recordings.
TEST_F(PlaybackTest, PlayVoiceLeavesTheOtherVoicesSilent) {
    // The level of each voice in the whole song, then with Play Voice of voice 2.
    host::OfflineCard whole, one;
    TwoVoiceSong();
    p.CurrentVoice = 2;
    h.card.engine = &whole;
    ConvertSong(p);
    Play(p);
    whole.RenderSeconds(2.5);
    h.card.engine = &one;
    p.SoundOn = true;
    PlayVoice(p);
    EXPECT_FALSE(p.SoundOn);
    EXPECT_TRUE(p.PlayVoiceActive);
    // The velocities are already back while the music still sounds; the silencing lives in the
    // converted image, not in the song.
    for (int v = 1; v <= kVoices; ++v) EXPECT_EQ(p.song.VoiceVelocity[v], 100 + v);
    one.RenderSeconds(2.5);
    // The voices are told apart by pitch, 440 Hz for A4 and 659.3 Hz for E5. Both must be clearly
    // present in the whole song, or the comparisons below would be between two silences.
    double a4 = Magnitude(whole.samples, 0.05, 1.9, 440.0), e5 = Magnitude(whole.samples, 0.05, 1.9, 659.3);
    EXPECT_GT(a4, 5);
    EXPECT_GT(e5, 5);
    EXPECT_LT(Magnitude(one.samples, 0.05, 1.9, 440.0), a4 / 30);
    EXPECT_NEAR(Magnitude(one.samples, 0.05, 1.9, 659.3), e5, e5 / 10);
    // Played out: the status poll ends Play Voice.
    PollMusicStatus(p);
    EXPECT_FALSE(p.PlayVoiceActive);
}

// Before anything plays, both calls must leave the log empty; afterwards the same calls reach the
// driver.
TEST_F(PlaybackTest, PauseAndResumeOnlyWhileMusicPlays) {
    PausePlay(p);
    ResumePlay(p);
    EXPECT_TRUE(h.card.calls.empty());
    LoadImage(ExampleImage());
    Play(p);
    PausePlay(p);
    ResumePlay(p);
    EXPECT_TRUE(Called("PauseMusic"));
    EXPECT_TRUE(Called("ResumeMusic"));
}

TEST_F(PlaybackTest, QuitStopsAndHomesTheCursor) {
    LoadImage(ExampleImage());
    p.PlayVoiceActive = true;
    p.CursorRow = 12;
    p.CursorColumn = 40;
    Play(p);
    QuitPlay(p);
    EXPECT_TRUE(Called("StopMusic"));
    EXPECT_FALSE(p.PlayVoiceActive);
    EXPECT_EQ(p.CursorRow, 7);
    EXPECT_EQ(p.CursorColumn, 7);
    // With the log emptied, a second Quit shows that StopMusic is not sent again once the music
    // has stopped.
    h.card.calls.clear();
    QuitPlay(p);
    EXPECT_FALSE(Called("StopMusic"));
}

// Looking at the last call checks the order as well: StopMusic has to come before FmInit, since
// the preview takes over the chip from the music. Without a card the switch stays off and the
// message appears.
TEST_F(PlaybackTest, ToggleSoundStopsTheMusicAndExcludesIt) {
    LoadImage(ExampleImage());
    Play(p);
    ToggleSound(p);
    EXPECT_TRUE(p.SoundOn);
    EXPECT_EQ(h.card.calls.back(), "FmInit");
    EXPECT_TRUE(Called("StopMusic"));
    ToggleSound(p);
    EXPECT_FALSE(p.SoundOn);
    EXPECT_EQ(h.card.calls.back(), "FmReset");
    h.card.present = false;
    ToggleSound(p);
    EXPECT_FALSE(p.SoundOn);
    EXPECT_TRUE(h.Showed("Can Not Find SOUND BLASTER CARD"));
}

TEST_F(PlaybackTest, StatusPollEndsPlayVoiceWhenNothingPlays) {
    p.PlayVoiceActive = true;
    LoadImage(ExampleImage());
    Play(p);
    PollMusicStatus(p);
    EXPECT_TRUE(p.PlayVoiceActive);
    QuitPlay(p);
    // QuitPlay has cleared the flag itself, so it is set again by hand to show that the poll
    // clears it when nothing plays.
    p.PlayVoiceActive = true;
    PollMusicStatus(p);
    EXPECT_FALSE(p.PlayVoiceActive);
}

struct PreviewCase {
    int durationClass;
    double seconds;
};

class PreviewLengths : public PlaybackTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewLengths, NoteSoundsForItsLength) {
    const PreviewCase& c = GetParam();
    p.CurrentVoice = 3;
    p.song.VoiceInstrument[3] = 5;
    // Each length class spans twelve indexes, counted from C = 1, so D is the third: a quarter,
    // class 5, gives 12 * 4 + 3 = 51.
    int index = 12 * (c.durationClass - 1) + 3;  // a D
    double start = h.clock;
    PreviewNote(p, 5, index);
    EXPECT_NEAR(h.clock - start, c.seconds, 1e-9);
    // Instrument 5 is program 4, counted from 0. D in octave 5 is MIDI 12 * (5 + 1) + 2 = 74. The
    // velocity is 100 although voice 3 has 103, and the channel is 0 whatever the current voice.
    std::vector<std::string> expected = {"FmSetInstrumentTable 16", "FmProgramChange 0 4",
                                         "FmNoteOn 0 74 100", "FmNoteOff 0 74 100"};
    EXPECT_EQ(h.card.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(Classes, PreviewLengths,
                         ::testing::Values(PreviewCase{1, 2.0}, PreviewCase{2, 1.5}, PreviewCase{3, 1.0},
                                           PreviewCase{4, 0.75}, PreviewCase{5, 0.5}, PreviewCase{6, 0.4},
                                           PreviewCase{7, 0.25}, PreviewCase{8, 0.15}),
                         [](const auto& info) { return "class_" + std::to_string(info.param.durationClass); });

}  // namespace

namespace {

// The preview heard through the real driver, keeping time with the script clock.
struct HeardPreview : PlaybackTest {
    // The card keeps a pointer to the host's clock; h belongs to the base class, so it is built
    // before the card and destroyed after it.
    host::OfflineCard card{kRate, &h.clock};
    void SetUp() override {
        PlaybackTest::SetUp();
        h.card.engine = &card;
    }
    // Previews a quarter note and returns when it started, in seconds of audio.
    double Preview(int octave, int index) {
        // Taken before the call, because PreviewNote moves the clock on by the note's length.
        double start = h.clock;
        PreviewNote(p, octave, 48 + index);
        h.clock += 0.5;  // let it die away before the next
        return start;
    }
};

}  // namespace

// The expected pitch counts from A4 = MIDI 69 at 440 Hz: C in octave 4 is 12 * 5 + 0 = 60, nine
// semitones lower, 261.6 Hz. The peak is sought within 10 percent on either side, wide enough to
// find a note a semitone off, which then fails the limit of 5 cents.
TEST_F(HeardPreview, EveryOctaveAtItsPitch) {
    std::copy(kSine.begin(), kSine.end(), &p.song.InstrumentCache[1][0]);
    for (int octave = 1; octave <= 7; ++octave)
        for (int semitone : {0, 11}) {  // C and B: MIDI 24 to 107
            double start = Preview(octave, 1 + semitone);
            card.RenderSeconds(0.01);
            double hz = 440 * std::pow(2.0, (12 * (octave + 1) + semitone - 69) / 12.0);
            double found = PeakFrequency(card.samples, start + 0.05, start + 0.45, hz * 0.9, hz * 1.1);
            EXPECT_NEAR(1200 * std::log2(found / hz), 0, 5) << "octave " << octave << " semitone " << semitone;
        }
}

// Plays C4 with each of the 16 slots and measures the first 0.3 s, so a sound that dies away
// quickly still counts.
TEST_F(HeardPreview, EveryBuiltInInstrumentSounds) {
    for (int slot = 1; slot <= 16; ++slot) {
        p.song.VoiceInstrument[p.CurrentVoice] = slot;
        double start = Preview(4, 1);
        card.RenderSeconds(0.01);
        EXPECT_GT(Rms(card.samples, start, start + 0.3), 100) << p.song.InstrumentNames[slot];
    }
}
