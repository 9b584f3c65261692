// The music driver on the chip, rendered offline and measured from the samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "host/script/script_host.h"
#include "host/sound/driver_card.h"
#include "host/sound/wav_file.h"
#include "program.h"
#include "sound/playback.h"
#include "sound/sound_driver.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

// Plays short event lists and whole song files through the music driver and judges the result by
// pitch, loudness and the moment the status byte falls to 0. A test builds or loads an image,
// starts it on an OfflineCard and renders stretches of sound; music time moves on with the
// rendering, not with the wall clock. Windows given to Rms, PeakFrequency and Magnitude are in
// seconds from the card's first sample, so they run on across pauses and restarts. Some tests go
// through Program and a ScriptHost instead, to cover the program's own playback code. A file that
// cannot be opened reads as an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Samples of a 16-bit mono WAV file, checking its header on the way.
std::vector<int16_t> ReadWav(const std::string& path) {
    std::vector<uint8_t> b = ReadFile(path);
    EXPECT_GE(b.size(), 44u);
    // EXPECT_GE does not leave the function, so this return keeps the header reads below inside
    // the buffer.
    if (b.size() < 44) return {};
    auto u32 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), b.size() - 8);
    EXPECT_EQ(u32(24), uint32_t(kRate));
    EXPECT_EQ(b[22], 1);   // mono
    EXPECT_EQ(b[34], 16);  // bits
    EXPECT_EQ(u32(40), b.size() - 44);
    std::vector<int16_t> s((b.size() - 44) / 2);
    // Low byte first; the cast brings back the sign, so FF FF is 65535 and becomes -1.
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(b[44 + 2 * i] | b[45 + 2 * i] << 8);
    return s;
}

// Ticks of the driver at a header's ticks per second, in seconds.
double TickSeconds(int ticksPerSecond) { return std::lround(1193180.0 / ticksPerSecond) / 1193180.0; }

}  // namespace

TEST(MusicDriver, OneVoiceExamplePlaysFourNotesOfHalfASecond) {
    host::ScriptHost h;
    Program p(h);
    host::OfflineCard card;
    // Sound calls the program makes on its host now reach this card, whose samples can be
    // measured.
    h.card.engine = &card;
    std::vector<uint8_t> image = ExampleImage();
    ASSERT_EQ(image.size(), 114u);
    std::copy(image.begin(), image.end(), p.CmfImage.begin());

    PlayCmfImage(p);
    // The end-of-track event comes at tick 192: 2.0 s.
    double end = 192 * TickSeconds(96);
    // The two renders bracket the end: at 1.999 s the music must still run, at 2.001 s it must
    // have ended. A tick is 12429 / 1193180 s, so 192 ticks come to 2.000007 s, well inside that
    // gap.
    card.RenderSeconds(end - 0.001);
    EXPECT_NE(h.card.StatusByte(), 0);
    card.RenderSeconds(0.002);
    EXPECT_EQ(h.card.StatusByte(), 0);
    // Takes the samples to about 2.5 s, where the last window of the release check ends.
    card.RenderSeconds(0.5);

    // The samples go out through the WAV writer and come back through ReadWav, so the measurements
    // below cover the file as well as the driver.
    std::string path = ::testing::TempDir() + "example.wav";
    host::WavWriter wav;
    ASSERT_TRUE(host::WavOpen(wav, path, kRate));
    host::WavAppend(wav, card.samples.data(), int(card.samples.size()));
    host::WavClose(wav);
    std::vector<int16_t> s = ReadWav(path);
    std::remove(path.c_str());
    ASSERT_EQ(s.size(), card.samples.size());

    const double expected[4] = {261.6, 293.7, 329.6, 349.2};
    // C4, D4, E4 and F4, half a second each. The window stays 20 ms clear of both ends of a note,
    // so its neighbours do not blur the peak.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(PeakFrequency(s, 0.5 * k + 0.02, 0.5 * k + 0.48, 200, 450), expected[k], 1.0);
        EXPECT_GT(Rms(s, 0.5 * k + 0.4, 0.5 * k + 0.5), 300);  // still sounding at its end
    }
    // Released at 2.0 s: the piano dies away.
    EXPECT_LT(Rms(s, 2.4, 2.5), 0.5 * Rms(s, 1.85, 1.95));
}

// One event list and what must be heard of it. The list is played with two instrument records, 0
// the sine and 1 the piano. The window from-to should lie inside a single note, or inside silence
// when hertz is 0, because a single peak is looked for in it.
struct DriverCase {
    const char* name;
    std::vector<uint8_t> music;
    double from, to;  // where to look
    double hertz;     // strongest frequency there; 0: silence
    double end;       // seconds at which the status byte falls to 0
};

// The lists alternate a tick count and an event. A count holds 7 bits a byte, bit 7 meaning that
// more follow: 83 00 is 3 * 128 + 0 = 384 ticks, or 4 s. An event without a status byte reuses the
// last one, and a note-on with velocity 0 is a note-off, so 45 00 after a 90 ends key 0x45. A
// pitch bend is 14 bits, low part first: 00 60 is 0x60 * 128 = 12288, which is 4096 above the
// centre 8192, half the upward range, and raises the note one semitone.
class DriverCases : public ::testing::TestWithParam<DriverCase> {};

TEST_P(DriverCases, SoundsAndEndsAsTheEventsSay) {
    const DriverCase& c = GetParam();
    host::OfflineCard card;
    std::vector<uint8_t> image = MakeImage({kSine, kPiano}, c.music);
    StartImage(card, image);
    double tick = TickSeconds(96);
    // Stops half a tick before the expected end; the next render goes half a tick past it. The end
    // is thus pinned to about 5 ms either way.
    card.RenderSeconds(c.end - tick / 2);
    EXPECT_NE(card.StatusByte(), 0) << "ended early";
    card.RenderSeconds(tick);
    EXPECT_EQ(card.StatusByte(), 0) << "did not end at its end-of-track event";
    // Renders on when the window reaches closer than 0.1 s to the end. With to 1.95 and end 2.0
    // this adds 0.05 s; with to 0.9 and end 1.0 nothing more is needed.
    card.RenderSeconds(std::max(0.0, c.to - c.end + 0.1));
    if (c.hertz > 0) {
        EXPECT_GT(Rms(card.samples, c.from, c.to), 300);
        // The search covers 60 Hz either side, so a neighbouring semitone is still found and then
        // fails the 1.5 Hz tolerance.
        EXPECT_NEAR(PeakFrequency(card.samples, c.from, c.to, c.hertz - 60, c.hertz + 60), c.hertz, 1.5);
    } else {
        EXPECT_LT(Rms(card.samples, c.from, c.to), 20);
    }
}

// Notes on channel 0 (program 0: the sine); 0x60 = 96 ticks = 1 s.
INSTANTIATE_TEST_SUITE_P(
    Events, DriverCases,
    ::testing::Values(
        DriverCase{"RunningStatusNoteOff", {0x00, 0x90, 0x45, 0x7F, 0x60, 0x45, 0x00, 0x00, 0x47, 0x7F,
                                            0x60, 0x47, 0x00, 0x00, 0xFF, 0x2F}, 1.1, 1.9, 493.9, 2.0},
        DriverCase{"RunningStatusFirstNote", {0x00, 0x90, 0x45, 0x7F, 0x60, 0x45, 0x00, 0x00, 0x47, 0x7F,
                                              0x60, 0x47, 0x00, 0x00, 0xFF, 0x2F}, 0.1, 0.9, 440.0, 2.0},
        DriverCase{"NoteOffMessage", {0x00, 0x90, 0x45, 0x7F, 0x60, 0x80, 0x45, 0x40, 0x60, 0xFF, 0x2F},
                   1.5, 1.95, 0, 2.0},
        DriverCase{"SysexAndUnknownMetaSkipped",
                   {0x00, 0xF0, 0x05, 0x43, 0x10, 0x4C, 0x00, 0xF7, 0x00, 0xFF, 0x01, 0x03, 'a', 'b', 'c',
                    0x00, 0xF7, 0x02, 0x01, 0x02, 0x00, 0x90, 0x45, 0x7F, 0x30, 0xFF, 0x7F, 0x02, 0x00,
                    0x00, 0x30, 0x80, 0x45, 0x00, 0x00, 0xFF, 0x2F}, 0.1, 0.9, 440.0, 1.0},
        DriverCase{"EveryChannelMessageLength",
                   {0x00, 0xD0, 0x40, 0x00, 0xA0, 0x45, 0x10, 0x00, 0xF2, 0x01, 0x02, 0x00, 0xF3, 0x01,
                    0x00, 0xF8, 0x00, 0xB0, 0x07, 0x64, 0x00, 0xC0, 0x00, 0x00, 0x90, 0x45, 0x7F, 0x60,
                    0x90, 0x45, 0x00, 0x00, 0xFF, 0x2F}, 0.1, 0.9, 440.0, 1.0},
        DriverCase{"ProgramChangeSelectsRecord",
                   {0x00, 0xC0, 0x01, 0x00, 0x90, 0x45, 0x7F, 0x60, 0x90, 0x45, 0x00, 0x00, 0xFF, 0x2F},
                   0.02, 0.5, 440.0, 1.0},
        // 1/256 semitone a unit: 127 is about half a semitone, 64 a quarter
        DriverCase{"TransposeUpHalfSemitone", {0x00, 0xB0, 0x68, 0x7F, 0x00, 0x90, 0x45, 0x7F, 0x60, 0x90,
                                               0x45, 0x00, 0x00, 0xFF, 0x2F}, 0.1, 0.9, 452.8, 1.0},
        DriverCase{"TransposeDownQuarterSemitone", {0x00, 0xB0, 0x69, 0x40, 0x00, 0x90, 0x45, 0x7F, 0x60, 0x90,
                                                    0x45, 0x00, 0x00, 0xFF, 0x2F}, 0.1, 0.9, 433.7, 1.0},
        DriverCase{"PitchBendOneSemitone", {0x00, 0xE0, 0x00, 0x60, 0x00, 0x90, 0x45, 0x7F, 0x60, 0x90,
                                            0x45, 0x00, 0x00, 0xFF, 0x2F}, 0.1, 0.9, 466.2, 1.0},
        DriverCase{"RhythmModeChannelSixOnAMelodicVoice",
                   {0x00, 0xB0, 0x67, 0x01, 0x00, 0x96, 0x45, 0x7F, 0x60, 0x96, 0x45, 0x00, 0x00, 0xFF, 0x2F},
                   0.1, 0.9, 440.0, 1.0},
        DriverCase{"ChannelFifteenInMelodicMode", {0x00, 0x9F, 0x45, 0x7F, 0x60, 0x9F, 0x45, 0x00, 0x00,
                                                   0xFF, 0x2F}, 0.1, 0.9, 440.0, 1.0},
        DriverCase{"MelodicModeChannelSix", {0x00, 0xC6, 0x00, 0x00, 0x96, 0x45, 0x7F, 0x60, 0x96, 0x45,
                                             0x00, 0x00, 0xFF, 0x2F}, 0.1, 0.9, 440.0, 1.0},
        DriverCase{"RhythmModeTomTom",
                   {0x00, 0xB0, 0x67, 0x01, 0x00, 0xCD, 0x01, 0x00, 0x9D, 0x45, 0x7F, 0x60, 0x9D, 0x45,
                    0x00, 0x00, 0xFF, 0x2F}, 0.02, 0.3, 440.0, 1.0},
        DriverCase{"LongDeltaEndOfTrack", {0x00, 0x90, 0x45, 0x7F, 0x83, 0x00, 0xFF, 0x2F}, 3.5, 3.9,
                   440.0, 4.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MusicDriver, PercussionSoundsInRhythmMode) {
    // Bass drum, snare and hi-hat strokes: each makes a sound, none hangs on.
    for (int channel : {11, 12, 15}) {
        SCOPED_TRACE(channel);
        host::OfflineCard card;
        uint8_t on = uint8_t(0x90 + channel), prog = uint8_t(0xC0 + channel);
        // Controller 0x67 with value 1 turns rhythm mode on before the stroke, which lasts 0x18 =
        // 24 ticks, or 0.25 s. For channel 11 the status bytes are CB and 9B.
        StartImage(card, MakeImage({kPiano}, {0x00, 0xB0, 0x67, 0x01, 0x00, prog, 0x00, 0x00, on, 0x30,
                                              0x7F, 0x18, on, 0x30, 0x00, 0x00, 0xFF, 0x2F}));
        card.RenderSeconds(3.0);
        EXPECT_GT(Rms(card.samples, 0.0, 0.25), 100);
        // The stroke ended at 0.25 s, so sound left here would be a voice that was never released.
        EXPECT_LT(Rms(card.samples, 2.8, 3.0), 5);
        EXPECT_EQ(card.StatusByte(), 0);
    }
}

TEST(MusicDriver, MarkerControllerSetsTheStatusByte) {
    host::OfflineCard card;
    // Controller 0x66 puts its value into the status byte: 5 at tick 0, 9 at tick 96, and the
    // end-of-track clears it at tick 192. The renders stop at 0.5, 1.5 and 2.5 s, midway between
    // these changes.
    StartImage(card, MakeImage({kSine}, {0x00, 0xB0, 0x66, 0x05, 0x60, 0xB0, 0x66, 0x09, 0x60, 0xFF, 0x2F}));
    card.RenderSeconds(0.5);
    EXPECT_EQ(card.StatusByte(), 5);
    card.RenderSeconds(1.0);
    EXPECT_EQ(card.StatusByte(), 9);
    card.RenderSeconds(1.0);
    EXPECT_EQ(card.StatusByte(), 0);
}

TEST(MusicDriver, VelocityIsHeard) {
    double level[2];
    int i = 0;
    for (uint8_t velocity : {127, 64}) {
        host::OfflineCard card;
        StartImage(card, MakeImage({kSine}, {0x00, 0x90, 0x45, velocity, 0x60, 0x90, 0x45, 0x00, 0x00, 0xFF, 0x2F}));
        card.RenderSeconds(1.0);
        level[i++] = Rms(card.samples, 0.2, 0.9);
    }
    // 12 dB down is a quarter of the amplitude; the bounds 0.15 and 0.4 allow roughly 16 to 8 dB.
    EXPECT_GT(level[1], 0.15 * level[0]);
    EXPECT_LT(level[1], 0.4 * level[0]);  // about 12 dB down
}

TEST(MusicDriver, SilencedVoiceOfPlayVoiceStaysSilent) {
    // The conversion writes the other voices' notes with velocity 0.
    host::OfflineCard card;
    // Channel 1 gets record 1 and key 0x4C (E5, 659.3 Hz) at velocity 0, beside a sounding A4 on
    // channel 0. A note-off with no note before it must not start one.
    StartImage(card, MakeImage({kSine, kSine}, {0x00, 0xC1, 0x01, 0x00, 0x90, 0x45, 0x64, 0x00, 0x91, 0x4C,
                                                0x00, 0x60, 0x90, 0x45, 0x00, 0x00, 0x91, 0x4C, 0x00,
                                                0x00, 0xFF, 0x2F}));
    card.RenderSeconds(1.0);
    double voice1 = Magnitude(card.samples, 0.1, 0.9, 440.0);
    double voice2 = Magnitude(card.samples, 0.1, 0.9, 659.3);
    EXPECT_GT(voice1, 100);
    // A thousandth is 60 dB down, which leaves room for what the A4 itself spills into the other
    // frequency.
    EXPECT_LT(voice2, voice1 / 1000);
}

TEST(MusicDriver, PauseHoldsThePositionAndResumeGoesOn) {
    host::OfflineCard card;
    // A4 for 1 s, then B4 for 1 s.
    StartImage(card, MakeImage({kSine}, {0x00, 0x90, 0x45, 0x7F, 0x60, 0x90, 0x45, 0x00, 0x00, 0x90, 0x47,
                                         0x7F, 0x60, 0x90, 0x47, 0x00, 0x00, 0xFF, 0x2F}));
    card.RenderSeconds(0.5);
    card.PauseMusic();
    card.RenderSeconds(3.0);
    EXPECT_NE(card.StatusByte(), 0);  // paused is not ended
    // Only the last half second of the pause is measured, so a short fade after PauseMusic is
    // allowed.
    EXPECT_LT(Rms(card.samples, 3.0, 3.5), 5);
    card.ResumeMusic();
    double t = 3.5;
    // 0.5 s was played before the pause, so 1.5 s of the 2 s remain. The renders stop at 1.49 and
    // 1.51 s after resuming, either side of the end.
    card.RenderSeconds(1.49);
    EXPECT_NE(card.StatusByte(), 0);
    card.RenderSeconds(0.02);
    EXPECT_EQ(card.StatusByte(), 0);  // 0.5 s of A4 and 1 s of B4 were left
    EXPECT_NEAR(PeakFrequency(card.samples, t + 0.02, t + 0.48, 400, 520), 440.0, 1.5);
    EXPECT_NEAR(PeakFrequency(card.samples, t + 0.52, t + 1.48, 400, 520), 493.9, 1.5);
}

TEST(MusicDriver, StopSilencesAndResetRestoresMelodicMode) {
    host::OfflineCard card;
    // Turns rhythm mode on and holds one note for 384 ticks, so the music would run to 4 s if
    // StopMusic did not end it.
    StartImage(card, MakeImage({kSine}, {0x00, 0xB0, 0x67, 0x01, 0x00, 0x90, 0x45, 0x7F, 0x83, 0x00, 0xFF, 0x2F}));
    card.RenderSeconds(0.5);
    card.StopMusic();
    // Asked before rendering anything more: StopMusic must clear the status byte itself, not leave
    // it to the next block.
    EXPECT_EQ(card.StatusByte(), 0);
    card.RenderSeconds(2.0);
    EXPECT_LT(Rms(card.samples, 2.0, 2.5), 5);
    // After a reset, channel 6 is melodic again.
    StartImage(card, MakeImage({kSine}, {0x00, 0xC6, 0x00, 0x00, 0x96, 0x45, 0x7F, 0x60, 0xFF, 0x2F}));
    card.RenderSeconds(1.0);
    // The same card goes on, so the second image starts at 2.5 s in its samples and this window
    // covers 0.1 to 0.9 s of its note.
    EXPECT_GT(Rms(card.samples, 2.6, 3.4), 300);
}

TEST(MusicDriver, RealSongPlaysToItsEndOfTrack) {
    std::vector<uint8_t> song = ReadFile(std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf");
    // Also stops the test when the file is missing, before Word reads the header of an empty
    // vector.
    ASSERT_GT(song.size(), 200u);
    host::OfflineCard card;
    // Nothing is measured from the sound here, so the samples of a long song need not pile up in
    // memory.
    card.keepSamples = false;
    StartImage(card, song);
    // The song's end-of-track lies at tick 21444, and the word at offset 12 of the header gives
    // its ticks per second. The two renders below stop 5 ms before and 5 ms after that moment.
    double end = 21444 * TickSeconds(Word(song, 12));
    card.RenderSeconds(end - 0.005);
    EXPECT_NE(card.StatusByte(), 0);
    card.RenderSeconds(0.01);
    EXPECT_EQ(card.StatusByte(), 0);
}

TEST(MusicDriver, RealSongInRhythmModeIsHeard) {
    std::vector<uint8_t> song = ReadFile(std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf");
    host::OfflineCard card;
    StartImage(card, song);
    card.RenderSeconds(5.0);
    EXPECT_GT(Rms(card.samples, 0.5, 5.0), 300);
}

struct HostileCase {
    const char* name;
    std::vector<uint8_t> image;
};

// Overwrites bytes of a copy, growing it with zeros when they do not fit. Patched(image, 8, {0xFF,
// 0xFF}) makes the music offset 65535 in an image of 114 bytes.
std::vector<uint8_t> Patched(std::vector<uint8_t> image, size_t at, std::vector<uint8_t> bytes) {
    if (image.size() < at + bytes.size()) image.resize(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), image.begin() + long(at));
    return image;
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> image, size_t length) {
    image.resize(length);
    return image;
}

std::vector<uint8_t> WithMusic(std::vector<uint8_t> music) { return MakeImage({kSine}, music); }

class HostileImages : public ::testing::TestWithParam<HostileCase> {};

// Whatever the header and the events say, nothing is read outside the image
// (run under -fsanitize=address to see it), and the music ends.
TEST_P(HostileImages, PlayAsFarAsSoundAndStop) {
    const std::vector<uint8_t>& image = GetParam().image;
    // The image on its own heap block, exactly as long as it is.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[image.size()]);
    std::copy(image.begin(), image.end(), exact.get());
    host::OfflineCard card;
    // Makes the driver calls by hand so that the card gets the exact block and its true length.
    // The clock is 1193180 / 96 rounded, set here whatever the header says about ticks per second.
    card.ResetDriver();
    card.SetDriverClock(12429);
    // The count and offset come straight from the header, wrong or not. In
    // InstrumentsRunOffTheEnd, 9 records of 16 bytes from offset 0x68 = 104 would reach 248 in an
    // image of 114 bytes.
    card.SetInstrumentTable(Word(image, 36), exact.get(), image.size(), size_t(Word(image, 6)));
    card.PlayMusic(exact.get(), image.size(), size_t(Word(image, 8)));
    // The intact example music lasts 2 s, so cases that damage just the instruments must also have
    // ended by now.
    card.RenderSeconds(3.0);
    EXPECT_EQ(card.StatusByte(), 0);
}

// The lengths inside the events go far past the data: 8F 7F is 15 * 128 + 127 = 2047 bytes of
// sysex, and FF FF FF 7F is 268435455 bytes of meta event. EndlessQuantity is 300 bytes with bit 7
// set, a tick count that never finishes.
INSTANTIATE_TEST_SUITE_P(
    Images, HostileImages,
    ::testing::Values(
        HostileCase{"MusicOffsetPastTheEnd", Patched(ExampleImage(), 8, {0xFF, 0xFF})},
        HostileCase{"InstrumentOffsetPastTheEnd", Patched(ExampleImage(), 6, {0xF0, 0xFF})},
        HostileCase{"HugeInstrumentCount", Patched(ExampleImage(), 36, {0xF6, 0xF6})},
        HostileCase{"InstrumentsRunOffTheEnd", Patched(Patched(ExampleImage(), 6, {0x68, 0x00}), 36, {0x09, 0x00})},
        HostileCase{"MusicStopsMidEvent", WithMusic({0x00, 0xC0, 0x00, 0x00, 0x90, 0x45})},
        HostileCase{"MusicStopsMidDelta", WithMusic({0x00, 0x90, 0x45, 0x7F, 0x81, 0x82, 0x83})},
        HostileCase{"SysexLongerThanTheImage", WithMusic({0x00, 0xF0, 0x8F, 0x7F, 0x01})},
        HostileCase{"MetaLongerThanTheImage", WithMusic({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 0x00})},
        HostileCase{"MetaTypeMissing", WithMusic({0x00, 0xFF})},
        HostileCase{"StrayDataBytes", WithMusic({0x00, 0x45, 0x7F, 0x00, 0x00, 0x00})},
        HostileCase{"DataBytesWithBitSeven", WithMusic({0x00, 0x90, 0xFF, 0xFF, 0x10, 0xFF, 0x2F})},
        HostileCase{"EndlessQuantity", WithMusic(std::vector<uint8_t>(300, 0x80))},
        HostileCase{"ZeroTicksPerSecond", Patched(ExampleImage(), 12, {0x00, 0x00})},
        HostileCase{"OnlyTheHeader", Truncated(ExampleImage(), 40)},
        HostileCase{"TwoBytes", {'C', 'T'}},
        HostileCase{"DamagedFile", ReadFile(std::string(STAVIT_TESTDATA) + "/cmf/i-100_13.cmf")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MusicDriver, DamagedFileInTheWholeBufferEnds) {
    // As a CMF load leaves it: the file at the start of the zeroed 64 KB image.
    host::ScriptHost h;
    Program p(h);
    host::OfflineCard card;
    h.card.engine = &card;
    std::vector<uint8_t> file = ReadFile(std::string(STAVIT_TESTDATA) + "/cmf/i-100_13.cmf");
    ASSERT_EQ(file.size(), 59u);
    // Unlike the exact block in HostileImages, the buffer goes on after these 59 bytes, so the
    // driver may read on into zeros and the file's length does not stop it.
    std::copy(file.begin(), file.end(), p.CmfImage.begin());
    PlayCmfImage(p);
    card.RenderSeconds(1.0);
    EXPECT_EQ(h.card.StatusByte(), 0);
}

TEST(MusicDriver, PreviewNoteSoundsForItsLength) {
    host::ScriptHost h;
    Program p(h);
    // The card shares the host's clock, so the time PreviewNote spends waiting counts for the
    // sound too.
    host::OfflineCard card(kRate, &h.clock);
    h.card.engine = &card;
    std::copy(kSine.begin(), kSine.end(), &p.song.InstrumentCache[1][0]);
    // Voice 1 plays slot 1 of the instrument cache, filled just above with the sine. The preview
    // takes its sound from the song's data, not from a CMF image.
    p.song.VoiceInstrument[1] = 1;
    h.clock = 0;
    PreviewNote(p, 4, 48 + 10);  // a quarter A4: 0.5 s
    EXPECT_DOUBLE_EQ(h.clock, 0.5);
    // The windows below count from the start of the preview: its 0.5 s and this second reach 1.5
    // s, long enough to see the note die away.
    card.RenderSeconds(1.0);
    EXPECT_NEAR(PeakFrequency(card.samples, 0.02, 0.48, 400, 480), 440.0, 1.5);
    EXPECT_LT(Rms(card.samples, 1.3, 1.5), 0.1 * Rms(card.samples, 0.1, 0.4));
}

TEST(MusicDriver, ToneSoundsAndStops) {
    host::OfflineCard card;
    EXPECT_TRUE(card.Tone(999, 1 / 18.2));
    card.RenderSeconds(0.2);
    // A window of 55 ms separates frequencies only about 18 Hz apart, hence the wide tolerance of
    // 10 Hz.
    EXPECT_NEAR(PeakFrequency(card.samples, 0.0, 0.055, 900, 1100), 999.0, 10);
    EXPECT_GT(Rms(card.samples, 0.005, 0.05), 1000);
    EXPECT_EQ(Rms(card.samples, 0.06, 0.2), 0);
}

namespace {

// The largest change of slope between samples: a step in the wave shows as a spike.
double Roughness(const std::vector<int16_t>& s, double from, double to) {
    // Starts at sample 2 or later because the sum looks two samples back, and stops at the last
    // sample there is.
    size_t a = std::max<size_t>(2, size_t(from * kRate)), b = std::min(s.size(), size_t(to * kRate));
    double worst = 0;
    // A straight slope gives nothing: 0, 100, 200 is 200 - 200 + 0 = 0. A jump shows in full: 0,
    // 0, 1000 gives 1000.
    for (size_t i = a; i < b; ++i) worst = std::max(worst, std::fabs(double(s[i]) - 2.0 * s[i - 1] + s[i - 2]));
    return worst;
}

// Four notes of half a second on channel 0, each ending as the next begins:
// its note-off first, so that the next note takes the same voice, or the next
// note-on first, so that it takes another.
std::vector<uint8_t> Legato(const std::vector<uint8_t>& instrument, bool overlapping = false) {
    // Built without its leading tick count, which goes in at the very end. A note leaves 0x30 (48
    // ticks, 0.5 s) behind it as the count before whatever is appended next.
    std::vector<uint8_t> m;
    uint8_t last = 0;
    for (uint8_t key : {0x3C, 0x3E, 0x40, 0x41}) {
        // The old note-off uses up the waiting 0x30, and its own trailing 0x00 puts the new
        // note-on in the same tick. When overlapping, the note-on takes the 0x30 and the note-off
        // follows with a 0x00 in front. While last is 0 there is no earlier note to end.
        if (!overlapping && last) m.insert(m.end(), {0x90, last, 0x00, 0x00});
        m.insert(m.end(), {0x90, key, 0x64});
        if (overlapping && last) m.insert(m.end(), {0x00, 0x90, last, 0x00});
        m.push_back(0x30);
        last = key;
    }
    m.insert(m.end(), {0x90, last, 0x00, 0x00, 0xFF, 0x2F});
    m.insert(m.begin(), 0x00);
    return MakeImage({instrument}, m);
}

struct BoundaryCase {
    const char* name;
    std::vector<uint8_t> instrument;
};

class NoteBoundaries : public ::testing::TestWithParam<BoundaryCase> {};

// A note that follows another on its channel on a voice of its own starts as
// smoothly as one out of silence.
TEST_P(NoteBoundaries, HaveNoClick) {
    host::OfflineCard card;
    StartImage(card, Legato(GetParam().instrument, true));
    card.RenderSeconds(2.5);
    // The yardstick is the instrument itself: the rougher of its first start out of silence and
    // its steady sound. A piano attack is therefore not taken for a click.
    double smooth = std::max(Roughness(card.samples, 0, 0.02), Roughness(card.samples, 0.1, 0.45));
    for (double t : {0.5, 1.0, 1.5}) EXPECT_LT(Roughness(card.samples, t - 0.005, t + 0.02), 2.5 * smooth) << t;
    // and still at its own pitch, on time
    EXPECT_NEAR(PeakFrequency(card.samples, 1.52, 1.98, 300, 400), 349.2, 1.0);
}

// A note that takes the voice its channel's last note has just left starts
// afresh, as on the card: the piano strikes again rather than going on from
// where the last note had decayed to.
TEST(MusicDriver, NoteOnTheVoiceJustReleasedStrikesAgain) {
    host::OfflineCard card;
    StartImage(card, Legato(kPiano));
    card.RenderSeconds(2.1);
    // Compares 20 ms just after the boundary with 20 ms just before it, leaving out 5 ms on either
    // side. A note going on from the decayed level would give a ratio near 1.
    for (double t : {0.5, 1.0, 1.5})
        EXPECT_GT(Rms(card.samples, t + 0.005, t + 0.025), 1.5 * Rms(card.samples, t - 0.025, t - 0.005)) << t;
}

INSTANTIATE_TEST_SUITE_P(Instruments, NoteBoundaries,
                         ::testing::Values(BoundaryCase{"Sine", kSine}, BoundaryCase{"Piano", kPiano}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LoudCase {
    const char* name;
    std::vector<uint8_t> instrument;
    std::vector<uint8_t> keys;  // one per channel 0-8
};

// Both operators heard at full level.
const std::vector<uint8_t> kLoudOrgan = {0x21, 0x21, 0x00, 0x00, 0xF0, 0xF0, 0x0F, 0x0F,
                                         0x00, 0x00, 0x01, 0, 0, 0, 0, 0};

class NineLoudVoices : public ::testing::TestWithParam<LoudCase> {};

TEST_P(NineLoudVoices, NeverClip) {
    const LoudCase& c = GetParam();
    std::vector<uint8_t> m;
    // Nine note-ons in tick 0 at the highest velocity, so all the voices peak together.
    for (int ch = 0; ch < 9; ++ch) m.insert(m.end(), {0x00, uint8_t(0x90 + ch), c.keys[ch], 0x7F});
    // Controller 0x7B ends all notes on its channel, 96 ticks after they began.
    m.insert(m.end(), {0x60, 0xB0, 0x7B, 0x00, 0x00, 0xFF, 0x2F});
    host::OfflineCard card;
    StartImage(card, MakeImage({c.instrument}, m));
    card.RenderSeconds(1.0);
    int peak = 0, railed = 0;
    for (int16_t s : card.samples) {
        peak = std::max(peak, std::abs(int(s)));
        // Counts samples at either limit; -32767 counts too, so a limiter working symmetrically is
        // caught as well.
        railed += s >= 32767 || s <= -32767;
    }
    EXPECT_EQ(railed, 0);
    // Without this, a driver that simply turned everything down would pass.
    EXPECT_GT(peak, 20000);  // loud still
}

// Unisons are the hard case: voices at one pitch can add up peak on peak, which the spread keys of
// a chord seldom do.
INSTANTIATE_TEST_SUITE_P(
    Chords, NineLoudVoices,
    ::testing::Values(LoudCase{"PianoChord", kPiano, {48, 52, 55, 60, 64, 67, 72, 76, 79}},
                      LoudCase{"PianoUnison", kPiano, {60, 60, 60, 60, 60, 60, 60, 60, 60}},
                      LoudCase{"OrganUnison", kLoudOrgan, {57, 57, 57, 57, 57, 57, 57, 57, 57}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST(MusicDriver, LoudPassageLeavesLaterNotesAtTheirLevel) {
    std::vector<uint8_t> m;
    for (int ch = 0; ch < 9; ++ch) m.insert(m.end(), {0x00, uint8_t(0x90 + ch), 0x39, 0x7F});
    // The first note-off waits 0x30 ticks and the other eight follow in the same tick, so the
    // whole chord ends at 0.5 s.
    for (int ch = 0; ch < 9; ++ch) m.insert(m.end(), {uint8_t(ch ? 0x00 : 0x30), uint8_t(0x90 + ch), 0x39, 0x00});
    m.insert(m.end(), {0x60, 0x90, 0x45, 0x7F, 0x60, 0x90, 0x45, 0x00, 0x00, 0xFF, 0x2F});
    host::OfflineCard loud, alone;
    StartImage(loud, MakeImage({kLoudOrgan}, m));
    StartImage(alone, MakeImage({kLoudOrgan}, {0x00, 0x90, 0x45, 0x7F, 0x60, 0x90, 0x45, 0x00, 0x00, 0xFF, 0x2F}));
    loud.RenderSeconds(2.6);
    alone.RenderSeconds(1.0);
    // The later A4 starts at 0.5 + 1.0 = 1.5 s, so 1.7 to 2.4 s is the same part of the note as
    // 0.2 to 0.9 s when it plays alone. A level still held down by the loud chord would show as a
    // difference above 2%.
    EXPECT_NEAR(Rms(loud.samples, 1.7, 2.4), Rms(alone.samples, 0.2, 0.9), 0.02 * Rms(alone.samples, 0.2, 0.9));
}

TEST(MusicDriver, OutputDoesNotDependOnBlockSize) {
    std::vector<int16_t> reference;
    // The first size supplies the reference. 1 puts a block boundary at every sample, and 311
    // makes the boundaries fall at odd places within ticks.
    for (int block : {1024, 1, 311}) {
        host::OfflineCard card;
        StartImage(card, Legato(kPiano));
        card.Tone(999, 0.3);
        while (card.samples.size() < size_t(2.5 * kRate)) card.Render(block);
        // The last block may run past 2.5 s by an amount that depends on its size, so the samples
        // are cut to one length before comparing.
        card.samples.resize(size_t(2.5 * kRate));
        if (reference.empty()) reference = card.samples;
        EXPECT_EQ(card.samples, reference) << "blocks of " << block;
    }
}

// Nine quiet high notes hold every voice; E4 then takes the voice held
// longest and waits while that note fades. A pause then holds E4 too.
TEST(MusicDriver, PauseWhileANoteWaitsForTheOneBefore) {
    const std::vector<uint8_t> shortRelease = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F,
                                               0x00, 0x00, 0x00, 0, 0, 0, 0, 0};
    std::vector<uint8_t> m;
    // Keys 84 to 92 at velocity 1 take nine voices and stay held, so the E4 after 96 ticks finds
    // none free.
    for (uint8_t key = 84; key < 93; ++key) m.insert(m.end(), {0x00, 0x90, key, 0x01});
    m.insert(m.end(), {0x60, 0x90, 0x40, 0x7F, 0x60, 0xB0, 0x7B, 0x00, 0x00, 0xFF, 0x2F});
    host::OfflineCard card;
    StartImage(card, MakeImage({shortRelease}, m));
    // E4's note-on comes at 1.0 s, so this stops about a millisecond into its wait.
    card.RenderSeconds(1.001);
    card.PauseMusic();
    card.RenderSeconds(0.5);
    EXPECT_LT(Rms(card.samples, 1.1, 1.5), 5);
    card.ResumeMusic();
    card.RenderSeconds(0.5);
    // Resumed at about 1.5 s, E4 must now be heard: a pause that lost the waiting note would leave
    // this window without its pitch.
    EXPECT_NEAR(PeakFrequency(card.samples, 1.52, 1.98, 300, 400), 329.6, 1.0);
}

// Every voice held, A4 the longest: "note-on A4, note-off A4" in one tick
// takes A4's own voice for the new A4, and the note-off ends it, as on the
// card: its driver keeps no count of the notes it cut.
TEST(MusicDriver, ReStruckKeyWithEveryVoiceHeldEndsAtItsNoteOff) {
    std::vector<uint8_t> m = {0x00, 0x90, 0x45, 0x7F};
    for (uint8_t key = 84; key < 92; ++key) m.insert(m.end(), {0x00, key, 0x20});
    // After 48 ticks (0.5 s) comes key 0x45 at velocity 0x7F, then the same key at velocity 0 in
    // the same tick, both under the running 0x90. The end-of-track follows 48 ticks later, at 1.0
    // s.
    m.insert(m.end(), {0x30, 0x45, 0x7F, 0x00, 0x45, 0x00, 0x30, 0xFF, 0x2F});
    host::OfflineCard card;
    StartImage(card, MakeImage({kSine}, m));
    card.RenderSeconds(1.0);
    // Measured at 440 Hz alone, because the eight high keys are still held and sounding in both
    // windows.
    EXPECT_LT(Magnitude(card.samples, 0.6, 0.95, 440), 0.01 * Magnitude(card.samples, 0.1, 0.45, 440));
}
