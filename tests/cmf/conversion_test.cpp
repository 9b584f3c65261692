/*
 * Builds small songs in memory, converts them and compares the CMF image with bytes, notes or
 * statuses worked out by hand. Tests fill measures through the fixture's SetMeasure, then call
 * BuildCmfImage for the image alone or ConvertSong for the whole command with its boxes, cursor
 * and sound card calls. The music block starts at 40 + 16 * (voices + 1), so ReadMusic is given 72
 * for one voice, 88 for two and 200 for nine. ChannelNotes then turns the decoded events back into
 * notes where the single bytes do not matter. The parameterised suites keep input and expected
 * result together in one case struct.
 */
#include "cmf/conversion.h"

#include <gtest/gtest.h>

#include "cmf_fixture.h"
#include "screen/screen_primitives.h"

using namespace cmftest;

namespace {

// A slot is a flag character, an octave digit and a two-digit number that gives length and
// semitone together. Numbers 49 to 60 are the quarters from C to B, so 49, 51, 53 and 54 mean
// semitones 0, 2, 4 and 5, which in octave 4 are the keys 60, 62, 64 and 65. Four quarters are 16
// sixteenths and exactly fill a 4/4 measure.
const std::vector<std::string> kFourQuarters = {" 449", " 451", " 453", " 454"};  // C4 D4 E4 F4

struct Conversion : SongFixture {};

// Copies the half-open range from..to, so the length is to - from. Both ends must lie inside the
// image, because the iterators are not checked.
std::vector<uint8_t> Bytes(const std::vector<uint8_t>& image, size_t from, size_t to) {
    return std::vector<uint8_t>(image.begin() + from, image.begin() + to);
}

TEST_F(Conversion, OneVoiceExampleByteForByte) {
    SetMeasure(1, 1, kFourQuarters);
    p.song.VoiceVelocity[1] = 0x64;
    PrintAt(p, "editor", 12, 30, 112);
    // Taken after the text is printed, so the comparison below shows that the conversion box puts
    // back what it covered.
    auto screen = p.Video;
    p.CursorRow = 12;

    ConvertSong(p);

    // The music begins at 72 with 7 bytes of set-up, the four notes take 8 bytes each and the end
    // mark takes 3: 72 + 7 + 32 + 3 = 114. Every event has its delta in front. A note ends by a
    // note-on of velocity 0, and 0x30 is the 48 ticks of a quarter.
    const std::vector<uint8_t> expected = {
        'C', 'T', 'M', 'F', 0x01, 0x01, 40, 0, 72, 0, 48, 0, 96, 0, 0, 0, 0, 0, 0, 0,
        1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // channels in use
        1, 0, 120, 0,                                    // instruments, tempo
        0x01, 0x31, 0x4E, 0x00, 0xF2, 0xF2, 0x64, 0x74, 0x00, 0x00, 0x08, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x00, 0xB0, 0x67, 0x00, 0x00, 0xC0, 0x00,
        0x00, 0x90, 0x3C, 0x64, 0x30, 0x90, 0x3C, 0x00,
        0x00, 0x90, 0x3E, 0x64, 0x30, 0x90, 0x3E, 0x00,
        0x00, 0x90, 0x40, 0x64, 0x30, 0x90, 0x40, 0x00,
        0x00, 0x90, 0x41, 0x64, 0x30, 0x90, 0x41, 0x00,
        0x00, 0xFF, 0x2F};
    ASSERT_EQ(expected.size(), 114u);
    EXPECT_EQ(p.CmfLength, 114);
    EXPECT_EQ(Bytes(p.CmfImage, 0, 114), expected);
    // The buffer keeps its full size whatever the song's length. Only CmfLength tells where the
    // image ends, and the remainder has to be zero.
    EXPECT_EQ(Bytes(p.CmfImage, 114, kCmfImageSize), std::vector<uint8_t>(kCmfImageSize - 114, 0));
    EXPECT_EQ(p.Video, screen);
    EXPECT_EQ(p.CursorRow, 7);
    EXPECT_EQ(p.CursorColumn, 7);
    // The screen is already restored at this point, so Showed has to find text that was visible at
    // some time during the call.
    EXPECT_TRUE(h.Showed("Converting UNTITLED.SVT", 12, 28, 31));
    EXPECT_TRUE(h.Showed("UNTITLED.CMF", 14, 35, 31));
}

// The title is upper-cased in place and its extension is replaced for display: a title ending in
// .cmf is still announced as .SVT on the first line. The cut leaves column 60 to the frame.
// "Converting MY_FAVOURITE_SONG_OF~" is 32 characters from column 28 and so ends in column 59, and
// the CMF name is 25 characters from column 35 with the same end.
TEST_F(Conversion, TitleIsUpperCasedAndShownAsSongAndCmfName) {
    struct {
        const char* title;
        const char* upper;
        const char* converting;
        const char* cmf;
    } cases[] = {{"song.svt", "SONG.SVT", "Converting SONG.SVT", "SONG.CMF"},
                 {"Tune.cmf", "TUNE.CMF", "Converting TUNE.SVT", "TUNE.CMF"},
                 {"ab", "AB", "Converting AB.SVT", "AB.CMF"},
                 // A long name is cut with "~" before the box's right frame.
                 {"my_favourite_song_of_all_time.svt", "MY_FAVOURITE_SONG_OF_ALL_TIME.SVT",
                  "Converting MY_FAVOURITE_SONG_OF~\xba", "MY_FAVOURITE_SONG_OF_ALL~\xba"}};
    SetMeasure(1, 1, kFourQuarters);
    for (const auto& c : cases) {
        p.SongTitle = c.title;
        ConvertSong(p);
        EXPECT_EQ(p.SongTitle, c.upper);
        EXPECT_TRUE(h.Showed(c.converting, 12, 28, 31)) << c.title;
        EXPECT_TRUE(h.Showed("To", 13, 39, 31)) << c.title;
        EXPECT_TRUE(h.Showed(c.cmf, 14, 35, 31)) << c.title;
        // The title is not part of the image, so the length stays the same for every name.
        EXPECT_EQ(p.CmfLength, 114);
    }
}

// Each voice gets its own 16-byte record in voice order, copied from the cache slot the voice
// points to. Voice 2 with slot 5 therefore fills bytes 56 to 71, and its program change names
// record 1, not slot 5.
TEST_F(Conversion, HeaderAndInstrumentBlockFollowTheVoices) {
    for (int v = 1; v <= 3; ++v) SetMeasure(v, 1, {" 401"});
    p.song.VoiceInstrument[2] = 5;  // CLARINET
    p.song.VoiceInstrument[3] = 16;
    p.song.InstrumentCache[16][15] = 0xAB;  // a reserved byte is copied as it stands
    p.song.Tempo = 150;
    CmfBuildResult r = BuildCmfImage(p.song, p.CmfImage);
    ASSERT_EQ(r.status, CmfBuildStatus::Ok);
    const auto& im = p.CmfImage;
    EXPECT_EQ(Word(im, 8), 56 + 48);
    EXPECT_EQ(Word(im, 36), 3);
    EXPECT_EQ(Word(im, 38), 150);
    EXPECT_EQ(Bytes(im, 20, 36), std::vector<uint8_t>({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (int v = 1; v <= 3; ++v) {
        int slot = p.song.VoiceInstrument[v];
        EXPECT_EQ(Bytes(im, 40 + 16 * (v - 1), 56 + 16 * (v - 1)),
                  std::vector<uint8_t>(p.song.InstrumentCache[slot], p.song.InstrumentCache[slot] + 16))
            << "voice " << v;
    }
    // A zero record follows the three instruments and moves the music to 104. The count at offset
    // 36 does not include it.
    EXPECT_EQ(Bytes(im, 88, 104), std::vector<uint8_t>(16, 0));
    // Events 0 and 1 are the controller and the program change of channel 0, so the changes for
    // channels 1 and 2 are found at 2 and 3.
    auto events = ReadMusic(im, 104);
    EXPECT_EQ(events[2].bytes, std::vector<int>({0xC1, 1}));
    EXPECT_EQ(events[3].bytes, std::vector<int>({0xC2, 2}));
}

// At tick 96 both voices change notes. Both note-offs come first, in voice order, then both
// note-ons, and only the first of the four events carries the delta of 0x30; the others have 0. At
// tick 48 voice 1 changes alone while voice 2 holds its half note.
TEST_F(Conversion, TwoVoicesMergeNoteOffsBeforeNoteOns) {
    SetMeasure(1, 1, kFourQuarters);
    SetMeasure(2, 1, {" 425", " 427"});  // C4 D4 halves
    p.song.VoiceVelocity[1] = 100;
    p.song.VoiceVelocity[2] = 80;
    CmfBuildResult r = BuildCmfImage(p.song, p.CmfImage);
    ASSERT_EQ(r.status, CmfBuildStatus::Ok);
    const std::vector<uint8_t> music = {
        0x00, 0xB0, 0x67, 0x00, 0x00, 0xC0, 0x00, 0x00, 0xC1, 0x01,
        0x00, 0x90, 0x3C, 100, 0x00, 0x91, 0x3C, 80,
        0x30, 0x90, 0x3C, 0x00, 0x00, 0x90, 0x3E, 100,
        0x30, 0x90, 0x3E, 0x00, 0x00, 0x91, 0x3C, 0x00, 0x00, 0x90, 0x40, 100, 0x00, 0x91, 0x3E, 80,
        0x30, 0x90, 0x40, 0x00, 0x00, 0x90, 0x41, 100,
        0x30, 0x90, 0x41, 0x00, 0x00, 0x91, 0x3E, 0x00,
        0x00, 0xFF, 0x2F};
    EXPECT_EQ(r.length, int32_t(88 + music.size()));
    EXPECT_EQ(Bytes(p.CmfImage, 88, 88 + music.size()), music);
}

struct TieCase {
    const char* name;
    std::vector<std::vector<std::string>> measures;  // voice 1, measure by measure
    // A Note is key, length in ticks and velocity. {60, 144, 100} is a C4 held for three quarters
    // of 48 ticks at velocity 100.
    std::vector<Note> notes;
};

class Ties : public SongFixture, public ::testing::WithParamInterface<TieCase> {};

// A tie flag joins a code to the next one only when both have the same key, and a joined note
// holds at most three codes. Four tied quarters thus give one note of 144 ticks and a new one of
// 48. The flag on the very last code has nothing to join and changes nothing.
TEST_P(Ties, JoinAtMostThreeCodesOfOneKey) {
    const TieCase& c = GetParam();
    for (size_t m = 0; m < c.measures.size(); ++m) SetMeasure(1, int(m + 1), c.measures[m]);
    CmfBuildResult r = BuildCmfImage(p.song, p.CmfImage);
    ASSERT_EQ(r.status, CmfBuildStatus::Ok);
    EXPECT_EQ(ChannelNotes(ReadMusic(p.CmfImage, 72), 0), c.notes);
}

// Ties are followed across bar lines: in AcrossTheBarLine the half that ends measure 1 and the
// half that opens measure 2 become one note of 192 ticks. A rest appears in the list as a note of
// velocity 0, with the key of its row.
INSTANTIATE_TEST_SUITE_P(
    Conversion, Ties,
    ::testing::Values(
        TieCase{"TwoQuarters", {{"T449", " 449", " 425"}}, {{60, 96, 100}, {60, 96, 100}}},
        TieCase{"ThreeQuarters", {{"T449", "T449", " 449", " 451"}}, {{60, 144, 100}, {62, 48, 100}}},
        TieCase{"FourQuartersStartANewNote", {{"T449", "T449", "T449", " 449"}},
                {{60, 144, 100}, {60, 48, 100}}},
        TieCase{"DifferentKeyIsNotJoined", {{"T449", " 451", " 425"}},
                {{60, 48, 100}, {62, 48, 100}, {60, 96, 100}}},
        TieCase{"TieOnTheLastNoteIsIgnored", {{" 449", " 449", " 449", "T449"}},
                {{60, 48, 100}, {60, 48, 100}, {60, 48, 100}, {60, 48, 100}}},
        TieCase{"AcrossTheBarLine", {{" 425", "T425"}, {" 425", " 425"}},
                {{60, 96, 100}, {60, 192, 100}, {60, 96, 100}}},
        TieCase{"SharpTied", {{"Z450", " 450", " 425"}}, {{61, 96, 100}, {60, 96, 100}}},
        TieCase{"RestBreaksNothing", {{"R456", " 449", "T425"}}, {{7, 48, 0}, {60, 48, 100}, {60, 96, 100}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Conversion, RestWritesItsRowKeyAtVelocityZero) {
    SetMeasure(1, 1, {"R456", " 449", " 449", " 449"});  // quarter rest on the G4 row
    ASSERT_EQ(BuildCmfImage(p.song, p.CmfImage).status, CmfBuildStatus::Ok);
    // The 7 bytes of set-up end at 79, where the first note starts. The rest is written like any
    // note, with an on and an off, so that its 48 ticks pass in the stream. Its key is 7, the
    // semitone of G without an octave.
    EXPECT_EQ(Bytes(p.CmfImage, 79, 87), std::vector<uint8_t>({0x00, 0x90, 0x07, 0x00, 0x30, 0x90, 0x07, 0x00}));
}

// Three tied whole notes are 48 sixteenths, and at scale 230 each is 23 ticks long, together 1104.
// That exceeds the 127 a single delta byte can hold: 1104 = 8 * 128 + 80, so the bytes are 0x80 +
// 8 = 0x88 and then 0x50.
TEST_F(Conversion, SlowestTempoWritesTwoByteDelta) {
    SetMeasure(1, 1, {"T401"});
    SetMeasure(1, 2, {"T401"});
    SetMeasure(1, 3, {" 401"});
    p.song.Tempo = 10;
    p.song.DurationScale = 230;
    CmfBuildResult r = BuildCmfImage(p.song, p.CmfImage);
    ASSERT_EQ(r.status, CmfBuildStatus::Ok);
    EXPECT_EQ(Word(p.CmfImage, 38), 10);
    EXPECT_EQ(Bytes(p.CmfImage, 79, 88),
              std::vector<uint8_t>({0x00, 0x90, 0x3C, 100, 0x88, 0x50, 0x90, 0x3C, 0x00}));
    EXPECT_EQ(ChannelNotes(ReadMusic(p.CmfImage, 72), 0), std::vector<Note>({{60, 1104, 100}}));
}

// The scale is ten times the ticks of a sixteenth, so the result is sixteenths * scale / 10.
// Halves go to the even neighbour: 1 x 25 is 2.5 and gives 2, 3 x 25 is 7.5 and gives 8, and 1 x
// 35 is 3.5 and gives 4.
TEST(NoteTicksTest, RoundsHalvesToEven) {
    struct {
        int sixteenths, scale, ticks;
    } cases[] = {{1, 120, 12}, {4, 120, 48}, {1, 230, 23}, {48, 230, 1104}, {4, 90, 36},
                 {1, 10, 1},   {1, 25, 2},   {3, 25, 8},   {1, 35, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(NoteTicks(c.sixteenths, c.scale), c.ticks) << c.sixteenths << " x " << c.scale;
}

struct SequenceCase {
    const char* name;
    // Pairs of first and last measure, both included. With no entries the measures play once in
    // their natural order.
    std::vector<std::pair<int, int>> entries;
    std::vector<int> measures;  // playing order
};

class Sequences : public SongFixture, public ::testing::WithParamInterface<SequenceCase> {};

// One sequence drives both voices. Every measure has its own pitch, so a wrong order or a voice
// that has slipped against the other shows up as a wrong key.
TEST_P(Sequences, DecideThePlayingOrderOfEveryVoice) {
    const SequenceCase& c = GetParam();
    // Measure m holds a whole note of key 60 + m in voice 1 and 72 + m in voice 2.
    for (int m = 1; m <= 3; ++m) {
        // Numbers 01 to 12 are whole notes, so measure 1 becomes " 402", key 61. The padding keeps
        // the number at two digits, without which the slot would not be four characters wide.
        SetMeasure(1, m, {" 4" + std::string(m < 9 ? "0" : "") + std::to_string(m + 1)});
        SetMeasure(2, m, {" 5" + std::string(m < 9 ? "0" : "") + std::to_string(m + 1)});
    }
    p.song.SequenceCount = int(c.entries.size());
    // The case list counts from 0 while the song's sequence rows count from 1.
    for (size_t s = 0; s < c.entries.size(); ++s) {
        p.song.SequenceFrom[s + 1] = c.entries[s].first;
        p.song.SequenceTo[s + 1] = c.entries[s].second;
    }
    ASSERT_EQ(BuildCmfImage(p.song, p.CmfImage).status, CmfBuildStatus::Ok);
    auto events = ReadMusic(p.CmfImage, 88);
    std::vector<Note> one, two;
    for (int m : c.measures) {
        one.push_back({60 + m, 192, 100});
        two.push_back({72 + m, 192, 100});
    }
    EXPECT_EQ(ChannelNotes(events, 0), one);
    EXPECT_EQ(ChannelNotes(events, 1), two);
}

// In FromAboveToPlaysNothing the row 2 to 1 contributes no measure and is not played backwards;
// the row after it still plays.
INSTANTIATE_TEST_SUITE_P(
    Conversion, Sequences,
    ::testing::Values(SequenceCase{"None", {}, {1, 2, 3}},
                      SequenceCase{"RepeatOneTwo", {{1, 2}, {1, 2}}, {1, 2, 1, 2}},
                      SequenceCase{"Coda", {{3, 3}, {1, 1}}, {3, 1}},
                      SequenceCase{"FromAboveToPlaysNothing", {{2, 1}, {3, 3}}, {3}}),
    [](const auto& info) { return std::string(info.param.name); });

// The flag character is dropped and what it means for playing moves into the octave position.
// Plain and accidental flags leave the digit alone, T, Z, Y and X turn it into a letter (1 is A, 4
// is D, 7 is G) to mark a tie, and R sets it to 0 for a rest. Blank slots vanish.
TEST(StripMeasureTest, EveryCodeBecomesThreeCharacters) {
    struct {
        const char* slot;
        const char* code;
    } cases[] = {{" 449", "449"}, {"#450", "450"}, {"b383", "383"}, {"%449", "449"},
                 {"T449", "D49"}, {"Z750", "G50"}, {"Y283", "B83"}, {"X149", "A49"},
                 {"R408", "008"}, {"R756", "056"}, {"    ", ""}};
    std::string measure, expected;
    for (const auto& c : cases) {
        EXPECT_EQ(StripMeasure(c.slot), c.code) << c.slot;
        measure += c.slot;
        expected += c.code;
    }
    // Pads the text to a whole measure. The blank tail must add nothing to the result.
    measure.resize(kMeasureTextLength, ' ');
    EXPECT_EQ(StripMeasure(measure), expected);
    EXPECT_EQ(StripMeasure(""), "");
}

// The key is 12 * (octave + 1) + (number - 1) % 12. For 467 that is 60 + 66 % 12 = 66, and the
// number's block of twelve, 61 to 72, gives length 3. Octave 0 makes a rest that keeps only its
// semitone, as 056 gives 7. The numbers 00 and 97 lie outside the blocks and come back as a rest
// of length 0.
TEST(ParseNoteCodeTest, FlagsKeyAndLength) {
    struct {
        const char* code;
        bool rest, tie;
        int key, length;
    } cases[] = {{"449", false, false, 60, 4},  {"D49", false, true, 60, 4},  {"056", true, false, 7, 4},
                 {"001", true, false, 0, 16},   {"796", false, false, 107, 1}, {"101", false, false, 24, 16},
                 {"G96", false, true, 107, 1},  {"467", false, false, 66, 3}, {"400", true, false, 0, 0},
                 {"497", true, false, 0, 0}};
    for (const auto& c : cases) {
        ParsedNote n = ParseNoteCode(c.code);
        EXPECT_EQ(n.rest, c.rest) << c.code;
        EXPECT_EQ(n.tie, c.tie) << c.code;
        EXPECT_EQ(n.key, c.key) << c.code;
        EXPECT_EQ(n.length, c.length) << c.code;
    }
}

struct Incomplete {
    const char* name;
    // Voice 1 is shortened to a single quarter and voice 2 is emptied, so both a partly filled and
    // an empty measure are covered.
    int shortVoice1Measure;  // 0: none
    int shortVoice2Measure;
    int voice, measure;
};

class Completeness : public SongFixture, public ::testing::WithParamInterface<Incomplete> {};

// The check goes through all measures of voice 1 before it looks at voice 2. With voice 1 short in
// measure 3 and voice 2 in measure 1, the report is therefore voice 1, measure 3.
TEST_P(Completeness, FirstShortMeasureVoiceByVoice) {
    const Incomplete& c = GetParam();
    for (int v = 1; v <= 2; ++v)
        for (int m = 1; m <= 3; ++m) SetMeasure(v, m, kFourQuarters);
    if (c.shortVoice1Measure) SetMeasure(1, c.shortVoice1Measure, {" 449"});
    // The text and the fill count describe the same measure and have to be reset together when
    // SetMeasure is not used.
    if (c.shortVoice2Measure) p.song.MeasureNotes[2][c.shortVoice2Measure].clear(), p.song.MeasureFill[2][c.shortVoice2Measure] = 0;
    // A leftover byte, which must be gone afterwards: the image is cleared even when the song is
    // refused.
    p.CmfImage[0] = 'X';
    CmfBuildResult r = BuildCmfImage(p.song, p.CmfImage);
    EXPECT_EQ(r.status, CmfBuildStatus::IncompleteMeasure);
    EXPECT_EQ(r.voice, c.voice);
    EXPECT_EQ(r.measure, c.measure);
    EXPECT_EQ(p.CmfImage, std::vector<uint8_t>(kCmfImageSize, 0));
}

INSTANTIATE_TEST_SUITE_P(Conversion, Completeness,
                         ::testing::Values(Incomplete{"VoiceTwoMeasureThree", 0, 3, 2, 3},
                                           Incomplete{"VoiceOneBeforeVoiceTwo", 3, 1, 1, 3},
                                           Incomplete{"VoiceOneMeasureOne", 1, 0, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Conversion, IncompleteMeasureShowsTheRedBoxUntilAKey) {
    for (int v = 1; v <= 2; ++v)
        for (int m = 1; m <= 3; ++m) SetMeasure(v, m, kFourQuarters);
    p.song.MeasureNotes[2][3].clear();
    p.song.MeasureFill[2][3] = 0;
    // An arbitrary earlier length. A refused conversion clears the image but leaves this value as
    // it was.
    p.CmfLength = 500;
    h.Idle(3);
    // The box closes on any key. An empty script at the end shows that the idle steps and this key
    // were all consumed by the call.
    h.Key("x");
    ConvertSong(p);
    EXPECT_TRUE(h.ScriptEmpty());
    EXPECT_TRUE(h.Showed("Checksum Error in Voice #  2", 12, 28, 78));
    EXPECT_TRUE(h.Showed("At Measure #  3", 14, 28, 78));
    EXPECT_TRUE(h.Showed("Press Any Key to Continue", 16, 27, 79));
    EXPECT_EQ(p.CmfImage, std::vector<uint8_t>(kCmfImageSize, 0));
    EXPECT_EQ(p.CmfLength, 500);
    // The box is gone, and the cursor is on the short measure of its voice:
    // measure 3 of voice 2, which is empty, at its first slot.
    EXPECT_NE(ScreenText(p, 12, 28, 8), "Checksum");
    EXPECT_EQ(p.CurrentVoice, 2);
    EXPECT_EQ(p.CurrentPage, 1);
    EXPECT_EQ(p.CurrentMeasure, 3);
    EXPECT_EQ(p.CursorColumn, 56);
    EXPECT_EQ(p.Cursor.column, 56);
    EXPECT_EQ(ScreenText(p, 2, 14, 8), "Voice# 2");
    EXPECT_EQ(ScreenText(p, 24, 57, 2), " 2");
}

// The measure holds 16 sixteenths against a required 8. Only measures that are too short are
// refused.
TEST_F(Conversion, OverFullMeasuresPass) {
    SetMeasure(1, 1, kFourQuarters);
    p.song.MeasureLength = 8;  // the time signature was changed to 2/4 afterwards
    EXPECT_EQ(BuildCmfImage(p.song, p.CmfImage).status, CmfBuildStatus::Ok);
}

// With no measures ConvertSong returns before it clears the image or moves the cursor, unlike a
// refusal, which clears the image first.
TEST_F(Conversion, NoMeasuresDoesNothing) {
    p.CmfImage[0] = 'C';
    p.CursorRow = 12;
    ConvertSong(p);
    EXPECT_EQ(p.CmfImage[0], 'C');
    EXPECT_EQ(p.CursorRow, 12);
    EXPECT_EQ(p.CmfLength, 0);
}

TEST_F(Conversion, VoiceOfUnequalLengthEndsWithoutDoubleDelta) {
    // Voice 1's measure is over-full: voice 2 stops first, and every event
    // must still have exactly one delta in front of it.
    SetMeasure(1, 1, {" 425", " 425", " 449"});
    SetMeasure(2, 1, {" 425", " 425"});
    ASSERT_EQ(BuildCmfImage(p.song, p.CmfImage).status, CmfBuildStatus::Ok);
    auto events = ReadMusic(p.CmfImage, 88);
    EXPECT_EQ(ChannelNotes(events, 0), std::vector<Note>({{60, 96, 100}, {60, 96, 100}, {60, 48, 100}}));
    EXPECT_EQ(ChannelNotes(events, 1), std::vector<Note>({{60, 96, 100}, {60, 96, 100}}));
    EXPECT_EQ(events.back().bytes, std::vector<int>({0xFF, 0x2F}));
}

// The image must be built before the saved velocities return to the song. It therefore plays voice
// 1 at 0, while the song itself has 90 again afterwards.
TEST_F(Conversion, PlayVoicePutsTheVelocitiesBack) {
    SetMeasure(1, 1, kFourQuarters);
    SetMeasure(2, 1, kFourQuarters);
    p.PlayVoiceActive = true;
    p.SavedVelocities[1] = 90;
    p.SavedVelocities[2] = 70;
    p.song.VoiceVelocity[1] = 0;  // Play Voice silenced voice 1
    p.song.VoiceVelocity[2] = 70;
    ConvertSong(p);
    EXPECT_EQ(p.song.VoiceVelocity[1], 90);
    EXPECT_EQ(p.song.VoiceVelocity[2], 70);
    auto events = ReadMusic(p.CmfImage, 88);
    EXPECT_EQ(ChannelNotes(events, 0)[0].velocity, 0);
    EXPECT_EQ(ChannelNotes(events, 1)[0].velocity, 70);
    // The image plays from its music block.
    ASSERT_FALSE(h.card.calls.empty());
    EXPECT_EQ(h.card.calls.back(), "PlayMusic 88");
}

// One quarter does not fill the measure, so the build is refused and the key closes the error box.
// The saved velocities have to come back on this path too, or voice 1 would stay silent in the
// song.
TEST_F(Conversion, RefusedPlayVoicePlaysNothing) {
    SetMeasure(1, 1, {" 449"});
    p.PlayVoiceActive = true;
    p.SavedVelocities[1] = 90;
    p.song.VoiceVelocity[1] = 0;
    h.Key("x");
    ConvertSong(p);
    EXPECT_EQ(p.song.VoiceVelocity[1], 90);
    EXPECT_EQ(std::count(h.card.calls.begin(), h.card.calls.end(), "PlayMusic 88"), 0);
}

// The card has to let go of the old music before the buffer it plays from changes, so StopMusic
// must be the very first call.
TEST_F(Conversion, PlayingMusicIsStoppedBeforeTheImageIsRewritten) {
    SetMeasure(1, 1, kFourQuarters);
    h.card.status = 1;
    ConvertSong(p);
    ASSERT_FALSE(h.card.calls.empty());
    EXPECT_EQ(h.card.calls.front(), "StopMusic");
}

// Every voice and measure full of sixteenth notes of rising pitch.
void FillWithSixteenths(SongFixture& f, int signature) {
    SetSignature(f.p.song, signature);
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= kMeasures; ++m) {
            std::vector<std::string> codes;
            // Octaves 3 to 5 depend on the voice, and numbers 85 to 96 are the sixteenths from C
            // to B. No code carries a tie flag, so each sixteenth remains a note of its own and
            // the image is as large as it can get.
            for (int i = 0; i < f.p.song.MeasureLength; ++i) codes.push_back(" " + std::to_string(3 + v % 3) + std::to_string(85 + i % 12));
            f.SetMeasure(v, m, codes);
        }
}

// A measure of 12 sixteenths makes 720 steps for each voice. Each step has 18 events of 4 bytes,
// which is the 72 in the sum. The first step has no note-offs, but the final note-offs make up for
// them. The other terms are the 200 bytes before the music, one controller, nine program changes
// and the end mark.
TEST_F(Conversion, MaximalSongInThreeFourFits) {
    FillWithSixteenths(*this, 2);
    CmfBuildResult r = BuildCmfImage(p.song, p.CmfImage);
    ASSERT_EQ(r.status, CmfBuildStatus::Ok);
    // 720 steps of 9 note-offs and 9 note-ons with their deltas.
    EXPECT_EQ(r.length, 56 + 16 * 9 + 4 + 9 * 3 + 1 + 720 * 72 + 2);
    auto events = ReadMusic(p.CmfImage, 200);
    for (int v = 1; v <= kVoices; ++v) EXPECT_EQ(ChannelNotes(events, v - 1).size(), 720u);
    EXPECT_EQ(events.back().bytes, std::vector<int>({0xFF, 0x2F}));
}

// With 16 sixteenths in a measure the steps rise to 960, and 960 * 72 = 69120 bytes of notes alone
// are over the limit.
TEST_F(Conversion, MaximalSongInFourFourDoesNotFitAndIsRefused) {
    FillWithSixteenths(*this, 1);
    CmfBuildResult r = BuildCmfImage(p.song, p.CmfImage);
    EXPECT_EQ(r.status, CmfBuildStatus::TooLarge);
    EXPECT_EQ(p.CmfImage, std::vector<uint8_t>(kCmfImageSize, 0));
}

TEST_F(Conversion, LongSequenceIsRefusedWithAMessage) {
    // Alone the song fits; played twelve times over it does not.
    for (int v = 1; v <= 8; ++v)
        for (int m = 1; m <= kMeasures; ++m) SetMeasure(v, m, kFourQuarters);
    ASSERT_EQ(BuildCmfImage(p.song, p.CmfImage).status, CmfBuildStatus::Ok);
    p.song.SequenceCount = 12;
    // The sequence repeats the whole song twelve times. One pass has 240 steps of 16 events with 4
    // bytes each, 15360 bytes, so twelve need 184320.
    for (int s = 1; s <= 12; ++s) p.song.SequenceFrom[s] = 1, p.song.SequenceTo[s] = kMeasures;
    p.CmfLength = 114;
    auto screen = p.Video;
    ConvertSong(p);
    EXPECT_TRUE(h.Showed("Song too Long to Convert", 13, 28, 15));
    // The message is not closed by a key but stays until the host's clock has moved on, after
    // which the screen is put back.
    EXPECT_GE(h.clock, 3.0);
    EXPECT_EQ(p.Video, screen);
    EXPECT_EQ(p.CmfImage, std::vector<uint8_t>(kCmfImageSize, 0));
    EXPECT_EQ(p.CmfLength, 114);
}

TEST_F(Conversion, ExactFitUsesTheWholeBuffer) {
    // A shorter buffer shows where the limit falls: the image that ends on the
    // last byte fits, one byte less does not.
    SetMeasure(1, 1, kFourQuarters);
    // The limit is the size of the vector passed in, not a fixed constant.
    std::vector<uint8_t> exact(114), shorter(113);
    EXPECT_EQ(BuildCmfImage(p.song, exact).status, CmfBuildStatus::Ok);
    EXPECT_EQ(exact[113], 0x2F);
    EXPECT_EQ(BuildCmfImage(p.song, shorter).status, CmfBuildStatus::TooLarge);
    EXPECT_EQ(shorter, std::vector<uint8_t>(113, 0));
}

}  // namespace

// Where each measure of the playing order starts, worked out from the
// lengths: every note is rounded on its own, so at a duration scale of 115
// (11.5 ticks a sixteenth) sixteenths give 12 ticks each and quarters 46.
struct StartsCase {
    const char* name;
    int durationScale;
    std::vector<std::vector<std::string>> measures;  // voice 1
    std::vector<std::pair<int, int>> sequence;
    // Counted from 0. The ticks in starts are measured from this place, so the first entry is
    // always at 0.
    int from;  // place in the playing order
    std::vector<MeasureStart> starts;
};

// In EachNoteRounded, sixteen sixteenths at 12 ticks make 192 and four quarters at 46 make 184, so
// measure 3 starts at 376. Rounding the measure as a whole would give 184 for both. An empty
// measure is listed with the same tick as the one after it.
class MeasureStartTicks : public SongFixture, public ::testing::WithParamInterface<StartsCase> {};

const std::vector<std::string> kSixteenths(16, " 496");
const std::vector<std::string> kTiedOver = {" 449", " 449", " 449", "T449"};  // tied into the next

TEST_P(MeasureStartTicks, FollowTheNotesLengths) {
    const StartsCase& c = GetParam();
    for (size_t m = 0; m < c.measures.size(); ++m) SetMeasure(1, int(m) + 1, c.measures[m]);
    p.song.DurationScale = c.durationScale;
    // The sequence applies before the starting place is taken: rows 2 to 2 and 1 to 2 play 2, 1,
    // 2, and place 1 leaves measures 1 and 2.
    p.song.SequenceCount = int(c.sequence.size());
    for (size_t s = 0; s < c.sequence.size(); ++s) {
        p.song.SequenceFrom[s + 1] = c.sequence[s].first;
        p.song.SequenceTo[s + 1] = c.sequence[s].second;
    }
    std::vector<MeasureStart> starts = MeasureStarts(p.song, c.from);
    ASSERT_EQ(starts.size(), c.starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(starts[i].tick, c.starts[i].tick) << i;
        EXPECT_EQ(starts[i].measure, c.starts[i].measure) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Conversion, MeasureStartTicks,
    ::testing::Values(
        StartsCase{"Quarters", 120, {kFourQuarters, kFourQuarters}, {}, 0, {{0, 1}, {192, 2}}},
        StartsCase{"EachNoteRounded", 115, {kSixteenths, kFourQuarters, kFourQuarters}, {}, 0,
                   {{0, 1}, {192, 2}, {376, 3}}},
        StartsCase{"TieOverTheBarLine", 115, {kTiedOver, kFourQuarters, kFourQuarters}, {}, 0,
                   {{0, 1}, {184, 2}, {368, 3}}},
        StartsCase{"SequenceFromItsSecondPlace", 120, {kFourQuarters, kSixteenths}, {{2, 2}, {1, 2}}, 1,
                   {{0, 1}, {192, 2}}},
        StartsCase{"EmptyMeasureTakesNoTime", 120, {kFourQuarters, {}, kFourQuarters}, {}, 0,
                   {{0, 1}, {192, 2}, {192, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Music from a later place of the playing order: every voice from that
// measure on, as the whole song's image plays them from there.
TEST_F(Conversion, ImageFromALaterPlaceStartsWithItsMeasure) {
    SetMeasure(1, 1, kFourQuarters);
    SetMeasure(1, 2, {" 456", " 458", " 460", " 360"});  // G4 A4 B4 B3
    SetMeasure(2, 1, {" 501"});                            // a whole C5
    SetMeasure(2, 2, {" 503"});                            // a whole D5
    p.song.SequenceCount = 2;
    p.song.SequenceFrom[1] = 1, p.song.SequenceTo[1] = 2;
    p.song.SequenceFrom[2] = 2, p.song.SequenceTo[2] = 2;
    std::vector<uint8_t> whole(kCmfImageSize), later(kCmfImageSize);
    ASSERT_EQ(BuildCmfImage(p.song, whole).status, CmfBuildStatus::Ok);
    // The playing order is 1, 2, 2, and place 1 skips only the first of these. Measure 2 is thus
    // expected twice in each voice.
    CmfBuildResult r = BuildCmfImage(p.song, later, 1);
    ASSERT_EQ(r.status, CmfBuildStatus::Ok);
    // The 88 bytes are 40 of header, two instruments and the zero record. They do not depend on
    // the starting place.
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 88, later.begin()));  // header, instruments
    auto one = ChannelNotes(ReadMusic(later, 88), 0);
    auto two = ChannelNotes(ReadMusic(later, 88), 1);
    std::vector<Note> g = {{67, 48, 100}, {69, 48, 100}, {71, 48, 100}, {59, 48, 100}};
    std::vector<Note> expectedOne = g, expectedTwo = {{74, 192, 100}, {74, 192, 100}};
    expectedOne.insert(expectedOne.end(), g.begin(), g.end());
    EXPECT_EQ(one, expectedOne);
    EXPECT_EQ(two, expectedTwo);
}
