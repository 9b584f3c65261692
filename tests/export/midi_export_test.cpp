// MIDI files read back with a real reader (midicsv): tempo, time signature,
// track names, programs and every note with its ticks and velocity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "export_fixture.h"

namespace {

using namespace exporttest;

std::string Midicsv(const std::string& path) {
    std::string out;
    std::FILE* pipe = popen(("midicsv '" + path + "' 2>&1").c_str(), "r");
    if (!pipe) return "midicsv did not start";
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << "midicsv failed (is it installed?): " << out;
    return out;
}

// Two voices in 3/4 at tempo 150 with a dotted quarter, an eighth rest, a tie
// across the bar, quarter and half notes, and the sequence 1-2, 1-1.
FileSong ThreeFourSong() {
    FileSong s;
    s.voices = 2;
    s.signature = 2;
    s.tempo = 150;
    s.scale = 90;
    s.sequence = {{1, 2}, {1, 1}};
    s.velocity = {80, 100};
    s.instrument = {5, 1};
    s.measures = {{" 437R473T453", " 453 432"}, {" 322", " 349R349 351"}};
    return s;
}

TEST(MidiExport, SongWithTiesRestsDotsVoicesAndASequence) {
    WorkDir dir;
    WriteBytes(dir / "waltz.svt", SongText(ThreeFourSong()));
    Outcome r = RunStavit({"-o", "waltz.mid", "waltz.svt"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    // A quarter is 48 ticks; a sixteenth lasts 90 / 10 driver ticks of 1/96 s,
    // so a quarter 0.375 s.
    EXPECT_EQ(Midicsv(dir / "waltz.mid"),
              "0, 0, Header, 1, 3, 48\n"
              "1, 0, Start_track\n"
              "1, 0, Tempo, 375000\n"
              "1, 0, Time_signature, 3, 2, 24, 8\n"
              "1, 0, Key_signature, 0, \"major\"\n"
              "1, 432, End_track\n"
              "2, 0, Start_track\n"
              "2, 0, Title_t, \"CLARINET\"\n"  // named after its instrument
              "2, 0, Program_c, 0, 71\n"  // CLARINET: General MIDI 72
              "2, 0, Note_on_c, 0, 60, 80\n"
              "2, 72, Note_off_c, 0, 60, 0\n"
              "2, 96, Note_on_c, 0, 64, 80\n"  // tied over the bar: one note
              "2, 192, Note_off_c, 0, 64, 0\n"
              "2, 192, Note_on_c, 0, 67, 80\n"
              "2, 288, Note_off_c, 0, 67, 0\n"
              "2, 288, Note_on_c, 0, 60, 80\n"  // measure 1 again
              "2, 360, Note_off_c, 0, 60, 0\n"
              "2, 384, Note_on_c, 0, 64, 80\n"  // its tie leads nowhere
              "2, 432, Note_off_c, 0, 64, 0\n"
              "2, 432, End_track\n"
              "3, 0, Start_track\n"
              "3, 0, Title_t, \"PIANOJ\"\n"
              "3, 0, Program_c, 1, 0\n"
              "3, 0, Note_on_c, 1, 57, 100\n"
              "3, 144, Note_off_c, 1, 57, 0\n"
              "3, 144, Note_on_c, 1, 48, 100\n"
              "3, 192, Note_off_c, 1, 48, 0\n"
              "3, 240, Note_on_c, 1, 50, 100\n"
              "3, 288, Note_off_c, 1, 50, 0\n"
              "3, 288, Note_on_c, 1, 57, 100\n"
              "3, 432, Note_off_c, 1, 57, 0\n"
              "3, 432, End_track\n"
              "0, 0, End_of_file\n");
}

struct ProgramCase {
    const char* name;
    int slot;
    int program;  // General MIDI, 1-128
};

class InstrumentPrograms : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(InstrumentPrograms, FollowTheTable) {
    WorkDir dir;
    FileSong s = FourQuarters();
    s.instrument = {GetParam().slot};
    WriteBytes(dir / "one.svt", SongText(s));
    ASSERT_EQ(RunStavit({"-o", "one.mid", "one.svt"}, dir.path.string()).status, 0);
    EXPECT_NE(Midicsv(dir / "one.mid").find("2, 0, Program_c, 0, " + std::to_string(GetParam().program - 1) + "\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Bank, InstrumentPrograms,
                         ::testing::Values(ProgramCase{"Piano", 1, 1}, ProgramCase{"Organ", 2, 20},
                                           ProgramCase{"Banjo", 4, 106}, ProgramCase{"Strings", 9, 49},
                                           ProgramCase{"Tuba", 13, 59}, ProgramCase{"SynthSnare", 16, 119}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    const char* keys;  // the song file's flags
    int sharps;        // of the MIDI key signature; flats below 0
};

class KeySignatures : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeySignatures, BecomeTheNearestMajorKey) {
    WorkDir dir;
    FileSong s = FourQuarters();
    s.keys = GetParam().keys;
    WriteBytes(dir / "key.svt", SongText(s));
    ASSERT_EQ(RunStavit({"-o", "key.mid", "key.svt"}, dir.path.string()).status, 0);
    const std::string csv = Midicsv(dir / "key.mid");
    EXPECT_NE(csv.find("1, 0, Time_signature, 4, 2, 24, 8\n"
                       "1, 0, Key_signature, " + std::to_string(GetParam().sharps) + ", \"major\"\n"),
              std::string::npos)
        << csv;
}

//                                               C#DbD#EbE#FbF#GbG#AbA#BbB#Cb
INSTANTIATE_TEST_SUITE_P(Flags, KeySignatures,
                         ::testing::Values(KeyCase{"None", "00000000000000", 0},
                                           KeyCase{"GMajor", "00000010000000", 1},
                                           KeyCase{"DMajor", "10000010000000", 2},
                                           KeyCase{"SevenSharps", "10101010101010", 7},
                                           KeyCase{"FMajor", "00000000000100", -1},
                                           KeyCase{"EFlatMajor", "00010000010100", -3},
                                           KeyCase{"SevenFlats", "01010101010101", -7},
                                           // not a key: the nearest, the fewer accidentals on a tie
                                           KeyCase{"CSharpAlone", "10000000000000", 0},
                                           KeyCase{"BMajorLackingFSharp", "10100000101000", 5},
                                           KeyCase{"FSharpAndBFlat", "00000010000100", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A CMF image by hand: rhythm mode, a stroke on each drum, a melodic note,
// and a note on channel 7, which takes a chip voice of its own as channel 0's does.
std::string RhythmCmf() {
    std::string image = std::string("CTMF\x01\x01\x28\x00\x38\x00\x30\x00\x60\x00", 14) + std::string(6, '\0');
    image += std::string(16, '\0');
    image += std::string("\x00\x00\x78\x00", 4);  // no instruments, tempo 120
    image += std::string(16, '\0');                // offset 56: the music
    const unsigned char music[] = {
        0x00, 0xB0, 0x67, 0x01,              // rhythm mode on
        0x00, 0x9B, 0x30, 0x7F,              // bass drum
        0x00, 0x90, 0x3C, 0x50,              // melodic C4 on channel 0
        0x18, 0x9B, 0x30, 0x00,              // its end (note-on, velocity 0)
        0x00, 0x9C, 0x30, 0x64,              // snare
        0x18, 0x8C, 0x30, 0x00,              // note-off
        0x00, 0x9D, 0x30, 0x40, 0x00, 0x9E, 0x30, 0x40, 0x00, 0x9F, 0x30, 0x40,  // tom, cymbal, hi-hat
        0x00, 0x97, 0x40, 0x40,              // channel 7, sounding as channel 0 does
        0x30, 0x80, 0x3C, 0x00,              // C4 ends
        0x00, 0xFF, 0x2F};
    image.append(reinterpret_cast<const char*>(music), sizeof music);
    return image;
}

// Without its end of track the file ends with its last event, as it plays.
TEST(MidiExport, CmfRhythmModeBecomesGeneralMidiDrums) {
    WorkDir dir;
    const std::string whole = RhythmCmf();
    WriteBytes(dir / "drums.cmf", whole);
    WriteBytes(dir / "unended.cmf", whole.substr(0, whole.size() - 3));
    for (const char* name : {"drums", "unended"}) {
        Outcome r = RunStavit({"-o", std::string(name) + ".mid", std::string(name) + ".cmf"}, dir.path.string());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Midicsv(dir / (std::string(name) + ".mid")),
                  "0, 0, Header, 1, 4, 48\n"
                  "1, 0, Start_track\n"
                  "1, 0, Tempo, 500000\n"
                  "1, 96, End_track\n"
                  "2, 0, Start_track\n"
                  "2, 0, Title_t, \"Channel 1\"\n"
                  "2, 0, Note_on_c, 0, 60, 80\n"
                  "2, 96, Note_off_c, 0, 60, 0\n"
                  "2, 96, End_track\n"
                  "3, 0, Start_track\n"
                  "3, 0, Title_t, \"Channel 8\"\n"
                  "3, 48, Note_on_c, 7, 64, 64\n"
                  "3, 96, Note_off_c, 7, 64, 0\n"  // ended with the music
                  "3, 96, End_track\n"
                  "4, 0, Start_track\n"
                  "4, 0, Title_t, \"Channel 10\"\n"
                  "4, 0, Note_on_c, 9, 36, 127\n"
                  "4, 24, Note_off_c, 9, 36, 0\n"
                  "4, 24, Note_on_c, 9, 38, 100\n"
                  "4, 48, Note_off_c, 9, 38, 0\n"
                  "4, 48, Note_on_c, 9, 45, 64\n"
                  "4, 48, Note_on_c, 9, 49, 64\n"
                  "4, 48, Note_on_c, 9, 42, 64\n"
                  "4, 96, Note_off_c, 9, 42, 0\n"
                  "4, 96, Note_off_c, 9, 45, 0\n"
                  "4, 96, Note_off_c, 9, 49, 0\n"
                  "4, 96, End_track\n"
                  "0, 0, End_of_file\n")
            << name;
    }
}

struct DivisionCase {
    const char* name;
    int headerTicks;   // the header's ticks per quarter note
    int quarterTicks;  // a quarter note in the music
    int tempo;         // microseconds per quarter note at 96 ticks a second
};

class CmfDivisions : public ::testing::TestWithParam<DivisionCase> {};

// A quarter note, a rest and a second note-off, and a note the music does
// not end: at any ticks per quarter, a quarter is 48 MIDI ticks, and every
// note-off follows its note-on.
TEST_P(CmfDivisions, PutAQuarterAtFortyEightTicks) {
    const DivisionCase& c = GetParam();
    WorkDir dir;
    std::string image = RhythmCmf().substr(0, 56);
    image[10] = char(c.headerTicks);
    const uint8_t q = uint8_t(c.quarterTicks);
    const unsigned char music[] = {
        0x00, 0x90, 0x3C, 0x64,  // C4
        q,    0x90, 0x3C, 0x00,  // its end
        0x00, 0x90, 0x00, 0x00,  // a rest, as the conversion writes one
        q,    0x80, 0x3C, 0x00,  // C4 ended again
        0x00, 0x90, 0x40, 0x50,  // E4, to the end
        q,    0xFF, 0x2F};
    image.append(reinterpret_cast<const char*>(music), sizeof music);
    WriteBytes(dir / "q.cmf", image);
    Outcome r = RunStavit({"-o", "q.mid", "q.cmf"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Midicsv(dir / "q.mid"),
              "0, 0, Header, 1, 2, 48\n"
              "1, 0, Start_track\n"
              "1, 0, Tempo, " + std::to_string(c.tempo) + "\n"
              "1, 144, End_track\n"
              "2, 0, Start_track\n"
              "2, 0, Title_t, \"Channel 1\"\n"
              "2, 0, Note_on_c, 0, 60, 100\n"
              "2, 48, Note_off_c, 0, 60, 0\n"
              "2, 96, Note_on_c, 0, 64, 80\n"
              "2, 144, Note_off_c, 0, 64, 0\n"
              "2, 144, End_track\n"
              "0, 0, End_of_file\n");
}

INSTANTIATE_TEST_SUITE_P(HeaderTicks, CmfDivisions,
                         ::testing::Values(DivisionCase{"FortyEight", 48, 48, 500000},
                                           DivisionCase{"FiftySix", 56, 56, 583333},
                                           DivisionCase{"FortyFour", 44, 44, 458333},
                                           DivisionCase{"OneHundredTwenty", 120, 120, 1250000},
                                           DivisionCase{"NoneGivenTakenAsFortyEight", 0, 48, 500000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TempoCase {
    const char* name;
    int tempo, scale;
    int quarterTicks;  // in the CMF file: 4 x scale / 10
};

class SongCmfTempos : public ::testing::TestWithParam<TempoCase> {};

// The song's CMF file names the ticks its quarter note lasts, so that its
// MIDI file has the song's quarters at 48 ticks and the song's tempo.
TEST_P(SongCmfTempos, KeepTheQuarterNote) {
    const TempoCase& c = GetParam();
    WorkDir dir;
    FileSong s = FourQuarters();
    s.tempo = c.tempo;
    s.scale = c.scale;
    WriteBytes(dir / "four.svt", SongText(s));
    ASSERT_EQ(RunStavit({"-o", "four.cmf", "four.svt"}, dir.path.string()).status, 0);
    const std::string cmf = ReadBytes(dir / "four.cmf");
    ASSERT_GT(cmf.size(), 14u);
    EXPECT_EQ(uint8_t(cmf[10]) | uint8_t(cmf[11]) << 8, c.quarterTicks);
    EXPECT_EQ(uint8_t(cmf[12]) | uint8_t(cmf[13]) << 8, 96);
    ASSERT_EQ(RunStavit({"-o", "four.mid", "four.cmf"}, dir.path.string()).status, 0);
    const std::string csv = Midicsv(dir / "four.mid");
    const int micros = int(std::lround(c.quarterTicks * 1e6 / 96));
    EXPECT_NE(csv.find("1, 0, Tempo, " + std::to_string(micros) + "\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("2, 0, Note_on_c, 0, 60, 100\n"
                       "2, 48, Note_off_c, 0, 60, 0\n"
                       "2, 48, Note_on_c, 0, 62, 100\n"),
              std::string::npos)
        << csv;
}

INSTANTIATE_TEST_SUITE_P(Tempos, SongCmfTempos,
                         ::testing::Values(TempoCase{"Default", 120, 120, 48}, TempoCase{"Slower", 100, 140, 56},
                                           TempoCase{"Faster", 150, 90, 36}, TempoCase{"Fastest", 230, 10, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without rhythm mode channels 11-15 are melodic too, each note on a chip voice.
TEST(MidiExport, CmfChannelsPastNineStayMelodicWithoutRhythmMode) {
    WorkDir dir;
    std::string image = RhythmCmf().substr(0, 56);
    const unsigned char music[] = {0x00, 0x9C, 0x45, 0x7F, 0x30, 0x8C, 0x45, 0x00, 0x00, 0xFF, 0x2F};
    image.append(reinterpret_cast<const char*>(music), sizeof music);
    WriteBytes(dir / "twelve.cmf", image);
    ASSERT_EQ(RunStavit({"-o", "twelve.mid", "twelve.cmf"}, dir.path.string()).status, 0);
    const std::string csv = Midicsv(dir / "twelve.mid");
    EXPECT_NE(csv.find("2, 0, Title_t, \"Channel 13\"\n"
                       "2, 0, Note_on_c, 12, 69, 127\n"
                       "2, 48, Note_off_c, 12, 69, 0\n"),
              std::string::npos)
        << csv;
}

// A real song in rhythm mode: its drums on channel 10 and nothing on a
// channel General MIDI does not play as the song does.
TEST(MidiExport, RealCmfSongKeepsItsChannelsAndDrums) {
    WorkDir dir;
    Outcome r = RunStavit({"-o", dir / "michaeld.mid", std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream csv(Midicsv(dir / "michaeld.mid"));
    std::map<int, int> notesByChannel;
    std::set<int> drumKeys;
    int endTick = 0;
    for (std::string line; std::getline(csv, line);) {
        int track, tick, channel, key, velocity;
        char kind[32];
        if (std::sscanf(line.c_str(), "%d, %d, %31[A-Za-z_], %d, %d, %d", &track, &tick, kind, &channel, &key,
                        &velocity) == 6 &&
            std::string(kind) == "Note_on_c") {
            ++notesByChannel[channel];
            if (channel == 9) drumKeys.insert(key);
        }
        if (std::sscanf(line.c_str(), "1, %d, End_track", &tick) == 1) endTick = tick;
    }
    EXPECT_EQ(endTick, 23393);  // tick 21444 at 44 to the quarter
    EXPECT_EQ(drumKeys, (std::set<int>{36, 38, 42}));  // channels 11, 12 and 15
    for (auto [channel, count] : notesByChannel) EXPECT_TRUE(channel <= 5 || channel == 9) << channel;
    EXPECT_GT(notesByChannel[0], 0);
}

}  // namespace

#include "formats/midi_file.h"

namespace {

// An instrument imported from an SBI file carries its file's name.
TEST(MidiExport, ImportedInstrumentPlaysAsThePiano) {
    EXPECT_EQ(GeneralMidiProgram("BRASS2"), 1);
    EXPECT_EQ(GeneralMidiProgram("pianoj"), 1);
    EXPECT_EQ(GeneralMidiProgram("SAXJ"), 66);
}

}  // namespace
