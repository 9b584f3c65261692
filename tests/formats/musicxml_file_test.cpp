// MusicXML text and the plain score, both ways: a score written and read
// back; times laid out by chord, backup and forward across parts of other
// divisions; a transposing part at its sounding pitch; keys, times and
// tempos once however many parts give them; .mxl archives.
#include <gtest/gtest.h>

#include "formats/musicxml_file.h"
#include "formats/mxl_file.h"

namespace {

Score TwoPartScore() {
    Score s;
    s.title = "A & B <test>";
    s.software = "STAVIT MUSIC UTILITY";
    s.divisions = 4;
    s.keys = {{0, -3}};
    s.times = {{0, 6, 8}};
    s.tempos = {{0, 102.8571}};
    for (int i = 1; i <= 2; ++i) {
        ScorePart part;
        part.id = "P" + std::to_string(i);
        part.name = i == 1 ? "FLÖTE" : "TUBA1";
        part.midiChannel = i;
        part.midiProgram = i == 1 ? 74 : 59;
        part.volume = 78.7402;
        part.clefSign = i == 1 ? 'G' : 'F';
        part.clefLine = i == 1 ? 2 : 4;
        ScoreMeasure m;
        m.number = "1";
        m.finalBar = true;
        ScoreNote n;
        n.step = 1, n.alter = -1, n.octave = 5 - i, n.duration = 6, n.type = "quarter", n.dots = 1;
        n.accidental = "flat", n.tieStart = true;
        m.notes.push_back(n);
        ScoreNote r;
        r.rest = true, r.step = 6, r.octave = 4, r.duration = 6, r.type = "quarter", r.dots = 1;
        m.notes.push_back(r);
        part.measures.push_back(m);
        s.parts.push_back(part);
    }
    return s;
}

TEST(MusicXmlFile, AScoreReadsBackAsWritten) {
    const Score s = TwoPartScore();
    const ScoreRead r = ReadMusicXml(MusicXmlText(s));
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.score.title, s.title);
    EXPECT_EQ(r.score.software, s.software);
    EXPECT_EQ(r.score.divisions, 4);
    ASSERT_EQ(r.score.keys.size(), 1u);
    EXPECT_EQ(r.score.keys[0].fifths, -3);
    ASSERT_EQ(r.score.times.size(), 1u);
    EXPECT_EQ(r.score.times[0].beats, 6);
    EXPECT_EQ(r.score.times[0].beatType, 8);
    ASSERT_EQ(r.score.tempos.size(), 1u);
    EXPECT_NEAR(r.score.tempos[0].perMinute, 102.8571, 1e-9);
    ASSERT_EQ(r.score.parts.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const ScorePart &a = s.parts[i], &b = r.score.parts[i];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.midiChannel, a.midiChannel);
        EXPECT_EQ(b.midiProgram, a.midiProgram);
        EXPECT_NEAR(b.volume, a.volume, 1e-9);
        EXPECT_EQ(b.clefSign, a.clefSign);
        ASSERT_EQ(b.measures.size(), 1u);
        EXPECT_EQ(b.measures[0].length, 12);
        ASSERT_EQ(b.measures[0].notes.size(), 2u);
        const ScoreNote &n = b.measures[0].notes[0], &rest = b.measures[0].notes[1];
        EXPECT_EQ(n.step, 1);
        EXPECT_EQ(n.alter, -1);
        EXPECT_EQ(n.octave, a.measures[0].notes[0].octave);
        EXPECT_EQ(n.type, "quarter");
        EXPECT_EQ(n.dots, 1);
        EXPECT_EQ(n.accidental, "flat");
        EXPECT_TRUE(n.tieStart);
        EXPECT_FALSE(n.tieStop);
        EXPECT_TRUE(rest.rest);
        EXPECT_EQ(rest.step, 6);
        EXPECT_EQ(rest.start, 6);
    }
}

// Part 1 counts 2 to the quarter, part 2 3: the score counts 6. A chord
// note starts with the one before it; backup and forward move the time; a
// measure lasts as long as the longest part's, so both parts' second
// measures start together.
TEST(MusicXmlFile, TimesFromChordsBackupsAndForwardsAcrossDivisions) {
    const std::string text = R"(<?xml version="1.0"?>
<score-partwise version="4.0"><part-list><score-part id="A"><part-name>A</part-name></score-part>
<score-part id="B"><part-name>B</part-name></score-part></part-list>
<part id="A">
 <measure number="1"><attributes><divisions>2</divisions><key><fifths>1</fifths></key><time><beats>2</beats><beat-type>4</beat-type></time></attributes>
  <note><pitch><step>C</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice></note>
  <note><chord/><pitch><step>E</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice></note>
  <forward><duration>1</duration></forward>
  <note><pitch><step>G</step><octave>4</octave></pitch><duration>1</duration><voice>1</voice></note>
  <backup><duration>4</duration></backup>
  <note><pitch><step>C</step><octave>3</octave></pitch><duration>4</duration><voice>2</voice></note>
 </measure>
 <measure number="2"><note><pitch><step>D</step><octave>4</octave></pitch><duration>2</duration></note></measure>
</part>
<part id="B">
 <measure number="1"><attributes><divisions>3</divisions><key><fifths>1</fifths></key>
   <transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes>
  <direction><direction-type><metronome><beat-unit>quarter</beat-unit><beat-unit-dot/><per-minute>80</per-minute></metronome></direction-type></direction>
  <note><pitch><step>E</step><octave>4</octave></pitch><duration>3</duration></note>
 </measure>
 <measure number="2"><note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>3</duration></note></measure>
</part></score-partwise>)";
    const ScoreRead r = ReadMusicXml(text);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.score.divisions, 6);
    const auto& a = r.score.parts[0].measures;
    ASSERT_EQ(a[0].notes.size(), 4u);
    EXPECT_EQ(a[0].notes[0].start, 0);
    EXPECT_EQ(a[0].notes[1].start, 0);  // the chord
    EXPECT_EQ(a[0].notes[2].start, 9);  // after a quarter and an eighth forward
    EXPECT_EQ(a[0].notes[3].start, 0);  // backed up to the start
    EXPECT_EQ(a[0].notes[3].voice, 2);
    EXPECT_EQ(a[0].length, 12);
    EXPECT_EQ(a[1].notes[0].start, 12);
    // B flat clarinet: written E4 and F#4 sound D4 and E4.
    const auto& b = r.score.parts[1].measures;
    EXPECT_EQ(b[0].length, 6);
    EXPECT_EQ(b[1].notes[0].start, 12);
    EXPECT_EQ(b[0].notes[0].step, 1);
    EXPECT_EQ(b[0].notes[0].alter, 0);
    EXPECT_EQ(b[1].notes[0].step, 2);
    EXPECT_EQ(b[1].notes[0].alter, 0);
    EXPECT_EQ(b[1].notes[0].octave, 4);
    // The key once: the first part's; another part's at the same time (the
    // clarinet's sounds as F major) is no change of key. A dotted quarter at
    // 80 is 120 quarters a minute.
    ASSERT_EQ(r.score.keys.size(), 1u);
    EXPECT_EQ(r.score.keys[0].fifths, 1);
    ASSERT_EQ(r.score.tempos.size(), 1u);
    EXPECT_DOUBLE_EQ(r.score.tempos[0].perMinute, 120);
}

TEST(MusicXmlFile, RefusedTexts) {
    EXPECT_EQ(ReadMusicXml("<score-timewise/>").reason, "score-timewise MusicXML is not read (only score-partwise)");
    EXPECT_EQ(ReadMusicXml("<score-partwise><part-list/></score-partwise>").reason, "the score has no parts");
    EXPECT_EQ(ReadMusicXml("<score-partwise><part").reason.rfind("the file is no XML: ", 0), 0u);
    EXPECT_EQ(ReadMusicXml("<opus/>").reason, "not a MusicXML score (its root is <opus>)");
    EXPECT_EQ(ReadMusicXml("<score-partwise><part id=\"P\"><measure><note><rest/><duration>-4</duration></note>"
                           "</measure></part></score-partwise>")
                  .reason,
              "part 'P' measure : a length out of range");
}

TEST(MxlFile, AnArchiveOfTheScoreReadsBack) {
    std::string error;
    const std::string text = MusicXmlText(TwoPartScore());
    const std::vector<uint8_t> bytes = MxlFileBytes(text, error);
    ASSERT_FALSE(bytes.empty()) << error;
    const MxlRead r = ReadMxlFile(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.scoreText, text);
    EXPECT_EQ(ReadMxlFile("PK\x03\x04 not really").reason, "not a compressed MusicXML file (no zip archive)");
}

}  // namespace
