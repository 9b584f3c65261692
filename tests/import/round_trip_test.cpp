// Songs exported and brought back: through a MIDI file every song gives the
// same sounding notes per voice, signatures, tempo, instruments and
// velocities; through a CMF file the same notes, instruments and
// velocities. And a CMF song written by another program imports within the
// model's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "export/midi_export.h"
#include "export/score_export.h"
#include "formats/midi_file.h"
#include "import_fixture.h"
#include "score/spelling.h"

namespace {

using namespace importtest;

// A song in D major, 6/8, with a sharp, a natural, ties over the bar line and
// rests.
FileSong SixEightInD() {
    FileSong s;
    s.voices = 2;
    s.signature = 3;
    s.tempo = 100;
    s.scale = 140;
    s.velocity = {90, 70};
    s.instrument = {8, 9};
    s.measures = {{" 454%453R472 488", " 325 354"}, {"T450 450 562 585", " 342 342"}};
    return s;
}

// Nine voices in 2/4 with sixteenths, dotted eighths and long ties.
FileSong NineVoices() {
    FileSong s;
    s.voices = 9;
    s.signature = 4;
    s.tempo = 120;
    s.scale = 120;
    for (int v = 0; v < 9; ++v) {
        s.velocity.push_back(20 + 10 * v);
        s.instrument.push_back(v + 2);
        const std::string o = std::to_string(1 + v % 7);
        // C# tied through the three measures: a note of 17 sixteenths.
        s.measures.push_back({" " + o + "85 " + o + "87 " + o + "61T" + o + "62", "T" + o + "26", " " + o + "38 " + o + "73"});
    }
    return s;
}

// A song made at random from a seed, as note entry writes songs: every
// voice count, time signature, tempo, key, length, rest, tie and sign.
FileSong GeneratedSong(unsigned seed, int& keySharps) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    FileSong s;
    s.voices = 1 + pick(9);
    s.signature = 1 + pick(4);
    s.scale = 10 + 5 * pick(45);
    s.tempo = 240 - s.scale;
    keySharps = pick(15) - 7;
    bool sharp[7], flat[7];
    KeyFlagsOfSharps(keySharps, sharp, flat);
    static constexpr int kMeasureLengths[4] = {16, 12, 12, 8}, kLengths[8] = {16, 12, 8, 6, 4, 3, 2, 1};
    const int length = kMeasureLengths[s.signature - 1], measures = 1 + pick(8);
    auto code = [](char modifier, int octave, int index) {
        return std::string{modifier, char('0' + octave), char('0' + index / 10), char('0' + index % 10)};
    };
    for (int v = 0; v < s.voices; ++v) {
        s.velocity.push_back(16 + pick(109));
        s.instrument.push_back(1 + pick(13));
        std::vector<std::string> voice;
        int tiedKey = -1;  // the key the last note is tied on to
        for (int m = 0; m < measures; ++m) {
            std::string codes;
            for (int fill = 0; fill < length;) {
                int l;
                do l = kLengths[pick(8)];
                while (l > length - fill);
                const int durationClass = DurationClassOf(l);
                fill += l;
                if (tiedKey < 0 && pick(5) == 0 && !(v == 0 && m == 0 && codes.empty())) {
                    // a rest on the row of a letter, as the key signature gives it
                    const int letter = pick(7);
                    int semitone = NaturalSemitone(letter) + (flat[letter] ? -1 : sharp[letter] ? 1 : 0), octave = 4;
                    if (semitone < 0) semitone += 12, --octave;
                    if (semitone > 11) semitone -= 12, ++octave;
                    codes += code('R', octave, NoteIndexOf(durationClass, semitone));
                    continue;
                }
                const int key = tiedKey >= 0 ? tiedKey : 36 + pick(48);
                SpelledNote n = SpellMidiKey(key, sharp, flat);
                // now and then a courtesy natural on a natural note
                if (n.modifier == ' ' && pick(8) == 0 && WrittenPitchOf(n.octave, n.semitone, ' ', sharp, flat).alter == 0 &&
                    WrittenPitchOf(n.octave, n.semitone, '%', sharp, flat).alter == 0)
                    n.modifier = '%';
                tiedKey = pick(4) == 0 ? key : -1;
                codes += SpelledCode(n, durationClass, tiedKey >= 0);
            }
            voice.push_back(codes);
        }
        // The last note has nothing to be tied to.
        std::string& last = voice.back();
        const char tied = last[last.size() - 4];
        if (tiedKey >= 0) last[last.size() - 4] = tied == 'Z' ? '#' : tied == 'Y' ? 'b' : tied == 'X' ? '%' : ' ';
        s.measures.push_back(voice);
    }
    return s;
}

struct TripCase {
    std::string name;
    std::string text;  // the song file
    int keySharps;     // the key signature set before the export
};

std::vector<TripCase> TripCases() {
    std::vector<TripCase> cases = {
        {"FourQuarters", SongText(FourQuarters()), 0},
        {"SixEightInD", SongText(SixEightInD()), 2},
        {"NineVoicesInTwoFour", SongText(NineVoices()), -3},
    };
    // The song files of the fuzz corpus, every one that has measures.
    const std::filesystem::path corpus = std::filesystem::path(__FILE__).parent_path() / "../fuzz/corpus/song_file";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(corpus)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        if (f.stem() != "empty") cases.push_back({"Corpus_" + f.stem().string(), ReadBytes(f.string()), 99});
    return cases;
}

struct RoundTrip : ImportTest, ::testing::WithParamInterface<TripCase> {
    host::ScriptHost h2;
    std::unique_ptr<Program> original = std::make_unique<Program>(h2);
    void SetUp() override {
        ImportTest::SetUp();
        Startup(*original);
        ASSERT_TRUE(ReadSongText(*original, GetParam().text));
        if (GetParam().keySharps != 99) KeyFlagsOfSharps(GetParam().keySharps, original->song.KeySharp, original->song.KeyFlat);
    }
    void ExpectSameNotesInstrumentsAndVelocities() {
        ASSERT_EQ(p->song.VoicesUsed, original->song.VoicesUsed);
        for (int v = 1; v <= original->song.VoicesUsed; ++v) {
            EXPECT_EQ(SoundingNotes(*p, v), SoundingNotes(*original, v)) << "voice " << v;
            EXPECT_EQ(p->song.VoiceInstrument[v], original->song.VoiceInstrument[v]) << "voice " << v;
            EXPECT_EQ(p->song.VoiceVelocity[v], original->song.VoiceVelocity[v]) << "voice " << v;
        }
        ExpectSongTheModelHolds(*p);
    }
    void ThroughMusicXml();
};

TEST_P(RoundTrip, ThroughMidiKeepsEverythingThatSounds) {
    const std::vector<uint8_t> midi = SongMidiFile(*original);
    WriteBytes(dir / "trip.mid", std::string(midi.begin(), midi.end()));
    const ImportResult r = Import(dir / "trip.mid");
    ASSERT_TRUE(r.Ok()) << r.refusal;
    ExpectSameNotesInstrumentsAndVelocities();
    EXPECT_EQ(p->song.SignatureIndex, original->song.SignatureIndex);
    EXPECT_EQ(p->song.DurationScale, original->song.DurationScale);  // the tempo that sounds
    EXPECT_TRUE(std::equal(p->song.KeySharp, p->song.KeySharp + 7, original->song.KeySharp));
    EXPECT_TRUE(std::equal(p->song.KeyFlat, p->song.KeyFlat + 7, original->song.KeyFlat));
    EXPECT_EQ(r.report.size(), 1u) << "a round trip changes nothing: " << r.report.back();
}

// The CMF header gives the ticks a quarter note lasts at the song's tempo, a
// whole number where the duration scale is a multiple of 5 (as in every song
// here): the notes come back at their lengths and the song at its tempo.
TEST_P(RoundTrip, ThroughCmfKeepsTheNotesTempoInstrumentsAndVelocities) {
    ASSERT_EQ(original->song.DurationScale % 5, 0);
    CmfBuildResult built = BuildCmfImage(original->song, original->CmfImage);
    ASSERT_EQ(built.status, CmfBuildStatus::Ok);
    WriteBytes(dir / "trip.cmf", std::string(original->CmfImage.begin(), original->CmfImage.begin() + built.length));
    const ImportResult r = Import(dir / "trip.cmf", ImportKind::Cmf);
    ASSERT_TRUE(r.Ok()) << r.refusal;
    ExpectSameNotesInstrumentsAndVelocities();
    EXPECT_EQ(p->song.DurationScale, original->song.DurationScale);
}

// A measure's notes as a score writes them: kind, length, tie; a note's key,
// letter, alteration and whether a sign shows before it (its own, or one the
// key signature does not give); a rest's place. The rests that complete a
// short measure have no place of their own.
std::vector<std::string> WrittenNotes(const Program& p, int voice, int measure) {
    std::vector<std::string> out;
    const std::string& text = p.song.MeasureNotes[voice][measure];
    int fill = 0;
    for (int slot = 1; slot <= kSlots && 4 * slot <= int(text.size()); ++slot) {
        const std::string code = SlotCode(text, slot);
        const int index = CodeIndex(code);
        if (code == "    " || index < 1 || index > 96) continue;
        fill += NoteDuration(index);
        const int octave = code[1] - '0', semitone = (index - 1) % 12;
        WrittenPitch w = WrittenPitchOf(octave, semitone, code[0], p.song.KeySharp, p.song.KeyFlat);
        // A black key the staff puts on no letter is written as a sharp.
        if (w.letter < 0 && code[0] != 'R') w = WrittenPitchOf(octave, semitone, '#', p.song.KeySharp, p.song.KeyFlat);
        std::string d = std::to_string(NoteDuration(index));
        if (code[0] == 'R') {
            out.push_back("rest " + d + " on " + std::to_string(w.letter) + "/" + std::to_string(w.octave));
            continue;
        }
        const int keyAlter = p.song.KeySharp[w.letter] ? 1 : p.song.KeyFlat[w.letter] ? -1 : 0;
        const bool sign = std::string("#b%ZYX").find(code[0]) != std::string::npos || w.alter != keyAlter;
        const bool tied = std::string("TZYX").find(code[0]) != std::string::npos;
        out.push_back("note " + d + " key " + std::to_string(NoteMidiKey(octave, index)) + " letter " +
                      std::to_string(w.letter) + " alter " + std::to_string(w.alter) + (sign ? " sign" : "") +
                      (tied ? " tied" : ""));
    }
    for (int rest = p.song.MeasureLength - fill; rest > 0;) {
        const int l = rest >= 16 ? 16 : rest >= 12 ? 12 : rest >= 8 ? 8 : rest >= 6 ? 6 : rest >= 4 ? 4 : rest >= 3 ? 3 : rest >= 2 ? 2 : 1;
        out.push_back("rest " + std::to_string(l));
        rest -= l;
    }
    return out;
}

// What the song writes, with the rests that fill its short measures only by
// their lengths.
std::vector<std::string> WithoutFillPlaces(std::vector<std::string> notes, const std::vector<std::string>& like) {
    for (size_t i = 0; i < notes.size() && i < like.size(); ++i)
        if (like[i].find(" on ") == std::string::npos && notes[i].rfind("rest", 0) == 0)
            notes[i] = notes[i].substr(0, notes[i].find(" on "));
    return notes;
}

// The songs of every tempo, key and time of these seeds.
std::vector<TripCase> GeneratedCases() {
    std::vector<TripCase> cases;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        int sharps = 0;
        const FileSong song = GeneratedSong(seed, sharps);
        cases.push_back({"Generated" + std::to_string(seed), SongText(song), sharps});
    }
    return cases;
}

struct GeneratedRoundTrip : RoundTrip {};

void RoundTrip::ThroughMusicXml() {
    WriteBytes(dir / "trip.musicxml", SongMusicXml(*original));
    const ImportResult r = Import(dir / "trip.musicxml", ImportKind::MusicXml);
    ASSERT_TRUE(r.Ok()) << r.refusal;
    // A round trip changes nothing; it may say that a note tied over more
    // than three values sounds again, as it did before.
    for (size_t i = 1; i < r.report.size(); ++i)
        EXPECT_NE(r.report[i].find("again after three tied values"), std::string::npos)
            << "a round trip changes nothing: " << r.report[i];
    ASSERT_EQ(p->song.VoicesUsed, original->song.VoicesUsed);
    EXPECT_EQ(p->song.MeasureCount, original->song.MeasureCount);
    EXPECT_EQ(p->song.SignatureIndex, original->song.SignatureIndex);
    EXPECT_EQ(p->song.DurationScale, original->song.DurationScale);  // the tempo that sounds
    EXPECT_EQ(p->song.Tempo, 240 - original->song.DurationScale);
    bool sharp[7], flat[7];
    KeyFlagsOfSharps(KeySignatureSharps(original->song), sharp, flat);
    EXPECT_TRUE(std::equal(p->song.KeySharp, p->song.KeySharp + 7, sharp));
    EXPECT_TRUE(std::equal(p->song.KeyFlat, p->song.KeyFlat + 7, flat));
    for (int v = 1; v <= original->song.VoicesUsed; ++v) {
        EXPECT_EQ(p->song.VoiceInstrument[v], original->song.VoiceInstrument[v]) << "voice " << v;
        EXPECT_EQ(p->song.VoiceVelocity[v], original->song.VoiceVelocity[v]) << "voice " << v;
        for (int m = 1; m <= original->song.MeasureCount; ++m) {
            const std::vector<std::string> want = WrittenNotes(*original, v, m);
            EXPECT_EQ(WithoutFillPlaces(WrittenNotes(*p, v, m), want), want) << "voice " << v << " measure " << m;
        }
    }
    ExpectSongTheModelHolds(*p);
}

TEST_P(RoundTrip, ThroughMusicXmlKeepsTheWrittenNotes) { ThroughMusicXml(); }
TEST_P(GeneratedRoundTrip, ThroughMusicXmlKeepsTheWrittenNotes) { ThroughMusicXml(); }

INSTANTIATE_TEST_SUITE_P(Songs, GeneratedRoundTrip, ::testing::ValuesIn(GeneratedCases()),
                         [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Songs, RoundTrip, ::testing::ValuesIn(TripCases()),
                         [](const auto& info) { return info.param.name; });

bool HasLineStarting(const std::vector<std::string>& report, const std::string& start) {
    return std::any_of(report.begin(), report.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

TEST_F(ImportTest, RealCmfSongImportsWithinTheLimits) {
    const ImportResult r = Import(std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf", ImportKind::Cmf);
    ASSERT_TRUE(r.Ok()) << r.refusal;
    EXPECT_LE(p->song.VoicesUsed, 9);
    EXPECT_EQ(p->song.MeasureCount, 60);  // 223 s at 44 ticks to the quarter: 120 measures
    // 96 ticks a second at 44 to the quarter: 131 quarter notes a minute.
    EXPECT_EQ(p->song.Tempo, 130);
    EXPECT_TRUE(HasLineStarting(r.report, "Percussion left out: "));
    EXPECT_TRUE(HasLineStarting(r.report, "Cut after 60 measures: "));
    // Its instruments are none of the bank's: they come with it, each voice
    // playing the file's record in a slot of the cache.
    EXPECT_TRUE(HasLineStarting(r.report, "3 instruments of the file take cache slots 16 15 14"));
    const std::string file = ReadBytes(std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf");
    const size_t records = uint8_t(file[6]) | uint8_t(file[7]) << 8;
    for (int v = 1; v <= p->song.VoicesUsed; ++v) {
        const std::string name = p->song.VoiceInstrumentName[v];
        ASSERT_EQ(name.rfind("CMF #", 0), 0u) << name;
        const size_t number = std::stoul(name.substr(5));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p->song.InstrumentCache[p->song.VoiceInstrument[v]]), 16),
                  file.substr(records + 16 * number, 16))
            << "voice " << v;
    }
    ExpectSongTheModelHolds(*p);
}

// The song file of a CMF file's music has its sounds beside it; a song of the
// bank's sounds has none, and a stale one goes.
TEST(ImportSounds, SongFileOfACmfFileKeepsItsInstruments) {
    WorkDir dir;
    Outcome r = RunStavit({"-o", "michael.svt", std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / "michael.IBK").size(), 3204u);
    // Converted again, the voices play the file's own records.
    r = RunStavit({"-o", "michael.cmf", "michael.svt"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string image = ReadBytes(dir / "michael.cmf");
    const std::string file = ReadBytes(std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf");
    const size_t records = uint8_t(file[6]) | uint8_t(file[7]) << 8;
    EXPECT_NE(file.substr(records, 16 * 10).find(image.substr(40, 16)), std::string::npos)
        << "voice 1 does not play one of the file's instruments";

    // A song of the built-in sounds leaves no bank of its own beside it; a
    // bank of other names there is some other song's, and is left alone.
    WriteBytes(dir / "four.svt", SongText(FourQuarters()));
    ASSERT_EQ(RunStavit({"-o", "four.cmf", "four.svt"}, dir.path.string()).status, 0);
    const std::string other = ReadBytes(dir / "michael.IBK");
    WriteBytes(dir / "back.IBK", other);
    r = RunStavit({"-o", "back.svt", "four.cmf"}, dir.path.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("stavit: 'back.IBK' is not the song's bank (other instrument names): left as it is\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadBytes(dir / "back.IBK"), other);
    EXPECT_FALSE(std::filesystem::exists(dir / "back.svt"));
    // One of the built-in names, as an earlier save of such a song left it.
    std::string stale = other;
    for (int k = 0; k < 16; ++k) stale.replace(0x804 + 9 * k, 9, std::string(9, '\0'));
    const char* const kBuiltIn[16] = {"PIANOJ",   "ORGANJ",  "ELORGANJ", "BANJO",  "CLARINET", "TROMBONJ",
                                      "STELGTRJ", "FLUTEJ",  "STRINGS1", "TRUMPETJ", "GUITAR1", "SAXJ",
                                      "TUBA1",    "BDRUM1",  "CYMBAL1",  "SYNSNR2"};
    for (int k = 0; k < 16; ++k) stale.replace(0x804 + 9 * k, std::string(kBuiltIn[k]).size(), kBuiltIn[k]);
    WriteBytes(dir / "back.IBK", stale);
    r = RunStavit({"-o", "back.svt", "four.cmf"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "back.IBK"));
}

}  // namespace
