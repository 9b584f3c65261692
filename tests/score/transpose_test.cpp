/*
 * Checks how a MIDI key is written as a note in a key signature, and how transposing uses that
 * spelling. SpellMidiKey picks octave, semitone and modifier, and SpelledCode packs them with a
 * duration class and tie into the four-character code that a measure stores. The spelling is then
 * tested against the staff, by finding a note's row and reading the pitch back from it. The last
 * tests run TransposeBlock on stored measures, for moves that succeed and for moves refused as a
 * whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/script/script_host.h"
#include "program.h"
#include "score/note_entry.h"
#include "score/song_model.h"
#include "score/staff_display.h"
#include "score/transpose.h"
#include "score_fixture.h"

namespace {

struct Key {
    const char* name;
    bool sharp[7];
    bool flat[7];
};

// Key signatures with n sharps (F C G D A E B) or n flats (B E A D G C F).
Key MajorKey(const char* name, int sharps, int flats) {
    // The counts index these lists from the start, so they must lie between 0 and 7. One sharp
    // sets only F; three flats set B, E and A.
    static const int kSharpOrder[] = {LetterF, LetterC, LetterG, LetterD, LetterA, LetterE, LetterB};
    static const int kFlatOrder[] = {LetterB, LetterE, LetterA, LetterD, LetterG, LetterC, LetterF};
    // The empty braces clear all fourteen flags, so only those set below are true.
    Key k{name, {}, {}};
    for (int i = 0; i < sharps; ++i) k.sharp[kSharpOrder[i]] = true;
    for (int i = 0; i < flats; ++i) k.flat[kFlatOrder[i]] = true;
    return k;
}

// Gives modifier, octave digit and semitone without padding, which is not the stored code: "#410"
// means sharp, octave 4, semitone 10. The octave must be a single digit.
std::string Spelled(const Key& k, int midiKey) {
    SpelledNote n = SpellMidiKey(midiKey, k.sharp, k.flat);
    return std::string{n.modifier, char('0' + n.octave)} + std::to_string(n.semitone);
}

TEST(Spelling, NotesOfTheKeyPlainOthersByTheKeysSide) {
    const Key c = MajorKey("C", 0, 0), g = MajorKey("G", 1, 0), f = MajorKey("F", 0, 1),
              e = MajorKey("E", 4, 0), eFlat = MajorKey("Eb", 0, 3), cFlat = MajorKey("Cb", 0, 7),
              fSharp = MajorKey("F#", 6, 0);
    struct Case { const Key& key; int midiKey; const char* spelled; };
    // Keys 23 and 108 lie just outside octaves 1 to 7 and are still spelled, with octaves 0 and 8;
    // refusing them is left to the transposition.
    const Case cases[] = {
        {c, 60, " 40"},      {c, 61, "#41"},      {c, 70, "#410"},     {c, 71, " 411"},
        {c, 24, " 10"},      {c, 107, " 711"},    {c, 23, " 011"},     {c, 108, " 80"},
        {g, 66, " 46"},      {g, 65, "%45"},      {g, 63, "#43"},      {g, 67, " 47"},
        {f, 70, " 410"},     {f, 71, "%411"},     {f, 66, "b46"},      {f, 61, "b41"},
        {e, 68, " 48"},      {e, 67, "%47"},      {e, 70, "#410"},     {e, 63, " 43"},
        {eFlat, 68, " 48"},  {eFlat, 64, "%44"},  {eFlat, 66, "b46"},  {eFlat, 69, "%49"},
        // C flat sounds as B: written plain, stored in the sounding octave.
        {cFlat, 59, " 311"}, {cFlat, 60, "%40"},  {cFlat, 64, " 44"},  {cFlat, 65, "%45"},
        // E sharp sounds as F: plain, though F itself is altered in the key.
        {fSharp, 65, " 45"}, {fSharp, 64, "%44"}, {fSharp, 67, "%47"},
    };
    for (const Case& t : cases) EXPECT_EQ(Spelled(t.key, t.midiKey), t.spelled) << t.key.name << " " << t.midiKey;
}

TEST(Spelling, CodesCarryTheTieAndTheDurationClass) {
    const Key g = MajorKey("G", 1, 0), f = MajorKey("F", 0, 1);
    struct Case { const Key& key; int midiKey; int durationClass; bool tied; const char* code; };
    // The modifier carries the tie: T for a plain note, X with a natural, Y with a flat, Z with a
    // sharp. For key 65 in class 1 the index is 12 * 0 + 5 + 1 = 6, giving X406.
    const Case cases[] = {
        {g, 60, 5, false, " 449"}, {g, 60, 5, true, "T449"}, {g, 65, 1, true, "X406"},
        {g, 61, 8, true, "Z486"},  {f, 61, 6, true, "Y462"}, {f, 70, 3, false, " 435"},
    };
    for (const Case& t : cases)
        EXPECT_EQ(SpelledCode(SpellMidiKey(t.midiKey, t.key.sharp, t.key.flat), t.durationClass, t.tied), t.code)
            << t.key.name << " " << t.midiKey;
}

// In every major key, each spelled note sounds as its key, is drawn on the
// staff, and the staff row it is drawn on gives the same pitch back when the
// note is entered there with its accidental.
TEST(Spelling, EverySpelledNoteIsDrawnWhereEnteringItGivesItBack) {
    host::ScriptHost h;
    Program p{h};
    for (int sharps = 0; sharps <= 7; ++sharps)
        for (int flats = sharps ? 0 : 1; flats <= (sharps ? 0 : 7); ++flats) {
            Key k = MajorKey("", sharps, flats);
            // SpellMidiKey receives the flags directly, but the row functions work from the
            // Program, so both must hold the same signature.
            for (int letter = 0; letter < 7; ++letter) {
                p.song.KeySharp[letter] = k.sharp[letter];
                p.song.KeyFlat[letter] = k.flat[letter];
            }
            for (int midiKey = 36; midiKey <= 95; ++midiKey) {
                SCOPED_TRACE(testing::Message() << sharps << " sharps " << flats << " flats, key " << midiKey);
                SpelledNote n = SpellMidiKey(midiKey, k.sharp, k.flat);
                std::string code = SpelledCode(n, 5, false);
                ASSERT_EQ(NoteMidiKey(n.octave, CodeIndex(code)), midiKey);
                // With the current octave set to the note's own, the note belongs to the middle
                // band.
                p.CurrentOctave = n.octave;
                int row = RowFromPitch(p, BandMiddle, n.semitone, n.modifier);
                ASSERT_NE(row, 0);
                Pitch back = PitchFromRow(p, row, n.modifier);
                ASSERT_TRUE(back.valid);
                // Whole keys are compared, not octave and semitone apart, because a C flat is
                // drawn on the C row but stored as semitone 11 of the octave below.
                EXPECT_EQ(12 * (back.octave + 1) + back.semitone, midiKey) << "row " << row;
            }
        }
}

// Transposition of a measure's note with a rest beside it: the stored code
// afterwards and the key it sounds; the rest, the fill and the tie stay.
struct Moved : ScoreTest {};

TEST_F(Moved, NotesRespelledForTheKey) {
    const Key c = MajorKey("C", 0, 0), g = MajorKey("G", 1, 0), f = MajorKey("F", 0, 1);
    struct Case { const Key& key; const char* code; int semitones; const char* moved; };
    // Results are spelled afresh from the sounding pitch, so the old modifier does not survive:
    // X449 down one becomes T360, a plain B that keeps its tie. The index stays in its group of
    // twelve, which keeps the duration.
    const Case cases[] = {
        {c, " 449", 1, "#450"},  {c, " 449", -1, " 360"}, {c, " 449", 12, " 549"}, {c, " 449", -12, " 349"},
        {c, "#450", 1, " 451"},  {c, "%454", 1, "#455"},  {c, "X449", -1, "T360"}, {c, "Z467", 1, "T468"},
        {c, "Z467", -12, "Z367"}, {c, "b483", 12, "#583"}, {c, " 660", 12, " 760"},
        {g, " 455", 1, " 456"},  {g, " 455", -1, "%454"}, {g, " 455", 12, " 555"}, {g, " 455", -12, " 355"},
        {g, " 453", 1, "%454"},  {g, "%454", 1, " 455"},  {g, "T456", -1, "T455"}, {g, " 449", 1, "#450"},
        {f, " 459", 1, "%460"},  {f, " 459", -1, " 458"}, {f, " 459", 12, " 559"}, {f, " 459", -12, " 359"},
        {f, "T458", 1, "T459"},  {f, " 456", 1, "b457"},  {f, "%460", -1, " 459"}, {f, " 449", 1, "b450"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.key.name << " " << t.code << " " << t.semitones);
        for (int letter = 0; letter < 7; ++letter) {
            p.song.KeySharp[letter] = t.key.sharp[letter];
            p.song.KeyFlat[letter] = t.key.flat[letter];
        }
        std::string text(kMeasureTextLength, ' ');
        text.replace(0, 4, t.code);
        text.replace(8, 4, "R408");
        p.song.MeasureNotes[1][1] = text;
        // The rest R408 counts 16 sixteenths, so a quarter note beside it gives a fill of 4 + 16 =
        // 20.
        p.song.MeasureFill[1][1] = NoteDuration(CodeIndex(t.code)) + 16;
        p.CursorRow = 13;
        // Column 12 is an empty slot of measure 1. Without a selection the move takes the cursor's
        // whole measure, and the cursor stays where it was.
        p.CursorColumn = 12;
        TransposeBlock(p, t.semitones);
        EXPECT_EQ(Slot(1, 1, 1), t.moved);
        EXPECT_EQ(Slot(1, 1, 3), "R408");
        EXPECT_EQ(NoteMidiKey(t.moved[1] - '0', CodeIndex(t.moved)),
                  NoteMidiKey(t.code[1] - '0', CodeIndex(t.code)) + t.semitones);
        EXPECT_EQ(p.song.MeasureFill[1][1], NoteDuration(CodeIndex(t.code)) + 16);
        EXPECT_EQ(p.CursorColumn, 12);
        EXPECT_EQ(Beeps(), 0);
    }
}

// A note that would leave octaves 1-7 refuses the whole move: every measure
// stays as it was.
TEST_F(Moved, PastTheRangeNothingMoves) {
    struct Case { const char* low; const char* high; int semitones; };
    // In the first and last cases measure 1 could move and only measure 2 refuses, so the range
    // must be tested for both before either is written.
    const Case cases[] = {{" 149", " 660", -1}, {" 149", " 760", 1}, {" 260", " 750", 12}, {" 149", " 660", -12}};
    int beeps = 0;
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.low << " " << t.high << " " << t.semitones);
        for (int m = 1; m <= 2; ++m) {
            std::string text(kMeasureTextLength, ' ');
            text.replace(0, 4, m == 1 ? t.high : t.low);
            p.song.MeasureNotes[1][m] = text;
            p.song.MeasureFill[1][m] = 4;
        }
        const std::string first = p.song.MeasureNotes[1][1], second = p.song.MeasureNotes[1][2];
        p.CursorRow = 13;
        p.CursorColumn = 10;
        // After these two calls the selection covers measures 1 and 2.
        ExtendSelection(p, 1, 0);
        ExtendSelection(p, 1, 0);
        TransposeBlock(p, t.semitones);
        // The sound list grows through all cases, so the expected count rises by exactly one for
        // each refusal.
        EXPECT_EQ(Beeps(), ++beeps);
        EXPECT_EQ(p.song.MeasureNotes[1][1], first);
        EXPECT_EQ(p.song.MeasureNotes[1][2], second);
        EXPECT_TRUE(p.SelectionOn);
        // A refused move leaves the selection on; it is ended here so that the next case starts
        // its own.
        EndSelection(p);
    }
}

}  // namespace
