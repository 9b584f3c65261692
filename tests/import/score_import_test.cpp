// MusicXML scores written by hand, and one MuseScore wrote, made into songs:
// chords, voices and staves become voices of one note at a time; spelling,
// ties and rests as written; grace notes, tuplets, 32nd notes and later keys
// said in the report; refused files leave the song as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include <zip.h>

#include "cmf/conversion.h"
#include "formats/midi_file.h"
#include "formats/mxl_file.h"
#include "import_fixture.h"

namespace {

using namespace importtest;

const std::string kOwnData = std::string(STAVIT_TESTDATA) + "/musicxml";

// A score of the parts' measures; each part "name|program|measures", the
// first measure with its divisions, key and 4/4.
std::string ScoreText(const std::vector<std::string>& parts, int divisions = 4, int fifths = 0) {
    std::string list, body;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string id = "P" + std::to_string(i + 1);
        const size_t bar = parts[i].find('|'), bar2 = parts[i].find('|', bar + 1);
        const std::string name = parts[i].substr(0, bar), program = parts[i].substr(bar + 1, bar2 - bar - 1);
        list += "<score-part id=\"" + id + "\"><part-name>" + name + "</part-name>";
        if (!program.empty())
            list += "<score-instrument id=\"" + id + "I\"><instrument-name>" + name +
                    "</instrument-name></score-instrument><midi-instrument id=\"" + id +
                    "I\"><midi-channel>" + (program == "drums" ? "10" : "1") + "</midi-channel><midi-program>" +
                    (program == "drums" ? "1" : program) + "</midi-program></midi-instrument>";
        list += "</score-part>";
        std::string measures = parts[i].substr(bar2 + 1);
        const std::string attributes = "<attributes><divisions>" + std::to_string(divisions) + "</divisions><key><fifths>" +
                                       std::to_string(fifths) + "</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time></attributes>";
        measures.insert(measures.find('>') + 1, attributes);
        body += "<part id=\"" + id + "\">" + measures + "</part>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\"><part-list>" + list +
           "</part-list>" + body + "</score-partwise>\n";
}

std::string N(const std::string& step, int octave, int duration, const std::string& more = "", int alter = 0) {
    return "<note><pitch><step>" + step + "</step>" + (alter ? "<alter>" + std::to_string(alter) + "</alter>" : "") +
           "<octave>" + std::to_string(octave) + "</octave></pitch><duration>" + std::to_string(duration) +
           "</duration>" + more + "</note>";
}
std::string Chord(const std::string& step, int octave, int duration) {
    return "<note><chord/><pitch><step>" + step + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration></note>";
}
std::string R(int duration, const std::string& more = "") {
    return "<note><rest/><duration>" + std::to_string(duration) + "</duration>" + more + "</note>";
}
std::string Backup(int d) { return "<backup><duration>" + std::to_string(d) + "</duration></backup>"; }
std::string M(const std::string& notes) { return "<measure number=\"1\">" + notes + "</measure>"; }

// The codes of a voice, measure after measure, without the blank slots.
std::string Codes(const Program& p, int voice) {
    std::string codes;
    for (int m = 1; m <= p.song.MeasureCount; ++m) {
        const std::string& text = p.song.MeasureNotes[voice][m];
        for (size_t at = 0; at + 4 <= text.size(); at += 4)
            if (text.compare(at, 4, "    ") != 0) codes += text.substr(at, 4);
        codes += "|";
    }
    return codes;
}

struct ScoreCase {
    std::string name;
    std::string text;
    std::vector<std::string> voices;  // each voice's codes, measures ended by "|"
    std::vector<std::string> report;  // lines the report holds, after its summary
    int fifths = 0;
};

std::vector<ScoreCase> ScoreCases() {
    const std::string q = "<voice>1</voice><type>quarter</type>";
    return {
        // A chord splits into voices, its highest note first.
        {"Chord", ScoreText({"Piano|1|" + M(N("C", 4, 4) + Chord("E", 4, 4) + Chord("G", 4, 4) + N("D", 4, 4) + N("C", 4, 8))}),
         {" 456R424|", " 453 451R436|", " 449R460 425|"}, {}},
        // (each note goes to the free voice whose last note is nearest: D to E, C to C)
        // Two voices on one staff, the second after a backup.
        {"TwoVoicesOfAStaff",
         ScoreText({"Piano|1|" + M(N("C", 5, 16, "<voice>1</voice>") + Backup(16) + N("E", 4, 4, "<voice>2</voice>") +
                                   N("F", 4, 4, "<voice>2</voice>") + N("G", 4, 8, "<voice>2</voice>"))}),
         {" 501|", " 453 454 432|"}, {}},
        // Two staves of one part: the right hand and the left.
        {"TwoStavesOfAPart",
         ScoreText({"Piano|1|" + M(N("E", 5, 8, "<voice>1</voice><staff>1</staff>") + N("D", 5, 8, "<voice>1</voice><staff>1</staff>") +
                                   Backup(16) + N("C", 3, 16, "<voice>5</voice><staff>2</staff>"))}),
         {" 529 527|", " 301|"}, {}},
        // A grace note is left out and said so.
        {"GraceNote",
         ScoreText({"Flute|74|" + M("<note><grace/><pitch><step>D</step><octave>5</octave></pitch><voice>1</voice><type>eighth</type></note>" +
                                    N("C", 5, 16))}),
         {" 501|"}, {"1 grace note left out"}},
        // A triplet's notes go to the nearest sixteenths: 0, 1/3, 2/3 of a quarter.
        {"Triplet",
         ScoreText({"Flute|74|" + M(N("C", 5, 2, "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>") +
                                    N("D", 5, 2, "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>") +
                                    N("E", 5, 2, "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>") +
                                    N("F", 5, 18))}, 6),
         {" 585 575 589 518|"}, {"4 note starts and ends moved to the nearest sixteenth (at most 0.33)"}},
        // Two 32nds: the first sounds a sixteenth, the second starts where the
        // next note does and is left out.
        {"ThirtySecondNotes", ScoreText({"Flute|74|" + M(N("C", 5, 1) + N("D", 5, 1) + N("E", 5, 14))}, 8),
         {" 585T541 589R436|"},
         {"2 note starts and ends moved to the nearest sixteenth (at most 0.50)",
          "1 note shorter than half a sixteenth left out, where others start"}},
        // A key change later on is left out; the notes keep their spelling: a
        // B flat written in F major stays B flat under D major's signature.
        {"KeyChangeLaterOn",
         ScoreText({"Piano|1|" + M(N("F", 4, 8, "", 1) + N("C", 5, 8, "", 1)) +
                    "<measure number=\"2\"><attributes><key><fifths>-1</fifths></key></attributes>" + N("B", 4, 8, "", -1) +
                    N("E", 4, 8) + "</measure>"},
                   4, 2),
         {" 431 526|b435 429|"}, {"1 later key signature left out"}, 2},
        // D flat stays D flat, a courtesy natural stays, E sharp is F with its sharp.
        {"SpellingAsWritten",
         ScoreText({"Piano|1|" + M(N("D", 4, 4, "<accidental>flat</accidental>", -1) + N("D", 4, 4, "", -1) +
                                   N("A", 4, 4, "<accidental>natural</accidental>") + N("E", 4, 4, "<accidental>sharp</accidental>", 1))}),
         {"b450b450%458#454|"}, {}},
        // Ties as written: a half tied to a quarter stays two notes; rests keep
        // their places.
        {"TiesAndRests",
         ScoreText({"Piano|1|" + M(N("G", 4, 8, "<tie type=\"start\"/>") + N("G", 4, 4, "<tie type=\"stop\"/>") +
                                   R(4, "") ) +
                    "<measure number=\"2\">" + R(8, "") + "<note><rest><display-step>D</display-step><display-octave>5</display-octave></rest><duration>8</duration></note></measure>"}),
         {"T432 456R460|R436R527|"}, {}},
        // A drum part is left out; the instrument of a part without a program
        // comes from its name.
        {"PercussionAndInstrumentNames",
         ScoreText({"Drum Set|drums|" + M(N("C", 4, 16)), "Alto Sax||" + M(N("C", 4, 16))}),
         {" 401|"}, {"Percussion left out: 1 note"}},
    };
}

struct ScoreImport : ImportTest, ::testing::WithParamInterface<ScoreCase> {};

TEST_P(ScoreImport, MakesTheVoicesAsWritten) {
    WriteBytes(dir / "score.musicxml", GetParam().text);
    const ImportResult r = Import(dir / "score.musicxml", ImportKind::MusicXml);
    ASSERT_TRUE(r.Ok()) << r.refusal;
    ASSERT_EQ(p->song.VoicesUsed, int(GetParam().voices.size()));
    for (int v = 1; v <= p->song.VoicesUsed; ++v) EXPECT_EQ(Codes(*p, v), GetParam().voices[size_t(v - 1)]) << "voice " << v;
    EXPECT_EQ(Changes(r), GetParam().report);
    bool sharp[7], flat[7];
    KeyFlagsOfSharps(GetParam().fifths, sharp, flat);
    EXPECT_TRUE(std::equal(sharp, sharp + 7, p->song.KeySharp));
    EXPECT_TRUE(std::equal(flat, flat + 7, p->song.KeyFlat));
    ExpectSongTheModelHolds(*p);
}

INSTANTIATE_TEST_SUITE_P(Scores, ScoreImport, ::testing::ValuesIn(ScoreCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(ImportTest, ScoreInstrumentsFromTheProgramTheNameOrThePiano) {
    WriteBytes(dir / "s.xml", ScoreText({"Whatever|72|" + M(N("C", 5, 16)), "Alto Sax||" + M(N("C", 4, 16)),
                                         "Theremin||" + M(N("C", 3, 16))}));
    const ImportResult r = Import(dir / "s.xml", ImportKind::MusicXml);
    ASSERT_TRUE(r.Ok()) << r.refusal;
    EXPECT_EQ(p->song.VoiceInstrumentName[1], "CLARINET");
    EXPECT_EQ(p->song.VoiceInstrumentName[2], "SAXJ");
    EXPECT_EQ(p->song.VoiceInstrumentName[3], "PIANOJ");
}

TEST_F(ImportTest, CompressedScore) {
    std::string error;
    const std::vector<uint8_t> mxl = MxlFileBytes(ScoreText({"Piano|1|" + M(N("C", 4, 16))}), error);
    ASSERT_FALSE(mxl.empty()) << error;
    WriteBytes(dir / "s.mxl", std::string(mxl.begin(), mxl.end()));
    const ImportResult r = Import(dir / "s.mxl", ImportKind::Mxl);
    ASSERT_TRUE(r.Ok()) << r.refusal;
    EXPECT_EQ(Codes(*p, 1), " 401|");
}

// A zip archive of the given members.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& members) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(memory);
    zip_t* z = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    for (const auto& [name, text] : members)
        zip_file_add(z, name.c_str(), zip_source_buffer(z, text.data(), text.size(), 0), 0);
    zip_close(z);
    zip_stat_t st;
    zip_source_stat(memory, &st);
    std::string bytes(size_t(st.size), '\0');
    zip_source_open(memory);
    zip_source_read(memory, bytes.data(), st.size);
    zip_source_close(memory);
    zip_source_free(memory);
    zip_error_fini(&error);
    return bytes;
}

TEST_F(ImportTest, RefusedScoresLeaveTheSongAsItWas) {
    ASSERT_TRUE(ReadSongText(*p, SongText(FourQuarters())));
    const std::string before = SongFileBytes(*p);
    const std::string score = ScoreText({"Piano|1|" + M(N("C", 4, 16))});
    struct Refusal {
        std::string file, bytes, reason;
    };
    std::string timewise = score;
    timewise.replace(timewise.find("score-partwise"), 14, "score-timewise");
    timewise.replace(timewise.rfind("score-partwise"), 14, "score-timewise");
    const std::vector<Refusal> refusals = {
        {"t.musicxml", timewise, "score-timewise MusicXML is not read (only score-partwise)"},
        {"d.musicxml", score.substr(0, score.size() / 2), "the file is no XML: "},
        {"n.xml", "<?xml version=\"1.0\"?><html/>", "not a MusicXML score (its root is <html>)"},
        {"e.mxl", Zip({{"META-INF/container.xml", "<container><rootfiles/></container>"}, {"score.xml", score}}),
         "the container names no score"},
        {"m.mxl", Zip({{"META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"gone.xml\"/></rootfiles></container>"}}),
         "the archive has no gone.xml"},
        {"c.mxl", Zip({{"score.xml", score}}), "the archive has no META-INF/container.xml"},
        {"z.mxl", score, "not a compressed MusicXML file (no zip archive)"},
    };
    for (const Refusal& f : refusals) {
        WriteBytes(dir / f.file, f.bytes);
        const ImportResult r = Import(dir / f.file, ImportKindOfName(f.file));
        EXPECT_EQ(r.refusal.rfind(f.reason, 0), 0u) << f.file << ": " << r.refusal;
        EXPECT_EQ(SongFileBytes(*p), before) << f.file;
    }
}

// MuseScore 3's score of a MIDI file: its chords and second voice come back
// as voices, with the key, time, tempo and instruments, every note heard as
// in the song the MIDI file came from.
TEST_F(ImportTest, ScoreMuseScoreWroteFromAMidiFile) {
    const ImportResult r = Import(kOwnData + "/from_musescore/chorale.musicxml", ImportKind::MusicXml);
    ASSERT_TRUE(r.Ok()) << r.refusal;
    // The piano's chords and second voice are four voices, the tuba one.
    EXPECT_EQ(r.report.at(0), "25 notes in 5 voices, 4 measures of 3/4, Tempo 120");
    host::ScriptHost h2;
    Program original(h2);
    Startup(original);
    ASSERT_TRUE(ReadSongText(original, ReadBytes(kOwnData + "/from_musescore/chorale.svt")));
    auto heard = [](const Program& song) {
        std::vector<std::tuple<int, int, int>> notes;
        for (int v = 1; v <= song.song.VoicesUsed; ++v)
            for (const Sounding& s : SoundingNotes(song, v)) notes.emplace_back(s.start, s.key, s.length);
        std::sort(notes.begin(), notes.end());
        return notes;
    };
    EXPECT_EQ(heard(*p), heard(original));
    EXPECT_EQ(p->song.SignatureIndex, 2);
    // MuseScore gave the score no key signature, and wrote the flats as flats.
    EXPECT_EQ(std::count(p->song.KeyFlat, p->song.KeyFlat + 7, true), 0);
    std::string codes;
    for (int v = 1; v <= p->song.VoicesUsed; ++v) codes += Codes(*p, v);
    EXPECT_EQ(codes.find('#'), std::string::npos) << codes;
    EXPECT_NE(codes.find("b459"), std::string::npos) << codes;  // B flat, not A sharp
    EXPECT_NE(codes.find("b528"), std::string::npos) << codes;  // E flat, not D sharp
    std::vector<std::string> instruments;
    for (int v = 1; v <= p->song.VoicesUsed; ++v) instruments.push_back(p->song.VoiceInstrumentName[v]);
    std::sort(instruments.begin(), instruments.end());
    EXPECT_EQ(instruments, (std::vector<std::string>{"PIANOJ", "PIANOJ", "PIANOJ", "PIANOJ", "TUBA1"}));
    ExpectSongTheModelHolds(*p);
}

}  // namespace
