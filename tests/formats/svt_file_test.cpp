// The song file's text on bytes alone: what a valid text gives, the error
// value of each kind of damage, and the writer's bytes, which read back to
// themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/svt_file.h"
#include "formats_fixture.h"

namespace {

using formatstest::Measure;
using formatstest::Crlf;

// Two voices and two measures, a sequence entry, F sharp, as a DOS copy
// writes them.
std::vector<std::string> ValidLines() {
    // Voices, measures, last page, octave, signature, tempo and duration scale, then the sequence
    // count with a from and to for each entry, then a velocity for each voice used. The length of
    // this part thus depends on two of its own values.
    std::vector<std::string> lines = {"2", "2", "3", "5", "2", "97", "143", "1", "1", "2", "100", "90"};
    // Nine instruments are listed although two voices are used.
    for (int v = 1; v <= 9; ++v) lines.push_back(" " + std::to_string(v) + " ");
    // Fourteen key flags, a sharp and a flat for each of seven letters; the one set here reads as
    // F sharp.
    for (int k = 0; k < 14; ++k) lines.push_back(k == 6 ? "1" : "0");
    // The fills go voice by voice, as the texts below do, and each must agree with its text: three
    // 449 notes make 12, the rest R452 makes 4, blanks 0, and 525 makes 8.
    for (const char* fill : {" 12 ", " 4 ", " 0 ", " 8 "}) lines.push_back(fill);
    lines.push_back(Measure(" 449 449 449"));
    lines.push_back(Measure("R452"));
    lines.push_back(std::string(92, ' '));
    lines.push_back(Measure(" 525"));
    return lines;
}
// Line indexes into ValidLines, 35 and 39. They hold for two voices, two measures and one sequence
// entry; a change to any of these counts moves them.
constexpr int kFirstFill = 12 + 9 + 14, kFirstText = kFirstFill + 4;

TEST(SvtRead, AValidTextGivesEveryValueItHolds) {
    SvtFile f;
    f.song.MeasureNotes[5][9] = Measure("R408");  // a voice the file does not hold: emptied
    f.song.MeasureFill[5][9] = 16;
    f.song.VoiceVelocity[7] = 55;  // kept, as are the sounds
    f.song.InstrumentCache[3][0] = 0x42;
    ASSERT_EQ(ReadSvt(Crlf(ValidLines()), f), SvtError::None);
    const Song& s = f.song;
    EXPECT_EQ(s.VoicesUsed, 2);
    EXPECT_EQ(s.MeasureCount, 2);
    EXPECT_EQ(f.LastPage, 3);
    EXPECT_EQ(f.CurrentOctave, 5);
    EXPECT_EQ(s.SignatureIndex, 2);
    EXPECT_EQ(s.Tempo, 97);
    EXPECT_EQ(s.DurationScale, 143);
    EXPECT_EQ(s.SequenceCount, 1);
    EXPECT_EQ(s.SequenceFrom[1], 1);
    EXPECT_EQ(s.SequenceTo[1], 2);
    EXPECT_EQ(s.VoiceVelocity[1], 100);
    EXPECT_EQ(s.VoiceVelocity[2], 90);
    EXPECT_EQ(s.VoiceVelocity[7], 55);
    for (int v = 1; v <= 9; ++v) EXPECT_EQ(s.VoiceInstrument[v], v);
    for (int l = 0; l < 7; ++l) {
        EXPECT_EQ(s.KeySharp[l], l == LetterF) << l;
        EXPECT_FALSE(s.KeyFlat[l]) << l;
    }
    EXPECT_EQ(s.MeasureNotes[1][1], Measure(" 449 449 449"));
    EXPECT_EQ(s.MeasureFill[1][1], 12);
    // A blank measure of a voice in use keeps its 92 blanks, while one of a voice outside the file
    // becomes an empty string.
    EXPECT_EQ(s.MeasureNotes[2][1], std::string(92, ' '));
    EXPECT_EQ(s.MeasureNotes[2][2], Measure(" 525"));
    EXPECT_EQ(s.MeasureFill[2][2], 8);
    EXPECT_TRUE(s.MeasureNotes[5][9].empty());
    EXPECT_EQ(s.MeasureFill[5][9], 0);
    EXPECT_EQ(s.InstrumentCache[3][0], 0x42);
}

struct TextCase {
    const char* name;
    int line;           // index into ValidLines, -1: the text is given whole
    std::string value;  // replacement line, or the whole text
    SvtError error;
};

// One line is replaced and the others stay valid, so the result can be put down to that line. The
// index must lie within ValidLines.
std::string TextOf(const TextCase& c) {
    if (c.line < 0) return c.value;
    auto lines = ValidLines();
    lines[size_t(c.line)] = c.value;
    return Crlf(lines);
}

class SvtTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(SvtTexts, ReadOrRefusedWithTheirReason) {
    SvtFile f;
    EXPECT_EQ(ReadSvt(TextOf(GetParam()), f), GetParam().error);
}

// Some values are limited and others refused: signature 9 is accepted, 0 is not. 2.5 has to become
// 2, since 3 voices would shift what the later lines mean. 40000 does not fit a signed 16-bit
// number and has its own error, while tempo 231 fits and is merely out of range. In
// CutByTheEndOfFileMark the literal is split after \x1a because the hex escape would otherwise
// take in the 1 that follows.
INSTANTIATE_TEST_SUITE_P(
    Texts, SvtTexts,
    ::testing::Values(
        TextCase{"Valid", 0, "2", SvtError::None},
        TextCase{"PaddedValue", 0, " 2 ", SvtError::None},
        TextCase{"CommaEndsAValue", 5, "120,fast", SvtError::None},
        TextCase{"HalfRoundsToEven", 0, "2.5", SvtError::None},
        TextCase{"LastPageLimited", 2, "25", SvtError::None},
        TextCase{"SignatureLimited", 4, "9", SvtError::None},
        TextCase{"TrailingBlanksCut", kFirstText + 1, "R452", SvtError::None},
        TextCase{"LfOnly", -1, [] {
                     // Joined by hand because Crlf would put a carriage return before each line
                     // feed.
                     std::string s;
                     for (auto& l : ValidLines()) s += l + "\n";
                     return s;
                 }(), SvtError::None},
        TextCase{"EndOfFileMarkEndsTheText", -1, Crlf(ValidLines()) + "\x1a" + "garbage", SvtError::None},
        TextCase{"FirstValueEmpty", 0, ",2", SvtError::NotASong},
        TextCase{"SecondValueEmpty", 1, "   ", SvtError::NotASong},
        TextCase{"TenVoices", 0, "10", SvtError::NotASong},
        TextCase{"SixtyOneMeasures", 1, "61", SvtError::NotASong},
        TextCase{"OctaveEight", 3, "8", SvtError::NotASong},
        TextCase{"SignatureZero", 4, "0", SvtError::NotASong},
        TextCase{"TempoTooFast", 5, "231", SvtError::NotASong},
        TextCase{"ThirteenSequenceEntries", 7, "13", SvtError::NotASong},
        TextCase{"SequencePastSixty", 9, "61", SvtError::NotASong},
        TextCase{"VelocityTooHigh", 10, "128", SvtError::NotASong},
        TextCase{"InstrumentSeventeen", 12, " 17 ", SvtError::NotASong},
        TextCase{"FlagOfTwo", 21, "2", SvtError::NotASong},
        TextCase{"FillDisagreesWithText", kFirstFill, " 8 ", SvtError::NotASong},
        TextCase{"MeasureTooLong", kFirstText, Measure(" 449") + "x", SvtError::NotASong},
        TextCase{"BadModifier", kFirstText, Measure("Q449 449 449"), SvtError::NotASong},
        TextCase{"IndexPast96", kFirstText + 1, Measure("R497"), SvtError::NotASong},
        TextCase{"NumberPast16Bits", 5, "40000", SvtError::NumberTooLarge},
        TextCase{"FourHundredDigits", 3, std::string(400, '9'), SvtError::NumberTooLarge},
        TextCase{"Empty", -1, "", SvtError::EndsEarly},
        TextCase{"CutShort", -1, Crlf(ValidLines()).substr(0, 200), SvtError::EndsEarly},
        TextCase{"CutByTheEndOfFileMark", -1, "1\r\n1\r\n\x1a" "1\r\n", SvtError::EndsEarly},
        // The first failure is the one told: a refusal before the end ...
        TextCase{"RefusedThenCut", -1, "10\r\n1\r\n", SvtError::NotASong},
        // ... and the end before values that read as nothing.
        TextCase{"CutThenNothing", -1, "2\r\n2\r\n", SvtError::EndsEarly}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SvtWrite, TwoVoicesThreeMeasuresGiveTheFortyFiveLineLayout) {
    Song s;
    s.VoicesUsed = 2;
    s.MeasureCount = 3;
    for (int v = 1; v <= 9; ++v) s.VoiceInstrument[v] = 1;
    s.MeasureNotes[1][1] = Measure(" 449 449 449 449");
    s.MeasureFill[1][1] = 16;
    s.MeasureNotes[2][3] = Measure("R408");
    s.MeasureFill[2][3] = 16;
    s.VoiceVelocity[2] = -5;  // negative values have their own padded form
    // The tempo, the scale and the first voice's 100 are not set above, so these lines also pin
    // the values a new Song starts with.
    std::vector<std::string> lines = {"2", "3", "20", "4", "1", "120", "120", "0", "100", "-5"};
    for (int v = 1; v <= 9; ++v) lines.push_back(" 1 ");
    for (int k = 0; k < 14; ++k) lines.push_back("0");
    // Voice 1's three measures, then voice 2's, so the last fill belongs to MeasureNotes[2][3].
    for (const char* fill : {" 16 ", " 0 ", " 0 ", " 0 ", " 0 ", " 16 "}) lines.push_back(fill);
    lines.push_back(Measure(" 449 449 449 449"));
    // Measures 2 and 3 of voice 1 and 1 and 2 of voice 2. Their strings are empty in the song but
    // still take a full line each, since the reader finds a measure by its line.
    for (int k = 0; k < 4; ++k) lines.push_back(std::string(92, ' '));  // never written: blanks
    lines.push_back(Measure("R408"));
    // 10 values, 9 instruments, 14 flags, 6 fills and 6 texts.
    ASSERT_EQ(lines.size(), 45u);
    EXPECT_EQ(SvtBytes(s, 27, 4), Crlf(lines));  // LastPage limited to 20
}

TEST(SvtWrite, AReadTextIsWrittenBackByteForByte) {
    // This works because ValidLines already has the writer's form, with bare leading values,
    // padded instruments and fills, and texts at full width. A text that is accepted in a looser
    // form, such as " 2 " for the voices, would not come back byte for byte.
    auto lines = ValidLines();
    lines[0] = "2";
    SvtFile f;
    ASSERT_EQ(ReadSvt(Crlf(lines), f), SvtError::None);
    // The last page and octave belong to SvtFile, not to Song, so they must be handed over
    // separately or the third and fourth lines would differ.
    EXPECT_EQ(SvtBytes(f.song, f.LastPage, f.CurrentOctave), Crlf(lines));
}

}  // namespace
