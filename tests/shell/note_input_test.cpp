// Note input mode through the main loop, typed as a user types it, and the
// keys for the status bar's length, dot and voice in the mode and outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "score/note_entry.h"
#include "score/song_model.h"
#include "shell/play_position.h"
#include "shell_fixture.h"

namespace {

std::string Trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

struct NoteInput : Shell {
    // Keys written as words: "N 5 CDE Up BS"; each character of a word is a
    // key, but for the names below.
    void Type(const std::string& script) {
        std::istringstream words(script);
        for (std::string w; words >> w;) {
            if (w == "Up") h.Key(keys::Up);
            else if (w == "Down") h.Key(keys::Down);
            else if (w == "AltUp") h.Key(keys::AltUp);
            else if (w == "AltDown") h.Key(keys::AltDown);
            else if (w == "BS") h.Key(keys::Backspace);
            else if (w == "Esc") h.Key(keys::Esc);
            else if (w == "Right") h.Key(keys::Right);
            else if (w == "Enter") h.Key(keys::Enter);
            else if (w == "^Z") h.Key(keys::CtrlZ);
            else if (w == "^Y") h.Key(keys::CtrlY);
            else if (w.size() == 4 && w.starts_with("Alt")) h.Key(keys::AltDigit(w[3] - '0'));
            else
                for (char c : w) h.Key(std::string(1, c));
        }
        Run();
    }
    // A measure's codes in time order, blanks between them left out.
    std::string Codes(int voice, int measure) const {
        std::string codes, text = MeasureText(p, voice, measure);
        for (int s = 1; s <= kSlots; ++s)
            if (SlotCode(text, s) != "    ") codes += SlotCode(text, s);
        return codes;
    }
    int CodesFill(int voice, int measure) const {
        std::string codes = Codes(voice, measure);
        int sum = 0;
        for (size_t at = 0; at < codes.size(); at += 4) sum += NoteDuration(CodeIndex(codes.substr(at, 4)));
        return sum;
    }
    int Beeps() const { return int(std::count(h.sounds.begin(), h.sounds.end(), "beep")); }
    std::string TitleArea() const { return Trimmed(ScreenText(p, 1, 27, 28)); }
};

// ---- The table: what a user types, and the song it makes.

struct TypingCase {
    const char* name;
    const char* keySharps;  // letters of the key signature
    const char* keyFlats;
    int signature;  // SignatureIndex
    int octave;     // CurrentOctave
    const char* keys;
    std::vector<std::string> measures;  // voice 1's codes, from measure 1
    int measureCount;
    int beeps;
};

int LetterIndex(char c) { return int(std::string("CDEFGAB").find(c)); }

const TypingCase kTypingCases[] = {
    // Quarter notes (the length at start-up) from middle C: the C after B goes up.
    {"ScaleInC", "", "", 1, 4, "N CDEFGABC", {" 449 451 453 454", " 456 458 460 549"}, 2, 0},
    // F and C are sharp in D major: written plain, with the altered pitch.
    {"DMajorKeySignature", "FC", "", 1, 4, "N DEFGABCD", {" 451 453 455 456", " 458 460 550 551"}, 2, 0},
    {"FMajorKeySignature", "", "B", 1, 4, "N FGABC", {" 454 456 458 459", " 549"}, 2, 0},
    {"BFlatMajorKeySignature", "", "BE", 1, 4, "N BCDEF", {" 459 549 551 552", " 554"}, 2, 0},
    // Both ways six semitones: B4 to F5, not F4.
    {"TritoneGoesUp", "", "", 1, 4, "N BF", {" 460 554"}, 1, 0},
    {"NearestGoesDown", "", "", 1, 4, "N CA", {" 449 358"}, 1, 0},
    // At octave 1 a B below C1 does not exist: the nearest that does is B1.
    {"OctaveEdgeOne", "", "", 1, 1, "N CB", {" 149 160"}, 1, 0},
    {"OctaveEdgeSeven", "", "", 1, 7, "N BC", {" 760 749"}, 1, 0},
    // Rests on the treble's middle line, or the bass's after a low note.
    {"RestsOnTheStaffOfTheNoteBefore", "", "", 1, 4, "N C0G AltDown 0E", {" 449R460 256R351", " 253"}, 2, 0},
    {"DottedQuarterThenEighth", "", "", 1, 4, "N .C 4D 5EF", {" 437 475 453 454"}, 1, 0},
    {"DigitsChooseEveryLength", "", "", 1, 4, "N 3C 4C 5C 6C 3C 7C", {" 485 473 449 425 485", " 401"}, 2, 0},
    {"TieToTheNext", "", "", 1, 4, "N C+C", {"T449 449"}, 1, 0},
    {"TieTwiceUnties", "", "", 1, 4, "N C++C", {" 449 449"}, 1, 0},
    {"TieOnARestBeeps", "", "", 1, 4, "N 0+", {"R460"}, 1, 1},
    // Up and Down spell as the transpose keys do: sharps in C, flats in F.
    {"UpSpellsSharpInC", "", "", 1, 4, "N C Up", {"#450"}, 1, 0},
    {"StepsUpAndDown", "", "", 1, 4, "N C Up Up Down Down Down", {" 360"}, 1, 0},
    {"UpSpellsFlatInF", "", "B", 1, 4, "N C Up", {"b450"}, 1, 0},
    {"OctaveUpAndDown", "", "", 1, 4, "N E AltUp AltUp AltDown", {" 553"}, 1, 0},
    {"OctaveStepPastSevenBeeps", "", "", 1, 7, "N C AltUp", {" 749"}, 1, 1},
    {"UpOnARestBeeps", "", "", 1, 4, "N 0 Up", {"R460"}, 1, 1},
    {"TiedNoteMovesWhole", "", "", 1, 4, "N CDE 6F Up", {" 449 451 453Z455", "#455"}, 2, 0},
    // The half note is what fits, tied over the bar line to the rest of it.
    {"SplitAcrossTheBarLine", "", "", 1, 4, "N CDE 6F G", {" 449 451 453T454", " 454 432"}, 2, 0},
    {"WholeNoteOverTwoBarLines", "", "", 4, 4, "N C 7D", {" 449T451", "T427", " 451"}, 3, 0},
    {"LongNoteSplitsIntoValues", "", "", 1, 4, "N 3C 6C 7D", {" 485 425T439T487", "T427 487"}, 2, 0},
    {"RestSplitsUntied", "", "", 1, 4, "N CDE 60", {" 449 451 453R460", "R460"}, 2, 0},
    // Backspace takes back a note over the bar line, and the measure it emptied.
    {"BackspaceOverTheBarLine", "", "", 1, 4, "N CDEFG BS BS A", {" 449 451 453 458"}, 1, 0},
    {"BackspaceTakesTheTiedNoteWhole", "", "", 1, 4, "N CDE 6F BS", {" 449 451 453"}, 1, 0},
    {"BackspaceAtTheStartBeeps", "", "", 1, 4, "N BS C", {" 449"}, 1, 1},
    {"ThreeFourMeasures", "", "", 2, 4, "N CDEF", {" 449 451 453", " 454"}, 2, 0},
    // Esc ends the mode: the letters are menus again, and A does nothing.
    {"EscEndsTheMode", "", "", 1, 4, "N C Esc A", {" 449"}, 1, 0},
    {"NEndsTheMode", "", "", 1, 4, "N C n A", {" 449"}, 1, 0},
    // Keys of no use in the mode beep and change nothing.
    {"OtherKeysBeep", "", "", 1, 4, "N C Right Enter D", {" 449 451"}, 1, 2},
    {"UndoPerNote", "", "", 1, 4, "N CDE ^Z ^Z F", {" 449 454"}, 1, 0},
    {"UndoThenRedo", "", "", 1, 4, "N CDEFG ^Z ^Z ^Y A", {" 449 451 453 454", " 458"}, 2, 0},
};

struct Typing : NoteInput, ::testing::WithParamInterface<TypingCase> {};

TEST_P(Typing, MakesTheSong) {
    const TypingCase& c = GetParam();
    for (const char* l = c.keySharps; *l; ++l) p.song.KeySharp[LetterIndex(*l)] = true;
    for (const char* l = c.keyFlats; *l; ++l) p.song.KeyFlat[LetterIndex(*l)] = true;
    SetSignature(p.song, c.signature);
    p.CurrentOctave = c.octave;
    CursorAt(9, 7);
    Type(c.keys);
    for (size_t m = 0; m < c.measures.size(); ++m) {
        EXPECT_EQ(Codes(1, int(m) + 1), c.measures[m]) << "measure " << m + 1;
        EXPECT_EQ(p.song.MeasureFill[1][m + 1], CodesFill(1, int(m) + 1)) << "measure " << m + 1;
    }
    EXPECT_EQ(Codes(1, int(c.measures.size()) + 1), "");
    EXPECT_EQ(p.song.MeasureCount, c.measureCount);
    EXPECT_EQ(Beeps(), c.beeps);
}

INSTANTIATE_TEST_SUITE_P(NoteInput, Typing, ::testing::ValuesIn(kTypingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Where the notes stand and where the cursor goes

// Each note at its time's column in proportion, as the import lays out a
// measure; the cursor where the next note goes, on the row of the last.
TEST_F(NoteInput, NotesStandInProportionAndTheCursorWhereTheNextGoes) {
    CursorAt(9, 40);  // measure 2
    Type("N 4CD 5E");
    const std::string text = MeasureText(p, 1, 2);
    EXPECT_EQ(SlotCode(text, 2), " 473");   // time 0
    EXPECT_EQ(SlotCode(text, 4), " 475");   // time 2: 2 + 2 * 22 / 16
    EXPECT_EQ(SlotCode(text, 7), " 453");   // time 4
    EXPECT_EQ(p.CursorColumn, 30 + 13);     // time 8
    EXPECT_EQ(p.CursorRow, 11);             // E4
    EXPECT_EQ(CellChar(p, 11, 30 + 7), 219);  // the quarter's head
    EXPECT_EQ(p.song.MeasureCount, 2);
}

// A measure written by hand up to its last slot is laid out anew, in the
// same order, to make room for the next note.
TEST_F(NoteInput, AMeasureWrittenToItsLastSlotMakesRoom) {
    CursorAt(13, 28);
    h.Key(keys::Enter);  // C4 at slot 22 (column 28)
    Run();
    CursorAt(13, 29);
    h.Key(keys::Enter);  // and at slot 23
    Run();
    Type("N E");
    EXPECT_EQ(Codes(1, 1), " 449 449 453");
    EXPECT_EQ(SlotCode(MeasureText(p, 1, 1), 2), " 449");
    EXPECT_EQ(SlotCode(MeasureText(p, 1, 1), 13), " 453");
}

// The rest of a long note goes to the start of the next measure; notes
// already there would come before it, so it is refused.
TEST_F(NoteInput, ALongNoteRefusedBeforeNotesOfTheNextMeasure) {
    CursorAt(13, 40);
    h.Key(keys::Enter);  // a quarter in measure 2
    Run();
    CursorAt(9, 7);
    Type("N CDE 6F");
    EXPECT_EQ(Codes(1, 1), " 449 451 453");
    EXPECT_EQ(Beeps(), 1);
    Type("5F");
    EXPECT_EQ(Codes(1, 1), " 449 451 453 454");
}

TEST_F(NoteInput, WritingOnTurnsThePageAndMeasure60IsTheLast) {
    Type("N 7 CDE");
    EXPECT_EQ(p.CurrentPage, 2);
    EXPECT_EQ(p.LastPage, 2);
    EXPECT_EQ(p.CursorColumn, 8);  // measure 4, slot 2
    EXPECT_EQ(p.CurrentMeasure, 4);
    EXPECT_EQ(p.song.MeasureCount, 3);  // the measure reached is not written yet
    EXPECT_EQ(ScreenText(p, 2, 2, 7), "Page# 2");
    // A page keeps its dot: the mode's page turns leave the length alone.
    Type(". C");
    EXPECT_TRUE(p.DotOn);
    EXPECT_EQ(p.NoteLength, 16);

    Type("Esc");
    TurnPage(p, 20);
    CursorAt(9, 60);
    Type("N 7C D");  // measure 60 is full: no note after it
    EXPECT_EQ(Codes(1, 60), " 401");
    EXPECT_EQ(p.song.MeasureCount, 60);
    EXPECT_EQ(Beeps(), 1);
    Type("BS");  // the song ends where its music ends again
    EXPECT_EQ(p.song.MeasureCount, 4);
    Type("5 CDE 6F");  // a half note with a quarter left: no measure 61
    EXPECT_EQ(Codes(1, 60), " 449 451 453");
    EXPECT_EQ(p.song.MeasureCount, 60);
    EXPECT_EQ(Beeps(), 2);
}

// ---- The screen says so, and the sound

TEST_F(NoteInput, TheTitleAreaSaysSoAndTheMarkShowsUnsavedChanges) {
    EXPECT_EQ(TitleArea(), "STAVIT MUSIC UTILITY Ver.1.0");
    EXPECT_EQ(ScreenText(p, 2, 42, 13), "UNTITLED.SVT ");
    Type("N");
    EXPECT_EQ(TitleArea(), "Note input: voice 1");
    EXPECT_EQ(ScreenText(p, 2, 42, 13), "UNTITLED.SVT ");  // nothing changed yet
    Type("C");
    EXPECT_EQ(ScreenText(p, 2, 42, 13), "UNTITLED.SVT*");
    EXPECT_FALSE(p.SongSaved);
    Type("^Z");  // back to the song as it was: saved again
    EXPECT_TRUE(p.SongSaved);
    EXPECT_EQ(ScreenText(p, 2, 42, 13), "UNTITLED.SVT ");
    Type("Esc");
    EXPECT_EQ(TitleArea(), "STAVIT MUSIC UTILITY Ver.1.0");
}

// Each note sounds as it is written, and the next key ends it.
TEST_F(NoteInput, EachNoteSoundsUntilTheNextKey) {
    p.SoundOn = true;
    Type("N");
    const double before = h.clock;
    h.Key("C");
    h.Key("E");
    h.Idle();
    Run();
    std::vector<std::string> notes;
    for (const std::string& call : h.card.calls)
        if (call.starts_with("FmNote")) notes.push_back(call);
    EXPECT_EQ(notes, (std::vector<std::string>{"FmNoteOn 0 60 100", "FmNoteOff 0 60 100", "FmNoteOn 0 64 100",
                                               "FmNoteOff 0 64 100"}));
    EXPECT_NEAR(h.clock - before, 0.5, 0.02);  // the last one sounds its quarter
}

// F1 names the mode, and F1 on the keys page shows its page: the keys and a
// scale typed; any key goes back to the screen as it was.
TEST_F(NoteInput, F1OnTheKeysPageShowsNoteInput) {
    Type("N");
    const std::array<uint16_t, 2000> before = p.Video;
    Keys({keys::F1, keys::F1, keys::Down});
    Run();
    ExpectSameLook(p, before);
    EXPECT_TRUE(p.NoteInputOn);
    // The pages as they wait for their keys.
    auto page = [&] {
        std::string text;
        for (int row = 2; row <= 24; ++row) text += ScreenText(p, row, 1, 80) + "\n";
        return text;
    };
    h.Key(keys::F1);
    h.Idle();
    Run();
    EXPECT_NE(page().find("note input (F1 more)"), std::string::npos);
    Keys({keys::F1, keys::F1});
    h.Idle();
    Run();
    EXPECT_EQ(Trimmed(ScreenText(p, 1, 1, 80)), "STAVIT NOTE INPUT HELP SCREEN");
    for (const char* text : {"A-G", "Backspace", "3 4 5 6 7", "Alt+1-9", "Alt+Up/Down", "N 5 C D E F G A B C"})
        EXPECT_NE(page().find(text), std::string::npos) << text;
    for (int row = 2; row <= 24; ++row) EXPECT_EQ(CellChar(p, row, 80), ' ') << row;
    EXPECT_EQ(Trimmed(ScreenText(p, 24, 1, 80)), "");
}

// ---- Voices in the mode

// A melody, then Alt+2 and a bass line under it from the same measure.
TEST_F(NoteInput, AnotherVoiceStartsWhereTheModeBegan) {
    CursorAt(9, 7);
    Type("N CDEF GABC Alt2 6C AltDown G");
    EXPECT_EQ(p.CurrentVoice, 2);
    EXPECT_EQ(TitleArea(), "Note input: voice 2");
    EXPECT_EQ(Codes(2, 1), " 325 232");  // C3, then the G nearest it: G2
    EXPECT_EQ(p.song.VoicesUsed, 2);
    Type("Alt1 D");
    EXPECT_EQ(Codes(1, 3), " 527");  // voice 1 goes on after its last note, C5
}

// A folk tune in D major of sixteen measures, 62 notes of melody and 22 of
// bass, typed as a user would type it: notation editors take such a tune in
// about 1.2-1.3 keys a note; note input must stay within 1.5.
TEST_F(NoteInput, AFolkTuneTakesAtMostOneAndAHalfKeysANote) {
    p.song.KeySharp[LetterF] = p.song.KeySharp[LetterC] = true;
    const std::string melody =
        "D F A F  G B 6 A  4 F G 5 A B A  6 F E  5 D F A D  C B 6 A  4 B C 5 D A F  E F 6 E "
        "5 A 4 A B 5 A F  G 4 G A 5 G E  F 4 F G 5 F D  . E 4 F 5 E A AltDown  D F A D "
        "4 C D 5 B A F  G E C E  7 D";
    const std::string bass =
        "Alt2 7 D AltDown  6 B G  7 A  6 D A  7 D  6 A F  G A  7 D  D  6 G E  7 D  A  D "
        "6 G AltDown A  7 A  D";
    const std::string script = "N " + melody + " " + bass + " Esc";
    Type(script);
    // The notes as (key, sixteenths), measure by measure.
    const std::vector<std::vector<std::pair<int, int>>> want[2] = {
        {{{62, 4}, {66, 4}, {69, 4}, {66, 4}}, {{67, 4}, {71, 4}, {69, 8}},
         {{66, 2}, {67, 2}, {69, 4}, {71, 4}, {69, 4}}, {{66, 8}, {64, 8}},
         {{62, 4}, {66, 4}, {69, 4}, {74, 4}}, {{73, 4}, {71, 4}, {69, 8}},
         {{71, 2}, {73, 2}, {74, 4}, {69, 4}, {66, 4}}, {{64, 4}, {66, 4}, {64, 8}},
         {{69, 4}, {69, 2}, {71, 2}, {69, 4}, {66, 4}}, {{67, 4}, {67, 2}, {69, 2}, {67, 4}, {64, 4}},
         {{66, 4}, {66, 2}, {67, 2}, {66, 4}, {62, 4}}, {{64, 6}, {66, 2}, {64, 4}, {57, 4}},
         {{62, 4}, {66, 4}, {69, 4}, {74, 4}}, {{73, 2}, {74, 2}, {71, 4}, {69, 4}, {66, 4}},
         {{67, 4}, {64, 4}, {61, 4}, {64, 4}}, {{62, 16}}},
        {{{50, 16}}, {{47, 8}, {43, 8}}, {{45, 16}}, {{50, 8}, {45, 8}}, {{50, 16}}, {{45, 8}, {42, 8}},
         {{43, 8}, {45, 8}}, {{50, 16}}, {{50, 16}}, {{55, 8}, {52, 8}}, {{50, 16}}, {{45, 16}}, {{50, 16}},
         {{43, 8}, {45, 8}}, {{45, 16}}, {{50, 16}}},
    };
    int notes = 0;
    for (int v = 1; v <= 2; ++v)
        for (int m = 1; m <= 16; ++m) {
            std::vector<std::pair<int, int>> got;
            const std::string codes = Codes(v, m);
            for (size_t at = 0; at < codes.size(); at += 4) {
                const std::string code = codes.substr(at, 4);
                got.emplace_back(NoteMidiKey(code[1] - '0', CodeIndex(code)), NoteDuration(CodeIndex(code)));
            }
            EXPECT_EQ(got, want[v - 1][size_t(m - 1)]) << "voice " << v << " measure " << m;
            notes += int(got.size());
        }
    EXPECT_EQ(notes, 84);
    EXPECT_EQ(p.song.MeasureCount, 16);
    EXPECT_EQ(p.song.VoicesUsed, 2);
    EXPECT_EQ(Beeps(), 0);
    std::istringstream words(script);
    int keys = 0;
    for (std::string w; words >> w;) ++keys;
    EXPECT_LE(keys, notes * 3 / 2) << keys << " keys for " << notes << " notes";
    RecordProperty("keys", keys);
}

// ---- Length, dot and voice outside the mode: the status bar at once

struct LengthKeyCase {
    const char* name;
    const char* keys;
    int length;
    bool dot;
    const char* text;  // row 24 from column 16
};

const LengthKeyCase kLengthKeyCases[] = {
    {"Sixteenth", "3", 1, false, "1/16"},
    {"Eighth", "4", 2, false, "1/8 "},
    {"Quarter", "6 5", 4, false, "1/4 "},
    {"Half", "6", 8, false, "1/2 "},
    {"Whole", "7", 16, false, "1   "},
    {"DotOnAQuarter", ".", 6, true, "1/4."},
    {"DotOffAgain", ". .", 4, false, "1/4 "},
    {"DottedHalf", "6 .", 12, true, "1/2."},
    {"ADigitTakesTheDotOff", ". 4", 2, false, "1/8 "},
    {"DotOnAWholeKeepsIt", "7 .", 16, true, "1   "},
};

struct LengthKeys : NoteInput, ::testing::WithParamInterface<LengthKeyCase> {};

TEST_P(LengthKeys, ShowAtOnce) {
    const LengthKeyCase& c = GetParam();
    const double before = h.clock;
    Type(c.keys);
    EXPECT_EQ(p.NoteLength, c.length);
    EXPECT_EQ(p.DotOn, c.dot);
    EXPECT_EQ(p.NoteLengthText, Trimmed(c.text));
    EXPECT_EQ(ScreenText(p, 24, 16, 4), c.text);
    EXPECT_EQ(CellAttr(p, 25, 9), c.dot ? 15 : 31);
    EXPECT_LT(h.clock - before, 0.1);  // no button's flash
    EXPECT_EQ(Beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, LengthKeys, ::testing::ValuesIn(kLengthKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Alt+digit chooses a voice as Voice Up and Dwn would: up only past voices
// whose first measure has been written.
TEST_F(NoteInput, AltDigitChoosesTheVoiceWithVoiceUpsRefusal) {
    Type("Alt3");
    EXPECT_EQ(p.CurrentVoice, 1);
    EXPECT_EQ(Beeps(), 1);
    CursorAt(13, 10);
    h.Key(keys::Enter);  // voice 1's first measure
    Type("Alt3");
    EXPECT_EQ(p.CurrentVoice, 1);  // voice 2's is still empty
    EXPECT_EQ(Beeps(), 2);
    Type("Alt2");
    EXPECT_EQ(p.CurrentVoice, 2);
    EXPECT_EQ(ScreenText(p, 24, 57, 3), " 2 ");
    EXPECT_EQ(ScreenText(p, 2, 14, 8), "Voice# 2");
    EXPECT_EQ(p.VoiceColour, 116);
    Type("Alt1");  // down is never refused
    EXPECT_EQ(p.CurrentVoice, 1);
    EXPECT_EQ(ScreenText(p, 24, 57, 3), " 1 ");
    EXPECT_EQ(Beeps(), 2);
}

// A click on the staff ends the mode and does what it does outside it.
TEST_F(NoteInput, AClickOnTheStaffEndsTheMode) {
    Type("N C");
    h.Click(13, 40);
    h.Idle();
    Run();
    EXPECT_FALSE(p.NoteInputOn);
    EXPECT_EQ(Codes(1, 2), " 449");
    // A click on the status bar keeps it, with the cursor back at the point.
    Type("N");
    h.Click(25, 72);  // Octave Up: the page is drawn again
    h.Idle();
    Run();
    EXPECT_TRUE(p.NoteInputOn);
    EXPECT_EQ(p.CurrentOctave, 5);
    EXPECT_EQ(p.CursorColumn, 30 + 11);  // measure 2, after the clicked quarter
}

}  // namespace
