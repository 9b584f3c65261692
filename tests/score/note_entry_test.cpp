/*
 * Exercises the score editor's note entry through the ScoreTest fixture: clicks or keys at a
 * screen row and column go through Act or Delete, then the tests read back the song model, the
 * staff cells, the beeps and the fake clock. Tables of cases drive pitch calculation, stored note
 * codes, refusals and page turns, while single tests follow longer sequences. Stored text, fill
 * counts and screen are checked against one another, because an edit has to keep them in step.
 * Setup order matters: options are set on the shared program state before the action that consumes
 * them, and the delete request comes last.
 */
#include <array>
#include <utility>
#include <vector>

#include "score_fixture.h"
#include "sound/playback.h"

// The score tests link without the sound room: record the previews asked for.
std::vector<std::pair<int, int>> previews;
// Both functions append to the one list, so a test sees which notes were sounded but not by which
// of the two calls. They stand outside the unnamed namespace because the editor code must be able
// to link to them.
void PreviewNote(Program&, int octave, int noteIndex) { previews.emplace_back(octave, noteIndex); }
void PreviewTypedNote(Program&, int octave, int noteIndex) { previews.emplace_back(octave, noteIndex); }

namespace {

using NoteEntry = ScoreTest;

// ---- PitchFromRow

struct PitchCase {
    const char* name;
    // Screen row, counted downwards, one letter name per row. Row 13 is the C of CurrentOctave: at
    // octave 4 it is C4, row 10 is F4, row 6 is C5 and row 14 is B3.
    int row;
    char accidental;
    // Letters whose key flag is raised before the call; "" leaves the key signature without that
    // kind of mark.
    const char* keySharps;
    const char* keyFlats;
    int octave;  // CurrentOctave
    bool valid;
    // The semitone counts from C as 0. An accidental can carry the pitch over an octave boundary,
    // so pitchOctave may differ from the octave of the written letter: B4 sharp is semitone 0 of
    // octave 5.
    int semitone, pitchOctave;
};

// Gives the index used by KeySharp and KeyFlat, C = 0 up to B = 6. The argument must be one of
// those seven letters, since the result goes straight into an array.
int LetterIndex(char c) { return std::string("CDEFGAB").find(c); }

class Pitches : public ScoreTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(Pitches, RowGivesPitch) {
    const PitchCase& c = GetParam();
    for (const char* l = c.keySharps; *l; ++l) p.song.KeySharp[LetterIndex(*l)] = true;
    for (const char* l = c.keyFlats; *l; ++l) p.song.KeyFlat[LetterIndex(*l)] = true;
    p.CurrentOctave = c.octave;
    Pitch pitch = PitchFromRow(p, c.row, c.accidental);
    ASSERT_EQ(pitch.valid, c.valid);
    // For a pitch that is not valid the semitone and octave mean nothing, so the zeros in those
    // table rows are not compared.
    if (!c.valid) return;
    EXPECT_EQ(pitch.semitone, c.semitone);
    EXPECT_EQ(pitch.octave, c.pitchOctave);
}

// The precedence cases show that a key flat beats a written sharp (row 7 stays at semitone 10),
// and that when a letter has both key flags the flat wins on row 8 but the sharp wins on row 21.
// The octave 7 and octave 1 cases pin the ends of the range: B7 sharp would be C8 and C1 flat
// would be B0, and both are rejected.
INSTANTIATE_TEST_SUITE_P(
    Rows, Pitches,
    ::testing::Values(
        PitchCase{"middle_c", 13, ' ', "", "", 4, true, 0, 4},
        PitchCase{"top_line_f5", 3, ' ', "", "", 4, true, 5, 5},
        PitchCase{"bottom_line_g2", 23, ' ', "", "", 4, true, 7, 2},
        PitchCase{"b_sharp_is_c_above", 7, '#', "", "", 4, true, 0, 5},
        PitchCase{"c_flat_is_b_below", 6, 'b', "", "", 4, true, 11, 4},
        PitchCase{"f_flat_is_e", 10, 'b', "", "", 4, true, 4, 4},
        PitchCase{"e_sharp_is_f", 11, '#', "", "", 4, true, 5, 4},
        PitchCase{"key_f_sharp", 10, ' ', "F", "", 4, true, 6, 4},
        PitchCase{"key_f_sharp_cancelled", 10, '%', "F", "", 4, true, 5, 4},
        PitchCase{"key_flat_before_written_sharp", 7, '#', "", "B", 4, true, 10, 4},
        PitchCase{"natural_without_key_flag", 12, '%', "", "", 4, true, 2, 4},
        PitchCase{"both_key_flags_flat_wins", 8, ' ', "A", "A", 4, true, 8, 4},
        PitchCase{"bottom_rows_sharp_wins", 21, ' ', "B", "B", 4, true, 0, 3},
        PitchCase{"bottom_rows_flat_when_no_sharp", 22, ' ', "", "A", 4, true, 8, 2},
        PitchCase{"octave_7_row_6_has_no_pitch", 6, ' ', "", "", 7, false, 0, 0},
        PitchCase{"octave_7_row_14_is_b6", 14, ' ', "", "", 7, true, 11, 6},
        PitchCase{"octave_7_b_sharp_is_c8", 7, '#', "", "", 7, false, 0, 0},
        PitchCase{"octave_1_row_13_c_flat_is_b0", 13, 'b', "", "", 1, false, 0, 0},
        PitchCase{"off_the_staff", 24, ' ', "", "", 4, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Entering notes

struct EntryCase {
    const char* name;
    // Counted in sixteenths with any dot included: 16 is a whole note, 6 a dotted quarter, 1 a
    // sixteenth.
    int length;
    bool dot, sharp, flat, natural, tie, rest;
    const char* keySharps;
    const char* keyFlats;
    int row, column;
    // Slots count columns from the start of the measure: column 7 is slot 1 of the page's first
    // measure, column 31 of the second and column 56 of the third. Column 35 is therefore slot 5
    // of measure 2.
    int measure, slot;
    // Four characters: a mark, the octave digit and a two-digit number. The number is 12 times the
    // position of the length in 16, 12, 8, 6, 4, 3, 2, 1, plus the semitone, plus 1. A quarter C4
    // gives 12 * 4 + 0 + 1 = 49, so " 449"; a sixteenth F5 gives 84 + 5 + 1 = 90, so " 590". Z, Y,
    // X and T are the tied forms of sharp, flat, natural and no accidental, and R is a rest.
    const char* code;
    int redrawRow = 0;  // where a page redraw shows the head when not where it was entered
};

class Entry : public ScoreTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(Entry, StoresTheCodeAndDrawsTheHead) {
    const EntryCase& c = GetParam();
    p.NoteLength = c.length;
    p.DotOn = c.dot;
    p.SharpOn = c.sharp;
    p.FlatOn = c.flat;
    p.NaturalOn = c.natural;
    p.TieOn = c.tie;
    p.RestOn = c.rest;
    for (const char* l = c.keySharps; *l; ++l) p.song.KeySharp[LetterIndex(*l)] = true;
    for (const char* l = c.keyFlats; *l; ++l) p.song.KeyFlat[LetterIndex(*l)] = true;
    // Three measures to a page, so measure 6 is on page (6 + 2) / 3 = 2. Without the turn the same
    // column would write into a measure of page 1.
    if (c.measure > 3) TurnPage(p, (c.measure + 2) / 3);
    Act(c.row, c.column);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(Slot(1, c.measure, c.slot), c.code);
    EXPECT_EQ(p.song.MeasureFill[1][c.measure], c.length);
    EXPECT_EQ(p.CurrentMeasure, c.measure);
    // The song grows to the measure written even when the measures before it are blank, as in the
    // case that writes only measure 6.
    EXPECT_EQ(p.song.MeasureCount, c.measure);
    EXPECT_NE(Char(c.row, c.column), StaffBackground(c.row, c.column));
    EXPECT_EQ(p.Cursor.row, c.row);
    EXPECT_EQ(p.Cursor.column, c.column);
    // The accidentals, tie and rest last for one note. DotOn is left out because it belongs with
    // the note length and stays selected.
    EXPECT_FALSE(p.SharpOn || p.FlatOn || p.NaturalOn || p.TieOn || p.RestOn);
    EXPECT_FALSE(p.SongSaved);
    EXPECT_EQ(h.clock, 0.25);
    // What was entered is what a page redraw shows.
    auto entered = p.Video;
    // Switched off so that a dot on the redrawn page has to come from the stored code and not from
    // the button that is still on.
    p.DotOn = false;
    RedrawPage(p);
    // The code keeps the sounding pitch, not the row. A written sharp on B with B flat in the key
    // is stored as '#' with semitone 10, which reads back as A sharp, so the head moves from row 7
    // to row 8 and the cell by cell comparison cannot hold.
    if (c.redrawRow) {
        EXPECT_EQ(CellChar(p, c.redrawRow, c.column), 219);
        return;
    }
    // Video is a flat array of 80-column rows while rows and columns count from 1, hence the two
    // subtractions. The low byte is the character; colour is not compared here.
    for (int r = 3; r <= 23; ++r)
        for (int col = 7; col <= 79; ++col)
            EXPECT_EQ(CellChar(p, r, col), entered[(r - 1) * 80 + col - 1] & 0xFF) << r << "," << col;
}

// Several options set at once show which one wins: sharp comes before flat and natural, and a rest
// drops a pending sharp yet still takes the key signature into its number, F sharp with length 2
// giving 72 + 6 + 1 = 79.
INSTANTIATE_TEST_SUITE_P(
    Codes, Entry,
    ::testing::Values(
        EntryCase{"quarter_c4", 4, 0, 0, 0, 0, 0, 0, "", "", 13, 7, 1, 1, " 449"},
        EntryCase{"whole", 16, 0, 0, 0, 0, 0, 0, "", "", 13, 10, 1, 4, " 401"},
        EntryCase{"sixteenth_in_measure_2", 1, 0, 0, 0, 0, 0, 0, "", "", 3, 35, 2, 5, " 590"},
        EntryCase{"dotted_eighth_sharp_tied", 3, 1, 1, 0, 0, 1, 0, "", "", 10, 20, 1, 14, "Z467"},
        EntryCase{"flat_d", 8, 0, 0, 1, 0, 0, 0, "", "", 12, 12, 1, 6, "b426"},
        EntryCase{"flat_tied", 2, 0, 0, 1, 0, 1, 0, "", "", 12, 12, 1, 6, "Y474"},
        EntryCase{"natural_tied", 4, 0, 0, 0, 1, 1, 0, "F", "", 10, 12, 1, 6, "X454"},
        EntryCase{"tie_alone", 4, 0, 0, 0, 0, 1, 0, "", "", 9, 12, 1, 6, "T456"},
        EntryCase{"sharp_before_flat", 4, 0, 1, 1, 1, 0, 0, "", "", 9, 12, 1, 6, "#457"},
        EntryCase{"key_f_sharp_plain", 4, 0, 0, 0, 0, 0, 0, "F", "", 10, 12, 1, 6, " 455"},
        EntryCase{"key_f_sharp_natural", 4, 0, 0, 0, 1, 0, 0, "F", "", 10, 12, 1, 6, "%454"},
        EntryCase{"key_b_flat_written_sharp", 4, 0, 1, 0, 0, 0, 0, "", "B", 7, 12, 1, 6, "#459",
                  8},
        EntryCase{"b_sharp_on_row_14", 4, 0, 1, 0, 0, 0, 0, "", "", 14, 12, 1, 6, "#449"},
        EntryCase{"f_flat_on_row_3", 4, 0, 0, 1, 0, 0, 0, "", "", 3, 12, 1, 6, "b553"},
        EntryCase{"rest_on_g4", 4, 0, 0, 0, 0, 0, 1, "", "", 9, 12, 1, 6, "R456"},
        EntryCase{"rest_ignores_a_pending_sharp", 4, 0, 1, 0, 0, 0, 1, "", "", 10, 12, 1, 6, "R454"},
        EntryCase{"rest_follows_the_key", 2, 0, 0, 0, 0, 0, 1, "F", "", 10, 12, 1, 6, "R479"},
        EntryCase{"dotted_rest", 12, 1, 0, 0, 0, 0, 1, "", "", 9, 12, 1, 6, "R420"},
        EntryCase{"dotted_at_53_dot_in_54", 6, 1, 0, 0, 0, 0, 0, "", "", 13, 53, 2, 23, " 437"},
        EntryCase{"plain_at_29", 4, 0, 0, 0, 0, 0, 0, "", "", 13, 29, 1, 23, " 449"},
        EntryCase{"page_2_measure_6", 4, 0, 0, 0, 0, 0, 0, "", "", 13, 60, 6, 5, " 449"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoteEntry, DotAtColumn53LandsInColumn54) {
    p.NoteLength = 6;
    p.DotOn = true;
    Act(13, 53);
    // Column 54 is slot 24, which cannot hold a note of its own but has room for the dot of a note
    // in slot 23.
    EXPECT_EQ(Char(13, 54), 7);
    EXPECT_EQ(Attr(13, 54), 112);
}

TEST_F(NoteEntry, SixteenSixteenthsFitTheSeventeenthIsRefused) {
    p.NoteLength = 1;
    // Sixteen columns, slots 1 to 16, each with a length of 1. The measure is then full by length
    // while slots 17 to 23 are still blank, so the next refusal is about time and not about space.
    for (int column = 7; column <= 22; ++column) Act(13, column);
    EXPECT_EQ(p.song.MeasureFill[1][1], 16);
    EXPECT_EQ(Beeps(), 0);
    std::string before = MeasureText(p, 1, 1);
    Act(11, 23);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(p.song.MeasureFill[1][1], 16);
    EXPECT_EQ(MeasureText(p, 1, 1), before);
    EXPECT_EQ(Char(11, 23), 196);
    // TextFill adds up the lengths in the stored codes, an independent check on the running count
    // in MeasureFill.
    EXPECT_EQ(TextFill(1, 1), 16);
}

TEST_F(NoteEntry, RefusedEntryStillConsumesTheSelections) {
    const int lengths[] = {8, 4, 2};
    for (int k = 0; k < 3; ++k) {
        p.NoteLength = lengths[k];
        Act(13, 7 + k);
    }
    // 8 + 4 + 2 leaves room for 2 sixteenths, so the half note tried below would bring the measure
    // to 22.
    ASSERT_EQ(p.song.MeasureFill[1][1], 14);
    h.sounds.clear();
    p.TieOn = true;
    p.SharpOn = true;
    // Setting the flags directly does not paint the buttons, so they are drawn here as selected.
    // Otherwise the colour checks below could pass without the entry having reset anything.
    PrintAt(p, "On", 25, 22, 15);
    PrintAt(p, "Off", 25, 27, 31);
    PrintAt(p, "#", 25, 42, 15);
    p.SongSaved = true;
    p.NoteLength = 8;
    Act(13, 12);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(p.song.MeasureFill[1][1], 14);
    EXPECT_EQ(Slot(1, 1, 6), "    ");
    EXPECT_FALSE(p.TieOn);
    EXPECT_FALSE(p.SharpOn);
    // Even a refused entry marks the song as unsaved.
    EXPECT_FALSE(p.SongSaved);
    struct Button { int column; const char* text; int colour; };
    // Colour 15 marks the selected choice and 31 the ones not selected: both On/Off pairs must
    // come back to "Off" and the three accidentals to unselected.
    const Button buttons[] = {{22, "On", 31},  {27, "Off", 15}, {32, "On", 31}, {37, "Off", 15},
                              {42, "#", 31},   {45, "%", 31},   {48, "b", 31}};
    for (const Button& b : buttons) {
        EXPECT_EQ(ScreenText(p, 25, b.column, int(std::string(b.text).size())), b.text);
        EXPECT_EQ(Attr(25, b.column), b.colour) << b.column;
    }
}

TEST_F(NoteEntry, CommonStartRaisesVoicesAndStartsTheMeasureEvenWhenRefused) {
    p.CurrentVoice = 3;
    UpdateVoiceColour(p);
    Act(13, 54);  // slot 24 of measure 2
    EXPECT_EQ(Beeps(), 1);
    // The measure raised MeasureCount, and being empty in every voice it is
    // no part of the song after all.
    EXPECT_EQ(p.song.MeasureCount, 0);
    EXPECT_EQ(p.song.VoicesUsed, 3);
    EXPECT_EQ(p.CurrentMeasure, 2);
    // The measure has been started: its text is 23 slots of 4 blanks, 92 characters, instead of an
    // empty string.
    EXPECT_EQ(p.song.MeasureNotes[3][2], std::string(92, ' '));
    EXPECT_EQ(p.song.MeasureFill[3][2], 0);
    EXPECT_EQ(p.Cursor.row, 13);
    EXPECT_EQ(p.Cursor.column, 54);
    // With music after it the song keeps its measures.
    Act(13, 60);
    // The same refused entry again, this time with a note in measure 3, so the trimming of empty
    // measures at the end stops there and the count is 3.
    Act(13, 54);
    EXPECT_EQ(p.song.MeasureCount, 3);
}

// ---- Refusals: the model and the staff stay as they were

struct RefusalCase {
    const char* name;
    // Prepares the state before the refused action; null means the fixture's starting state will
    // do. It is a plain function pointer, so the lambdas in the table cannot capture anything.
    void (*setup)(ScoreTest&);
    int row, column;
};

class Refusal : public ScoreTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, BeepsAndChangesNothing) {
    const RefusalCase& c = GetParam();
    if (c.setup) c.setup(*this);
    // The setup makes real entries, so sounds recorded so far are dropped and the single beep
    // counted below belongs to the action under test.
    h.sounds.clear();
    std::array<std::string, 4> texts;
    std::array<int, 4> fills;
    // Taken after the setup, which may have changed the current voice. Index 0 of the arrays is
    // unused, since measures count from 1.
    for (int m = 1; m <= 3; ++m) texts[m] = MeasureText(p, p.CurrentVoice, m);
    for (int m = 1; m <= 3; ++m) fills[m] = p.song.MeasureFill[p.CurrentVoice][m];
    // Kept separately because some setups switch to voice 2 and then act on cells that belong to
    // voice 1, whose text must not change either.
    std::string voice1 = MeasureText(p, 1, 1);
    auto screen = StaffCells();
    // Remembered before Act, which clears the request even when it refuses.
    bool deleting = p.DeleteRequest;
    Act(c.row, c.column);
    EXPECT_EQ(Beeps(), 1);
    for (int m = 1; m <= 3; ++m) {
        EXPECT_EQ(MeasureText(p, p.CurrentVoice, m), texts[m]) << m;
        EXPECT_EQ(p.song.MeasureFill[p.CurrentVoice][m], fills[m]) << m;
    }
    EXPECT_EQ(MeasureText(p, 1, 1), voice1);
    EXPECT_EQ(StaffCells(), screen);
    EXPECT_FALSE(p.DeleteRequest);
    // The cursor must stay in the refused column for a delete and for staff columns. Plain actions
    // on a bar line or left of column 7 are exempt, so this test says nothing about the cursor
    // there.
    if (deleting || (c.column >= 7 && c.column != 30 && c.column != 55)) {
        EXPECT_EQ(p.CursorColumn, c.column);
    }
}

void NoteAt13_10(ScoreTest& t) { t.Act(13, 10); }
// The same note of voice 1, then voice 2 is the one being edited.
void NoteAt13_10ThenVoice2(ScoreTest& t) {
    t.Act(13, 10);
    t.p.CurrentVoice = 2;
    UpdateVoiceColour(t.p);
}
// A dotted quarter C#4, tied: '#' at 9, head 13/10, stem 12 and 11, dot 13/11, tie 12/11;
// and a voice 2 note at column 15.
void DecoratedNote(ScoreTest& t) {
    // SharpOn and TieOn are used up by the first note while DotOn and the length stay, so the
    // voice 2 note at column 15 is a dotted quarter as well.
    t.p.NoteLength = 6;
    t.p.DotOn = true;
    t.p.SharpOn = true;
    t.p.TieOn = true;
    t.Act(13, 10);
    t.p.CurrentVoice = 2;
    UpdateVoiceColour(t.p);
    t.Act(13, 15);
    // Back to voice 1, so that the head at column 15 belongs to a voice other than the one being
    // edited.
    t.p.CurrentVoice = 1;
    UpdateVoiceColour(t.p);
    // Has to come last: set any earlier, one of the entries above would be taken as a deletion.
    t.p.DeleteRequest = true;
}

// Entry refusals come first, then deletions. For a sharp the cell to the left is what counts, so
// column 31 fails because of the bar line at 30. For a dot or tie it is the cell to the right, so
// column 29 fails for the same bar line. Of a note's cells only the head can be deleted.
INSTANTIATE_TEST_SUITE_P(
    Staff, Refusal,
    ::testing::Values(
        RefusalCase{"measure_full",
                    [](ScoreTest& t) {
                        t.p.NoteLength = 16;
                        t.Act(13, 7);
                        t.p.NoteLength = 1;
                    },
                    11, 10},
        RefusalCase{"over_full_after_a_shorter_signature",
                    [](ScoreTest& t) {
                        // The measure is filled before the signature changes, so the entry under
                        // test meets a fill that was accepted under the earlier signature.
                        t.p.NoteLength = 16;
                        t.Act(13, 7);
                        SetSignature(t.p.song, 4);
                    },
                    11, 10},
        RefusalCase{"slot_24_of_measure_2", nullptr, 13, 54},
        RefusalCase{"slot_24_of_measure_3", nullptr, 13, 79},
        RefusalCase{"occupied_slot", NoteAt13_10, 9, 10},
        RefusalCase{"head_cell_of_an_earlier_voice",
                    NoteAt13_10ThenVoice2,
                    13, 10},
        RefusalCase{"stem_cell_of_an_earlier_voice",
                    NoteAt13_10ThenVoice2,
                    12, 10},
        RefusalCase{"accidental_cell_taken",
                    [](ScoreTest& t) {
                        // The stem of this quarter note covers row 12 of column 10, just where the
                        // sharp of a note at row 12, column 11 would go.
                        t.Act(13, 10);
                        t.p.SharpOn = true;
                    },
                    12, 11},
        RefusalCase{"accidental_next_to_a_bar_line", [](ScoreTest& t) { t.p.SharpOn = true; }, 9,
                    31},
        RefusalCase{"dot_at_29",
                    [](ScoreTest& t) {
                        t.p.NoteLength = 6;
                        t.p.DotOn = true;
                    },
                    13, 29},
        RefusalCase{"dot_on_at_78_even_for_a_sixteenth",
                    [](ScoreTest& t) {
                        // A length of 1 has no dot, yet the refusal follows DotOn alone. Column 78
                        // also differs from column 53, where a dot in the following column is
                        // accepted.
                        t.p.NoteLength = 1;
                        t.p.DotOn = true;
                    },
                    13, 78},
        RefusalCase{"sharp_at_78", [](ScoreTest& t) { t.p.SharpOn = true; }, 13, 78},
        RefusalCase{"tie_at_29", [](ScoreTest& t) { t.p.TieOn = true; }, 13, 29},
        RefusalCase{"octave_1_below_row_13", [](ScoreTest& t) { t.p.CurrentOctave = 1; }, 14, 10},
        RefusalCase{"octave_1_page_turn_row", [](ScoreTest& t) { t.p.CurrentOctave = 1; }, 14, 80},
        RefusalCase{"octave_2_below_row_20", [](ScoreTest& t) { t.p.CurrentOctave = 2; }, 21, 10},
        RefusalCase{"octave_7_row_6_no_pitch", [](ScoreTest& t) { t.p.CurrentOctave = 7; }, 6, 10},
        RefusalCase{"bar_line_30", nullptr, 13, 30},
        RefusalCase{"bar_line_55", nullptr, 13, 55},
        RefusalCase{"clef_area", nullptr, 13, 3},
        RefusalCase{"delete_on_bar_line", [](ScoreTest& t) { t.p.DeleteRequest = true; }, 9, 30},
        RefusalCase{"delete_on_stem", DecoratedNote, 12, 10},
        RefusalCase{"delete_on_stem_top", DecoratedNote, 11, 10},
        RefusalCase{"delete_on_dot", DecoratedNote, 13, 11},
        RefusalCase{"delete_on_tie", DecoratedNote, 12, 11},
        RefusalCase{"delete_on_accidental", DecoratedNote, 13, 9},
        RefusalCase{"delete_on_blank", DecoratedNote, 13, 12},
        RefusalCase{"delete_on_staff_line", DecoratedNote, 11, 12},
        RefusalCase{"delete_on_other_voice", DecoratedNote, 13, 15},
        RefusalCase{"delete_on_slot_24",
                    [](ScoreTest& t) {
                        DecoratedNote(t);
                        // Paints a head in voice 1's colour where no slot exists, so a delete that
                        // trusted the screen alone would reach past the 92 characters of text.
                        PrintAt(t.p, std::string(1, char(219)), 13, 54, 112);
                    },
                    13, 54},
        RefusalCase{"delete_head_over_a_blank_slot",
                    [](ScoreTest& t) {
                        DecoratedNote(t);
                        // A head in the right colour over slot 10, which voice 1 has left blank:
                        // glyph and colour are not enough, the text must hold a note too.
                        PrintAt(t.p, std::string(1, char(219)), 13, 16, 112);
                    },
                    13, 16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoteEntry, AcceptedAtTheOctaveGuardEdges) {
    struct Edge { int octave, row; };
    // The last accepted rows at the low end: row 13 at octave 1 and row 20 at octave 2 are both
    // C1, and the row below each is refused in the table above. Row 14 at octave 7 is B6.
    for (Edge e : {Edge{1, 13}, Edge{2, 20}, Edge{7, 14}}) {
        p.CurrentOctave = e.octave;
        // Adding the row gives columns 20, 27 and 21, separate slots of measure 1, so no entry is
        // refused for an occupied slot.
        Act(e.row, 7 + e.row);
        EXPECT_EQ(Beeps(), 0) << e.octave;
    }
}

// ---- Deleting notes

TEST_F(NoteEntry, DeleteRestoresEveryCellAndMovesLeftOfTheAccidental) {
    auto empty = StaffCells();
    p.NoteLength = 3;
    p.DotOn = true;
    p.SharpOn = true;
    p.TieOn = true;
    Act(10, 20);
    ASSERT_EQ(Slot(1, 1, 14), "Z467");
    p.NoteLength = 4;
    Act(9, 24);
    Delete(10, 20);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(Slot(1, 1, 14), "    ");
    EXPECT_EQ(p.song.MeasureFill[1][1], 4);
    EXPECT_EQ(TextFill(1, 1), 4);
    // The note had a sharp at column 19, so the cursor goes there and not to the head's column 20.
    EXPECT_EQ(p.CursorColumn, 19);
    EXPECT_EQ(p.Cursor.column, 19);
    EXPECT_EQ(p.Cursor.row, 10);
    EXPECT_FALSE(p.DeleteRequest);
    Delete(9, 24);
    EXPECT_EQ(StaffCells(), empty);
    EXPECT_EQ(p.song.MeasureCount, 0);
}

TEST_F(NoteEntry, DeletingASlot1NoteLeavesTheKeyMarkBeforeIt) {
    p.FlatOn = true;
    Act(7, 6);  // B flat in the key signature
    ASSERT_EQ(Char(7, 6), 'b');
    Act(7, 7);
    // The mark is blank because the flat comes from the key signature; 59 = 48 + 10 + 1 holds the
    // lowered pitch. With no accidental of its own, the note has nothing to erase at column 6 and
    // the cursor stays at 7.
    ASSERT_EQ(Slot(1, 1, 1), " 459");
    Delete(7, 7);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(Slot(1, 1, 1), "    ");
    EXPECT_EQ(Char(7, 6), 'b');
    EXPECT_EQ(Char(7, 7), 196);
    EXPECT_EQ(p.CursorColumn, 7);
}

TEST_F(NoteEntry, DeletingFromRow3ErasesDownwards) {
    p.NoteLength = 2;
    p.TieOn = true;
    Act(3, 15);
    // There is no staff above row 3, so the stem runs down through rows 4 and 5 and the tie sits
    // beside it at row 4, where a note lower on the staff has both above the head.
    EXPECT_EQ(Char(4, 16), 26);
    Delete(3, 15);
    for (int r : {3, 4, 5}) EXPECT_EQ(Char(r, 15), StaffBackground(r, 15)) << r;
    EXPECT_EQ(Char(4, 16), ' ');
}

TEST_F(NoteEntry, EraseCoversThreeCellsForVoice1AndStopsAtAnotherColourOtherwise) {
    struct EraseCase { int voice; int cell12, cell11; };
    // Voice 1 shares the staff colour: its erase takes whatever is above.
    for (EraseCase c : {EraseCase{1, ' ', 196}, EraseCase{2, 'x', 'y'}}) {
        ScoreTest::SetUp();
        // SetUp is run again by hand for the second case, and the measure is emptied explicitly so
        // that the whole note fits.
        p.song.MeasureNotes[c.voice][1].clear();
        p.song.MeasureFill[c.voice][1] = 0;
        p.CurrentVoice = c.voice;
        UpdateVoiceColour(p);
        p.NoteLength = 16;
        Act(13, 10);
        // Foreign marks in colour 112 take the three cells above the head. Voice 1 has that same
        // colour, so its erase clears x and y and restores the staff line at row 11; voice 2 stops
        // at x. In both cases z lies beyond the three cells an erase covers.
        PrintAt(p, "x", 12, 10, 112);
        PrintAt(p, "y", 11, 10, 112);
        PrintAt(p, "z", 10, 10, 112);
        Delete(13, 10);
        EXPECT_EQ(Char(13, 10), ' ') << c.voice;
        EXPECT_EQ(Char(12, 10), c.cell12) << c.voice;
        EXPECT_EQ(Char(11, 10), c.cell11) << c.voice;
        EXPECT_EQ(Char(10, 10), 'z') << c.voice;
    }
}

// The song ends where its music ends: measures left empty in every voice at
// the end go, whatever the number of voices. A one-voice song also moves
// CurrentMeasure back one, as its own deletion rule says.
TEST_F(NoteEntry, DeletingTheLastNoteEndsTheSongAtItsLastMusic) {
    struct CountCase {
        const char* name;
        int secondVoice;      // measure of a note of voice 2, or 0
        bool laterMeasure;    // measure 6 has a note too
        int measureCount, currentMeasure;  // after deleting the note of measure 5
    };
    const CountCase cases[] = {
        {"one_voice", 0, false, 0, 4},
        {"two_voices", 1, false, 1, 5},
        {"two_voices_one_left_in_measure_5", 5, false, 5, 5},
        {"not_the_last_measure", 0, true, 6, 5},
    };
    for (const CountCase& c : cases) {
        ScoreTest::SetUp();
        for (int v = 1; v <= 2; ++v)
            for (int m = 1; m <= 6; ++m) {
                p.song.MeasureNotes[v][m].clear();
                p.song.MeasureFill[v][m] = 0;
            }
        p.song.MeasureCount = 0;
        p.song.VoicesUsed = 1;
        p.CurrentVoice = 1;
        UpdateVoiceColour(p);
        TurnPage(p, 1);
        if (c.secondVoice) {
            TurnPage(p, (c.secondVoice + 2) / 3);
            p.CurrentVoice = 2;
            UpdateVoiceColour(p);
            // Column 8 lies in measure 1 of page 1, column 36 in measure 5 of page 2, one column
            // right of voice 1's note so that the two do not collide.
            Act(12, c.secondVoice == 1 ? 8 : 36);
            p.CurrentVoice = 1;
            UpdateVoiceColour(p);
        }
        TurnPage(p, 2);
        if (c.laterMeasure) Act(13, 60);
        Act(13, 35);
        // Deletes voice 1's only note in measure 5. Alone it leaves no music, giving count 0 and
        // current measure 4; with voice 2 in measure 1 the count drops to 1 and the current
        // measure stays 5; with a note in measure 6 nothing is trimmed.
        Delete(13, 35);
        EXPECT_EQ(p.song.MeasureCount, c.measureCount) << c.name;
        EXPECT_EQ(p.CurrentMeasure, c.currentMeasure) << c.name;
    }
}

TEST_F(NoteEntry, BackspacePathThroughNoteOperation) {
    Act(13, 10);
    p.DeleteRequest = true;
    p.CursorRow = 13;
    p.CursorColumn = 10;
    // Calls the operation directly with the cursor placed by hand, without going through Act.
    NoteOperation(p);
    EXPECT_EQ(p.song.MeasureFill[1][1], 0);
    EXPECT_FALSE(p.DeleteRequest);
    p.DeleteRequest = true;
    // Column 6 is the key signature column, where there is no note to delete: a beep, and the
    // request is dropped.
    p.CursorColumn = 6;
    NoteOperation(p);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_FALSE(p.DeleteRequest);
}

TEST_F(NoteEntry, ARefusedDeleteLeavesNoPendingDeletion) {
    p.DeleteRequest = true;
    Act(13, 30);
    EXPECT_EQ(Beeps(), 1);
    // If the refused request were still pending, this click would be taken as a deletion and slot
    // 4 would stay blank.
    Act(13, 10);
    EXPECT_EQ(Slot(1, 1, 4), " 449");
}

// ---- Clearing a measure

TEST_F(NoteEntry, ClearMeasureEmptiesOneVoiceOfOneMeasure) {
    Act(13, 35);
    Act(11, 40);
    Act(13, 10);
    p.CurrentVoice = 2;
    UpdateVoiceColour(p);
    Act(9, 38);
    p.CurrentVoice = 1;
    UpdateVoiceColour(p);
    p.SongSaved = true;
    // The entries above have already moved the fake clock, so it is reset to measure the pause of
    // the clearing alone.
    h.clock = 0;
    p.ClearMeasureRequest = true;
    // No note stands at this cell: the column picks measure 2 and the current voice picks whose
    // notes go.
    Act(20, 45);
    EXPECT_FALSE(p.ClearMeasureRequest);
    EXPECT_EQ(p.song.MeasureNotes[1][2], std::string(92, ' '));
    EXPECT_EQ(p.song.MeasureFill[1][2], 0);
    EXPECT_EQ(Slot(1, 1, 4), " 449");
    EXPECT_EQ(Slot(2, 2, 8), " 456");
    EXPECT_EQ(p.song.MeasureFill[2][2], 4);
    // Voice 2's note at column 38 keeps measure 2 in the song.
    EXPECT_EQ(p.song.MeasureCount, 2);
    EXPECT_EQ(p.song.VoicesUsed, 2);
    EXPECT_FALSE(p.SongSaved);  // what was cleared is not in the saved song
    EXPECT_EQ(Char(13, 35), ' ');
    EXPECT_EQ(Char(11, 40), 196);
    EXPECT_EQ(Char(9, 38), 219);
    EXPECT_EQ(Attr(9, 38), 116);
    EXPECT_EQ(Char(13, 10), 219);
    EXPECT_EQ(p.CurrentMeasure, 1);  // the information line's first measure
    EXPECT_EQ(h.clock, 0.25);

    p.SongSaved = true;
    p.ClearMeasureRequest = true;
    // Clearing a measure that is already empty changes no music, so the saved flag survives.
    Act(20, 45);
    EXPECT_TRUE(p.SongSaved);
}

// ---- Pages

struct PageCase {
    const char* name;
    int page, lastPage;
    int row, column;
    int newPage, newLastPage;
};

class PageTurn : public ScoreTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageTurn, TurnsAndStopsAtTheEnds) {
    const PageCase& c = GetParam();
    // The page numbers are set directly, without drawing, so the checks below see only what the
    // turn itself produces.
    p.CurrentPage = c.page;
    p.LastPage = c.lastPage;
    Act(c.row, c.column);
    EXPECT_EQ(p.CurrentPage, c.newPage);
    EXPECT_EQ(p.LastPage, c.newLastPage);
    // The first measure of the page: page 4 begins at 3 * 4 - 2 = 10.
    EXPECT_EQ(p.CurrentMeasure, 3 * c.newPage - 2);
    EXPECT_EQ(p.CursorRow, 9);
    EXPECT_EQ(p.CursorColumn, 7);
    // The song has no measures: its last page is page 1.
    const std::string page = "Page#" + NumberText(c.newPage) + "/1 ";
    EXPECT_EQ(ScreenText(p, 2, 2, int(page.size())), page);
    EXPECT_EQ(h.clock, 0.15);
    EXPECT_EQ(Beeps(), 0);
}

// Column 1 goes back and column 80 forward. Rows 9 and 20 move by one page, while row 13 at the
// left jumps to the first page and rows 12 and 14 at the right jump to the last page visited,
// which is not raised by the jump. Stepping forward raises LastPage when needed and stops at page
// 20.
INSTANTIATE_TEST_SUITE_P(
    Columns1And80, PageTurn,
    ::testing::Values(PageCase{"back_at_page_1", 1, 1, 9, 1, 1, 1},
                      PageCase{"back", 5, 7, 9, 1, 4, 7},
                      PageCase{"forward_raises_last_page", 1, 1, 9, 80, 2, 2},
                      PageCase{"forward_below_last_page", 5, 7, 20, 80, 6, 7},
                      PageCase{"forward_at_page_20", 20, 20, 9, 80, 20, 20},
                      PageCase{"first_page_jump", 5, 7, 13, 1, 1, 7},
                      PageCase{"last_page_jump", 2, 7, 12, 80, 7, 7},
                      PageCase{"last_page_jump_from_start", 1, 1, 14, 80, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoteEntry, TurnPageRedrawsThatPagesMeasures) {
    TurnPage(p, 2);
    Act(13, 10);  // measure 4
    TurnPage(p, 1);
    EXPECT_EQ(Char(13, 10), ' ');
    TurnPage(p, 2);
    EXPECT_EQ(Char(13, 10), 219);
    EXPECT_EQ(ScreenText(p, 14, 1, 4), " 4  ");
}

TEST_F(NoteEntry, WhichStaffActionsPause) {
    struct PauseCase { int octave, row, column; double pause; };
    // Bar lines, the clef area and the octave limits give no pause. A refusal at slot 24 pauses as
    // long as an accepted note, as does column 6 with no accidental chosen, and page turns take
    // 0.15.
    const PauseCase cases[] = {
        {4, 13, 30, 0},    {4, 13, 55, 0},   {4, 13, 2, 0},     {4, 13, 5, 0},
        {1, 14, 10, 0},    {2, 21, 10, 0},   {4, 13, 10, 0.25}, {4, 13, 54, 0.25},
        {4, 9, 6, 0.25},   {4, 9, 1, 0.15},  {4, 13, 80, 0.15}, {4, 20, 80, 0.15},
    };
    for (const PauseCase& c : cases) {
        p.CurrentOctave = c.octave;
        h.clock = 0;
        Act(c.row, c.column);
        EXPECT_EQ(h.clock, c.pause) << c.octave << " " << c.row << "," << c.column;
    }
}

TEST_F(NoteEntry, NoPauseOutsideTheStaff) {
    for (int row : {1, 2, 24, 25}) Act(row, 40);
    EXPECT_EQ(h.clock, 0);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(p.song.MeasureCount, 0);
}

// ---- Key signature

TEST_F(NoteEntry, SharpAndFlatInColumn6SetTheKeySignature) {
    // The entered row only names a letter. Its mark is drawn at two fixed rows, so F sharp entered
    // at row 10 or at row 3 shows at rows 3 and 17 either way.
    struct KeyCase { int row; bool sharp; int letter; int markRow1, markRow2; char mark; };
    const KeyCase cases[] = {
        {10, true, LetterF, 3, 17, '#'}, {3, true, LetterF, 3, 17, '#'},
        {7, false, LetterB, 7, 21, 'b'}, {13, false, LetterC, 6, 20, 'b'},
        {8, true, LetterA, 8, 15, '#'},  {9, false, LetterG, 9, 16, 'b'},
    };
    for (const KeyCase& c : cases) {
        p.SongSaved = true;
        (c.sharp ? p.SharpOn : p.FlatOn) = true;
        // A pending natural does not stop the key from being set, and it is consumed with the
        // rest.
        p.NaturalOn = true;
        PrintAt(p, c.sharp ? "#" : "b", 25, c.sharp ? 42 : 48, 15);
        Act(c.row, 6);
        EXPECT_TRUE(c.sharp ? p.song.KeySharp[c.letter] : p.song.KeyFlat[c.letter]) << c.row;
        EXPECT_EQ(Char(c.markRow1, 6), c.mark) << c.row;
        EXPECT_EQ(Char(c.markRow2, 6), c.mark) << c.row;
        EXPECT_FALSE(p.SharpOn || p.FlatOn || p.NaturalOn);
        EXPECT_EQ(Attr(25, c.sharp ? 42 : 48), 31);
    }
    EXPECT_EQ(h.clock, 0);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_FALSE(p.SongSaved);  // the key signature is part of the song
}

TEST_F(NoteEntry, KeyMarksBelowRow13ChangeNothing) {
    p.SharpOn = true;
    auto screen = StaffCells();
    Act(15, 6);
    EXPECT_FALSE(p.SharpOn);
    for (bool f : p.song.KeySharp) EXPECT_FALSE(f);
    EXPECT_TRUE(p.SongSaved);
    Act(9, 6);  // neither sharp nor flat: only the pause
    // Exactly one pause: the sharp used at row 15 added none, although it was consumed.
    EXPECT_EQ(h.clock, 0.25);
    for (bool f : p.song.KeyFlat) EXPECT_FALSE(f);
    EXPECT_EQ(StaffCells(), screen);
}

TEST_F(NoteEntry, ClearKeyLetterRestoresBothCells) {
    p.SharpOn = true;
    Act(3, 6);
    p.FlatOn = true;
    Act(10, 6);
    p.FlatOn = true;
    Act(8, 6);
    p.SongSaved = true;
    // The row stands for its letter: row 10 is F4, yet the marks at rows 3 and 17 go and both the
    // sharp and the flat flag of F are lowered. A's flat is left alone.
    ClearKeyLetter(p, 10);
    EXPECT_FALSE(p.song.KeySharp[LetterF]);
    EXPECT_FALSE(p.song.KeyFlat[LetterF]);
    EXPECT_TRUE(p.song.KeyFlat[LetterA]);
    EXPECT_EQ(Char(3, 6), 196);
    EXPECT_EQ(Char(17, 6), 196);
    EXPECT_EQ(Char(8, 6), 'b');
    EXPECT_FALSE(p.SongSaved);
    p.SongSaved = true;
    ClearKeyLetter(p, 12);  // D: nothing set
    EXPECT_TRUE(p.SongSaved);
}

// ---- Sounding notes

TEST_F(NoteEntry, PreviewSoundsWrittenNotesOnly) {
    previews.clear();
    p.SoundOn = true;
    Act(13, 7);
    p.RestOn = true;
    Act(13, 8);
    Act(13, 54);  // refused before storing
    p.NoteLength = 1;
    p.SharpOn = true;
    p.TieOn = true;
    Act(3, 12);  // F#5 sixteenth
    p.SoundOn = false;
    Act(13, 14);
    // Only the two written notes sound: the rest, the refused entry and the note made with sound
    // off are absent. The second number is the one in the stored code, 49 for a quarter C and 84 +
    // 6 + 1 = 91 for a sixteenth F sharp.
    EXPECT_EQ(previews, (std::vector<std::pair<int, int>>{{4, 49}, {5, 91}}));
}

// ---- Measure texts and fills always agree

TEST_F(NoteEntry, FillsAgreeWithTextsOverManyEdits) {
    static const int kLengths[] = {16, 12, 8, 6, 4, 3, 2, 1};
    // A fixed seed gives the same edits on each run, so the step number printed by a failure is
    // enough to find it again. The unsigned arithmetic wraps by definition, and the upper bits are
    // used because the low bits of such a generator repeat quickly.
    unsigned seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    };
    for (int step = 0; step < 3000; ++step) {
        p.CurrentVoice = 1 + next(3);
        UpdateVoiceColour(p);
        p.NoteLength = kLengths[next(8)];
        // The dot has to agree with the length: 3, 6 and 12 are the dotted ones.
        p.DotOn = p.NoteLength == 3 || p.NoteLength == 6 || p.NoteLength == 12;
        p.SharpOn = next(4) == 0;
        p.FlatOn = next(4) == 0;
        p.TieOn = next(4) == 0;
        p.RestOn = !p.TieOn && next(5) == 0;
        if (next(3) == 0) p.DeleteRequest = true;
        if (next(200) == 0) p.ClearMeasureRequest = true;
        // Rows 3 to 23 and columns 7 to 79 include bar lines, slot 24 and occupied cells, so
        // refusals are mixed in with the edits. Columns 1 and 80 are left out, so the page does
        // not turn and measures 1 to 3 are the ones to check.
        Act(3 + next(21), 7 + next(73));
        for (int v = 1; v <= 3; ++v)
            for (int m = 1; m <= 3; ++m) {
                ASSERT_EQ(p.song.MeasureFill[v][m], TextFill(v, m)) << step;
                ASSERT_LE(p.song.MeasureFill[v][m], 16) << step;
                // A measure's text is either empty, when it has not been started, or the full 92
                // characters; a partial length would shift the slots.
                ASSERT_TRUE(p.song.MeasureNotes[v][m].empty() || p.song.MeasureNotes[v][m].size() == 92);
            }
    }
}

}  // namespace
