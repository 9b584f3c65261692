// WAV files rendered offline: their form, where the music ends, the
// sequence, and the limit for music that never ends.
#include <gtest/gtest.h>

#include <cstring>

#include "export_fixture.h"

namespace {

using namespace exporttest;

constexpr int kRate = 48000;

uint32_t Le32(const std::string& b, size_t at) {
    return uint32_t((unsigned char)b[at]) | uint32_t((unsigned char)b[at + 1]) << 8 |
           uint32_t((unsigned char)b[at + 2]) << 16 | uint32_t((unsigned char)b[at + 3]) << 24;
}

// The samples of a 16-bit mono PCM file at 48000 Hz, its header checked.
std::vector<int16_t> WavSamples(const std::string& path) {
    const std::string b = ReadBytes(path);
    std::vector<int16_t> s;
    EXPECT_GE(b.size(), 44u);
    if (b.size() < 44) return s;
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    EXPECT_EQ(Le32(b, 20) & 0xFFFF, 1u);        // PCM
    EXPECT_EQ(Le32(b, 20) >> 16, 1u);           // mono
    EXPECT_EQ(Le32(b, 24), uint32_t(kRate));
    EXPECT_EQ(Le32(b, 32) >> 16, 16u);          // bits
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(Le32(b, 40), b.size() - 44);
    s.resize((b.size() - 44) / 2);
    std::memcpy(s.data(), b.data() + 44, s.size() * 2);
    return s;
}

double Peak(const std::vector<int16_t>& s, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(int(s[i])));
    return peak;
}

std::vector<int16_t> Export(const WorkDir& dir, const FileSong& song, const std::string& name) {
    WriteBytes(dir / (name + ".svt"), SongText(song));
    Outcome r = RunStavit({"-o", name + ".wav", name + ".svt"}, dir.path.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    return WavSamples(dir / (name + ".wav"));
}

TEST(WavExport, SongPlaysFromItsFirstNoteToTheEndOfItsLastRelease) {
    WorkDir dir;
    std::vector<int16_t> s = Export(dir, FourQuarters(), "four");
    // Four quarter notes at 120: two seconds, then at most two of release.
    ASSERT_GT(s.size(), size_t(2 * kRate));
    EXPECT_LE(s.size(), size_t(4 * kRate + kRate / 100));
    EXPECT_GT(Peak(s, 0, kRate / 10), 1000);  // sound from the start
    for (int quarter = 0; quarter < 4; ++quarter)
        EXPECT_GT(Peak(s, quarter * kRate / 2, (quarter + 1) * kRate / 2), 1000) << quarter;
}

// The sequence is what plays: measure 1 twice lasts two seconds more, and
// starts as measure 1 alone does.
TEST(WavExport, SongWithASequencePlaysTheSequence) {
    WorkDir dir;
    FileSong once = FourQuarters(), twice = FourQuarters();
    twice.sequence = {{1, 1}, {1, 1}};
    std::vector<int16_t> a = Export(dir, once, "once"), b = Export(dir, twice, "twice");
    ASSERT_GT(a.size(), size_t(2 * kRate));
    // The release after the last note is the same length give or take a
    // block: the chip's envelopes keep their own time.
    EXPECT_NEAR(double(b.size()), double(a.size() + 2 * kRate), kRate / 20.0);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 2 * kRate - kRate / 10, b.begin()));
    for (int quarter = 4; quarter < 8; ++quarter)
        EXPECT_GT(Peak(b, quarter * kRate / 2, (quarter + 1) * kRate / 2), 1000) << quarter;
}

// Every .wav of one command line is the same rendering: none starts where
// the one before left the chip.
TEST(WavExport, SeveralWavFilesOfOneSongAreTheSame) {
    WorkDir dir;
    WriteBytes(dir / "four.svt", SongText(FourQuarters()));
    Outcome r = RunStavit({"-o", "a.wav", "-o", "a.mid", "-o", "b.wav", "four.svt"}, dir.path.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::vector<int16_t> alone = Export(dir, FourQuarters(), "four");
    EXPECT_EQ(WavSamples(dir / "a.wav"), alone);
    EXPECT_EQ(WavSamples(dir / "b.wav"), alone);
}

TEST(WavExport, MusicThatDoesNotEndStopsAtTheLimitWithAWarning) {
    WorkDir dir;
    WriteBytes(dir / "held.cmf", EndlessCmf(true));
    Outcome r = RunStavit({"--max-seconds=1.5", "-o", "held.wav", "held.cmf"}, dir.path.string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "stavit: held.cmf: warning: the music had not ended after 1.5 seconds; the WAV file stops there "
              "(--max-seconds)\n");
    std::vector<int16_t> s = WavSamples(dir / "held.wav");
    EXPECT_EQ(s.size(), size_t(1.5 * kRate));
    EXPECT_GT(Peak(s, s.size() - kRate / 10, s.size()), 1000);  // still sounding
}

// The marker controller sets the status byte to 0 at once; the note one
// second later plays all the same.
TEST(WavExport, MusicPlaysToItsEndOfTrackWhateverItsMarkersSay) {
    WorkDir dir;
    const std::string music("\x00\xB0\x66\x00"   // status byte 0
                            "\x60\x90\x45\x7F"   // a second later, A4
                            "\x60\x80\x45\x00\x00\xFF\x2F", 15);
    WriteBytes(dir / "marker.cmf", SineCmf(music));
    Outcome r = RunStavit({"-o", "marker.wav", "marker.cmf"}, dir.path.string());
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<int16_t> s = WavSamples(dir / "marker.wav");
    ASSERT_GT(s.size(), size_t(2 * kRate));
    EXPECT_LT(Peak(s, 0, kRate - kRate / 100), 1);
    EXPECT_GT(Peak(s, kRate + kRate / 10, 2 * kRate - kRate / 10), 1000);
}

TEST(WavExport, TheLimitIsTenMinutesUnlessTold) {
    WorkDir dir;
    WriteBytes(dir / "quiet.cmf", EndlessCmf(false));  // silence renders fast
    Outcome r = RunStavit({"-o", "quiet.wav", "quiet.cmf"}, dir.path.string());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("had not ended after 600 seconds"), std::string::npos) << r.err;
    EXPECT_EQ(fs::file_size(dir / "quiet.wav"), 44u + 2u * 600 * kRate);
}

}  // namespace

namespace {

// A real song to its end of track, with nothing on stderr: the progress is
// for terminals only, and this render takes seconds.
TEST(WavExport, RealSongPlaysToItsEndWithoutProgressOffATerminal) {
    using namespace exporttest;
    WorkDir dir;
    Outcome r = RunStavit({"-o", dir / "michaeld.wav", std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    const double seconds = double(fs::file_size(dir / "michaeld.wav") - 44) / 2 / kRate;
    EXPECT_GE(seconds, 21444 / 96.0);
    EXPECT_LE(seconds, 21444 / 96.0 + 2.02);
}

}  // namespace

#include "cmf/cmf_file.h"
#include "formats/cmf_events.h"
#include "formats/wav_file.h"
#include "host/batch/batch_host.h"
#include "program.h"
#include "sound/instrument_bank.h"
#include "sound/playback.h"

namespace {

// The file as a whole rendering in memory makes it: the header with the
// samples' count, then every sample. The streamed files of two outputs at
// once must be byte for byte that.
std::string WholeWav(const std::string& cmf) {
    host::BatchHost batch;
    Program p(batch);
    for (int v = 1; v <= kVoices; ++v) p.song.VoiceVelocity[v] = 100;
    LoadResidentBank(p);
    EXPECT_EQ(ReadCmfFile(p, SystemFileName(cmf)), CmfRead::Ok);
    const CmfMusic music = ReadCmfMusic(p.CmfImage.data(), p.CmfImage.size());
    Play(p);
    std::string samples;
    batch.RenderMusic(600, CmfMusicSeconds(music), "", [&](const int16_t* s, size_t n) {
        samples.append(reinterpret_cast<const char*>(s), 2 * n);
        return true;
    });
    const auto header = WavHeader(48000, uint32_t(samples.size() / 2));
    return std::string(header.begin(), header.end()) + samples;
}

TEST(WavExport, StreamedFilesAreTheWholeRenderingByteForByte) {
    using namespace exporttest;
    WorkDir dir;
    const std::string song = std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf";
    Outcome r = RunStavit({"-o", dir / "a.wav", "-o", dir / "b.wav", song});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string whole = WholeWav(song);
    EXPECT_GT(whole.size(), 44u + 2u * 48000 * 223);
    EXPECT_TRUE(ReadBytes(dir / "a.wav") == whole);
    EXPECT_TRUE(ReadBytes(dir / "b.wav") == whole);
}

}  // namespace
