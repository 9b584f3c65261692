// Songs written as MusicXML scores: each note as the editor writes it (its
// letter, alteration and octave, its type and dots, its tie, the sign shown
// where a reader needs one or the editor shows one), rests, measures filled;
// every score valid against the MusicXML 4.0 schema (xmllint), and read by
// MuseScore 3 with the song's notes, key and time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "formats/midi_file.h"
#include "export/score_export.h"
#include "export_fixture.h"
#include "files/song_file.h"
#include "formats/musicxml_file.h"
#include "formats/mxl_file.h"
#include "host/script/script_host.h"
#include "import/music_events.h"
#include "program.h"
#include "shell/startup.h"
#include "sound/instrument_bank.h"

namespace {

using namespace exporttest;

const std::string kSchema = std::string(STAVIT_TESTDATA) + "/musicxml/musicxml.xsd.gz";

// A note in short: "C#4 quarter (sharp)", "rest C4 half.", ties as "start"
// and "stop".
std::string Describe(const ScoreNote& n) {
    static const char kSteps[] = "CDEFGAB";
    std::string d;
    auto place = [&] {
        if (n.step < 0) return std::string();
        return std::string(1, kSteps[n.step]) + (n.alter > 0 ? "#" : n.alter < 0 ? "b" : "") + std::to_string(n.octave);
    };
    d = n.rest ? (n.step < 0 ? "rest" : "rest " + place()) : place();
    d += " " + (n.measureRest ? "measure" : n.type) + std::string(size_t(n.dots), '.');
    if (!n.accidental.empty()) d += " (" + n.accidental + ")";
    if (n.tieStop) d += " stop";
    if (n.tieStart) d += " start";
    return d;
}

struct ScoreCase {
    std::string name;
    int keySharps;      // 99: the flags below
    std::string flags;  // C# Db D# Eb E# Fb F# Gb G# Ab A# Bb B# Cb
    std::vector<std::string> measures;  // one voice, 4/4
    std::vector<std::vector<std::string>> notes;
    int fifths;
};

std::vector<ScoreCase> ScoreCases() {
    return {
        {"EveryLengthAndDot", 0, "", {" 401", " 413 449", " 425 437 473", " 461 485 449 449 449"},
         {{"C4 whole"}, {"C4 half.", "C4 quarter"}, {"C4 half", "C4 quarter.", "C4 eighth"},
          {"C4 eighth.", "C4 16th", "C4 quarter", "C4 quarter", "C4 quarter"}}, 0},
        {"TieAcrossTheBarLine", 0, "", {" 425T425", " 425R325"},
         {{"C4 half", "C4 half start"}, {"C4 half stop", "rest C3 half"}}, 0},
        {"RestOfEachLength", 0, "", {"R401", "R413R449", "R425R437R473", "R461R485R449R449R449"},
         {{"rest C4 whole"}, {"rest C4 half.", "rest C4 quarter"}, {"rest C4 half", "rest C4 quarter.", "rest C4 eighth"},
          {"rest C4 eighth.", "rest C4 16th", "rest C4 quarter", "rest C4 quarter", "rest C4 quarter"}}, 0},
        // A sign holds for its letter to the end of the measure, as a reader
        // reads it: the second C sharp shows none, the C after them a natural.
        {"SharpsFlatsAndNaturalsInC", 0, "", {"#450 450 449b450", "%449R449"},
         {{"C#4 quarter (sharp)", "C#4 quarter", "C4 quarter (natural)", "Db4 quarter (flat)"},
          {"C4 quarter (natural)", "rest C4 quarter", "rest half"}}, 0},
        {"SharpsFlatsAndNaturalsInD", 2, "", {" 455%454#455b457", " 450%449#450 450"},
         {{"F#4 quarter", "F4 quarter (natural)", "F#4 quarter (sharp)", "Ab4 quarter (flat)"},
          {"C#4 quarter", "C4 quarter (natural)", "C#4 quarter (sharp)", "C#4 quarter"}}, 2},
        {"SharpsFlatsAndNaturalsInBFlat", -2, "", {" 459%460#455b450", " 452 452R425"},
         {{"Bb4 quarter", "B4 quarter (natural)", "F#4 quarter (sharp)", "Db4 quarter (flat)"},
          {"Eb4 quarter", "Eb4 quarter", "rest C4 half"}}, -2},
        // F sharp and B flat make no key: G major is nearest, and every B flat
        // says so.
        {"FlagsThatMakeNoKey", 99, "00000010000100", {" 455 459 459 460"},
         {{"F#4 quarter", "Bb4 quarter (flat)", "Bb4 quarter", "B4 quarter (natural)"}}, 1},
    };
}

struct ScoreExport : ::testing::TestWithParam<ScoreCase> {
    host::ScriptHost h;
    std::unique_ptr<Program> p = std::make_unique<Program>(h);
    void SetUp() override {
        Startup(*p);
        FileSong s;
        s.measures = {GetParam().measures};
        if (GetParam().keySharps == 99) s.keys = GetParam().flags;
        ASSERT_TRUE(ReadSongText(*p, SongText(s)));
        if (GetParam().keySharps != 99) KeyFlagsOfSharps(GetParam().keySharps, p->song.KeySharp, p->song.KeyFlat);
    }
};

TEST_P(ScoreExport, WritesEachNoteAsTheEditorDoes) {
    const Score score = SongScore(*p);
    ASSERT_EQ(score.parts.size(), 1u);
    EXPECT_EQ(score.keys.at(0).fifths, GetParam().fifths);
    const ScorePart& part = score.parts[0];
    ASSERT_EQ(part.measures.size(), GetParam().notes.size());
    for (size_t m = 0; m < part.measures.size(); ++m) {
        std::vector<std::string> notes;
        for (const ScoreNote& n : part.measures[m].notes) notes.push_back(Describe(n));
        EXPECT_EQ(notes, GetParam().notes[m]) << "measure " << m + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, ScoreExport, ::testing::ValuesIn(ScoreCases()),
                         [](const auto& info) { return info.param.name; });

int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every score of the table, a song of nine voices and every length, and the
// compressed score's text, valid against the schema.
TEST(ScoreExportFiles, EveryScoreIsValidAgainstTheSchema) {
    WorkDir dir;
    std::string files;
    for (const ScoreCase& c : ScoreCases()) {
        host::ScriptHost h;
        Program p(h);
        Startup(p);
        FileSong s;
        s.measures = {c.measures};
        if (c.keySharps == 99) s.keys = c.flags;
        ASSERT_TRUE(ReadSongText(p, SongText(s)));
        WriteBytes(dir / (c.name + ".musicxml"), SongMusicXml(p));
        files += " '" + dir / (c.name + ".musicxml") + "'";
    }
    FileSong nine;
    nine.voices = 9;
    nine.signature = 3;
    for (int v = 0; v < 9; ++v) nine.measures.push_back({" 437 437", "R413", "T361"});  // a short last measure
    WriteBytes(dir / "nine.svt", SongText(nine));
    Outcome r = RunStavit({"-o", "nine.xml", "-o", "nine.mxl", "nine.svt"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    // The archive as a zip reader sees it: the container names its score.
    const MxlRead mxl = ReadMxlFile(ReadBytes(dir / "nine.mxl"));
    ASSERT_TRUE(mxl.ok) << mxl.reason;
    EXPECT_EQ(mxl.scoreText, ReadBytes(dir / "nine.xml"));
    EXPECT_EQ(ReadBytes(dir / "nine.mxl").substr(30, 8 + 34), "mimetypeapplication/vnd.recordare.musicxml")
        << "the mimetype member, stored, comes first";
    files += " '" + dir / "nine.xml" + "'";
    std::string out;
    EXPECT_EQ(RunCommand("xmllint --noout --schema '" + kSchema + "'" + files, out), 0)
        << "xmllint (Debian libxml2-utils) finds them invalid:\n" << out;
}

// MuseScore 3 reads each export with the song's notes (ties joined), key
// and time: its MIDI file of the score against the song's own.
struct Heard {
    int key, start, length;  // sixteenths
    bool operator==(const Heard&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Heard& h) {
    return o << "{key " << h.key << " at " << h.start << " for " << h.length << "}";
}

std::vector<std::vector<Heard>> HeardNotes(const MusicEvents& m) {
    std::vector<std::vector<Heard>> parts(m.parts.size());
    const int perSixteenth = std::max(m.ticksPerQuarter / 4, 1);
    for (const ImportedNote& n : m.notes)
        parts[size_t(n.part)].push_back({n.key, int(n.start) / perSixteenth, int(n.end - n.start + perSixteenth / 2) / perSixteenth});
    for (auto& part : parts)
        std::sort(part.begin(), part.end(), [](const Heard& a, const Heard& b) { return a.start < b.start; });
    std::erase_if(parts, [](const std::vector<Heard>& part) { return part.empty(); });
    return parts;
}

TEST(ScoreExportFiles, MuseScoreReadsTheSongsNotesKeyAndTime) {
    if (std::system("command -v mscore3 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "mscore3 is not installed (Debian musescore3): MuseScore's reading of the scores is not checked";
    WorkDir dir;
    FileSong waltz;
    waltz.voices = 2;
    waltz.signature = 2;  // 3/4
    waltz.scale = 90;
    waltz.keys = "00000010000000";  // G major
    waltz.instrument = {5, 9};
    waltz.measures = {{" 437R473T455", " 455b459 461 485", "#450 449 449"}, {" 325 349", "R349 349 349", " 313"}};
    FileSong sixEight;
    sixEight.signature = 3;
    sixEight.keys = "00000000000100";  // F major
    sixEight.measures = {{" 483 483 483 437", "T413", " 425 449"}};
    for (const auto& [name, song] : {std::pair{"waltz", waltz}, std::pair{"sixeight", sixEight}}) {
        WriteBytes(dir / (std::string(name) + ".svt"), SongText(song));
        const Outcome r = RunStavit({"-o", std::string(name) + ".musicxml", "-o", std::string(name) + ".mxl",
                                     "-o", std::string(name) + ".mid",
                                     std::string(name) + ".svt"},
                                    dir.path.string());
        ASSERT_EQ(r.status, 0) << r.err;
        std::string out;
        const std::string score = std::string(name) + (name == std::string("waltz") ? ".musicxml" : ".mxl");
        ASSERT_EQ(RunCommand("cd '" + dir.path.string() + "' && QT_QPA_PLATFORM=offscreen mscore3 -o ms-" + name + ".mid " +
                                 score,
                             out),
                  0)
            << out;
        const MusicRead ours = ReadMidiMusic(ReadBytes(dir / (std::string(name) + ".mid")));
        const MusicRead theirs = ReadMidiMusic(ReadBytes(dir / ("ms-" + std::string(name) + ".mid")));
        ASSERT_TRUE(ours.ok && theirs.ok) << ours.reason << theirs.reason;
        EXPECT_EQ(HeardNotes(theirs.music), HeardNotes(ours.music)) << name;
        EXPECT_EQ(theirs.music.sharps, ours.music.sharps) << name;
        EXPECT_EQ(theirs.music.numerator, ours.music.numerator) << name;
        EXPECT_EQ(theirs.music.denominator, ours.music.denominator) << name;
    }
}

// A sound named in the editor: the MIDI track and the score's part are
// named after it and play the program of the instrument it was edited from.
TEST(ScoreExportFiles, NamedSoundsInTheMidiFileAndTheScore) {
    WorkDir dir;
    host::ScriptHost h;
    Program p(h);
    Startup(p);
    FileSong s;
    s.measures = {{" 449 451 453 454"}};
    s.instrument = {3};
    ASSERT_TRUE(ReadSongText(p, SongText(s)));
    p.song.InstrumentNames[3] = "MYORGAN";
    p.song.InstrumentOrigins[3] = "ELORGANJ";
    WriteBytes(dir / "SONG.SVT", SongText(s));
    WriteBytes(dir / "SONG.IBK", SongSoundsBytes(p));
    const Outcome r = RunStavit({"-o", "a.mid", "-o", "a.musicxml", "SONG.SVT"}, dir.path.string());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string midi = ReadBytes(dir / "a.mid"), score = ReadBytes(dir / "a.musicxml");
    EXPECT_NE(midi.find("\xff\x03\x07MYORGAN"), std::string::npos);
    EXPECT_NE(midi.find("\xc0\x10"), std::string::npos) << "ELORGANJ's program 17";
    EXPECT_NE(score.find("<part-name>MYORGAN</part-name>"), std::string::npos);
    EXPECT_NE(score.find("<midi-program>17</midi-program>"), std::string::npos);
}

}  // namespace
