/*
 * Reads the text screen back cell by cell after the drawing routines have run: first the empty
 * staff and information line, then single stored notes, then whole pages. DrawStoredNote turns one
 * code into a head or rest, stem, accidental, dot and tie at a given column, and RedrawPage does
 * so for the measures and voices of the current page. Where marks meet in one cell, the tests fix
 * which of them stays. The fixture has already drawn the staff and information line before each
 * test, so a test changes the song or program state and redraws only what it needs.
 */
#include <vector>

#include "score_fixture.h"

namespace {

using StaffDisplay = ScoreTest;

TEST_F(StaffDisplay, EmptyStaffCellByCell) {
    struct Cell { int row, column, character; };
    const Cell cells[] = {
        {3, 1, 214},   {3, 2, 196},  {3, 79, 196},  {3, 80, 191},  {3, 30, 194},  {3, 55, 194},
        {4, 1, 186},   {4, 80, 179}, {4, 30, 179},  {4, 40, ' '},  {5, 1, 199},   {5, 80, 180},
        {5, 30, 197},  {7, 55, 197}, {9, 30, 197},  {9, 40, 196},  {11, 1, 211},  {11, 80, 217},
        {11, 30, 193}, {12, 1, ' '}, {12, 30, ' '}, {13, 40, ' '}, {14, 80, ' '}, {15, 1, 214},
        {15, 55, 194}, {16, 1, 186}, {19, 80, 180}, {21, 30, 197}, {22, 55, 179}, {23, 1, 211},
        {23, 30, 193}, {23, 80, 217}, {10, 6, ' '}, {11, 6, 196},
    };
    // Drawing uses character codes for the frame, lines and bar lines. Row 13 between the two
    // staves stays blank, and the bar lines in columns 30 and 55 join each staff's top and bottom
    // edge.
    for (const Cell& c : cells) {
        EXPECT_EQ(Char(c.row, c.column), c.character) << c.row << "," << c.column;
        EXPECT_EQ(Attr(c.row, c.column), 112) << c.row << "," << c.column;
    }
    std::string treble, cleff;
    for (int r = 4; r <= 9; ++r) treble += char(Char(r, 2));
    for (int r = 16; r <= 22; ++r) cleff += char(Char(r, 2));
    EXPECT_EQ(treble, "TREBLE");
    EXPECT_EQ(cleff, "G:CLEFF");
    // The two words run down column 2 inside the frame, so the border rows above and below them
    // must keep their line character.
    EXPECT_EQ(Char(3, 2), 196);
    EXPECT_EQ(Char(23, 2), 196);
}

TEST_F(StaffDisplay, InfoLine) {
    EXPECT_EQ(ScreenText(p, 2, 2, 12), "Page# 1/1   ");
    EXPECT_EQ(ScreenText(p, 2, 14, 8), "Voice# 1");
    EXPECT_EQ(ScreenText(p, 2, 23, 9), "Octave# 4");
    EXPECT_EQ(ScreenText(p, 2, 35, 19), "Title: UNTITLED.SVT");
    EXPECT_EQ(ScreenText(p, 2, 58, 21), "Instrument = PIANOJ  ");
    EXPECT_EQ(Char(12, 2), 'M');
    EXPECT_EQ(ScreenText(p, 14, 1, 4), " 1  ");
    std::string upper, lower;
    for (int r = 6; r <= 8; ++r) upper += char(Char(r, 4));
    for (int r = 18; r <= 20; ++r) lower += char(Char(r, 4));
    EXPECT_EQ(upper, "4/4");
    EXPECT_EQ(lower, "4/4");

    // The second drawing goes over the first without clearing the screen. Shorter values such as
    // BASS after PIANOJ therefore need padding, or old letters would remain.
    p.CurrentPage = 12;
    p.CurrentVoice = 2;
    UpdateVoiceColour(p);
    p.CurrentOctave = 3;
    p.song.VoiceInstrumentName[2] = "BASS";
    p.SongTitle = "A.SVT";
    SetSignature(p.song, 3);
    ShowInfoLine(p);
    // ShowInfoLine also sets the current measure to the first one of the page: 3 * 12 - 2 = 34.
    EXPECT_EQ(p.CurrentMeasure, 34);
    EXPECT_EQ(ScreenText(p, 2, 2, 12), "Page# 12/1  ");
    EXPECT_EQ(ScreenText(p, 2, 13, 9), " Voice# 2");
    // The voice colour starts at the word itself; the blank before it keeps the plain attribute
    // 112.
    EXPECT_EQ(Attr(2, 13), 112);
    EXPECT_EQ(Attr(2, 14), 116);
    EXPECT_EQ(ScreenText(p, 2, 23, 9), "Octave# 3");
    EXPECT_EQ(ScreenText(p, 2, 42, 12), "A.SVT       ");
    EXPECT_EQ(ScreenText(p, 2, 58, 21), "Instrument = BASS    ");
    EXPECT_EQ(ScreenText(p, 14, 1, 4), " 34 ");
    EXPECT_EQ(Char(6, 4), '6');
    EXPECT_EQ(Char(20, 4), '8');
}

// The page of the song's last measure follows the page shown: the longest
// pair still leaves a blank before the voice.
TEST_F(StaffDisplay, InfoLineNamesTheSongsLastPage) {
    // The last page is the measure count divided by three, rounded up, and at least 1. So 18
    // measures give 6, 19 give 7, and an empty song still shows 1.
    struct Case { int page, measures; const char* text; } cases[] = {
        {4, 16, "Page# 4/6   "}, {4, 18, "Page# 4/6   "}, {4, 19, "Page# 4/7   "},
        {12, 60, "Page# 12/20 "}, {1, 1, "Page# 1/1   "}, {20, 0, "Page# 20/1  "},
    };
    for (const Case& c : cases) {
        p.CurrentPage = c.page;
        p.song.MeasureCount = c.measures;
        ShowInfoLine(p);
        EXPECT_EQ(ScreenText(p, 2, 2, 20), std::string(c.text) + "Voice# 1") << c.page << "/" << c.measures;
    }
    // A change of the song's end alone: ShowSongEnd puts the line right.
    p.song.MeasureCount = 30;
    ShowSongEnd(p);
    EXPECT_EQ(ScreenText(p, 2, 2, 12), "Page# 20/10 ");
    p.song.MeasureCount = 4;
    // Going from 10 pages to 2 must also blank the second digit, or the line would read 20/20.
    ShowSongEnd(p);
    EXPECT_EQ(ScreenText(p, 2, 2, 12), "Page# 20/2  ");
}

TEST_F(StaffDisplay, OverlongNamesStayOnTheInfoLine) {
    p.song.VoiceInstrumentName[1] = "VERYLONGNAME";
    p.SongTitle = "ABCDEFGHIJKLMNOP.SVT";
    auto before = ScreenText(p, 3, 1, 80);
    // The instrument name has eight columns and ends in column 78. Text running past column 80
    // would show up in row 3, which is why that row is compared before and after.
    ShowInfoLine(p);
    EXPECT_EQ(ScreenText(p, 3, 1, 80), before);
    EXPECT_EQ(ScreenText(p, 2, 58, 21), "Instrument = VERYLONG");
    EXPECT_EQ(ScreenText(p, 2, 42, 12), "ABCDEFGHIJK~");  // cut as the picker cuts
    // Exactly twelve characters fill the title field, so this name is shown whole, without the cut
    // mark.
    p.SongTitle = "ABCDEFGH.SVT";
    ShowInfoLine(p);
    EXPECT_EQ(ScreenText(p, 2, 42, 12), "ABCDEFGH.SVT");
}

// Where a stored code is drawn: the head row in column 10, 0 for not drawn.
struct RowCase {
    const char* name;
    const char* code;
    const char* keySharps;  // letters with KeySharp set
    const char* keyFlats;
    int octave;  // CurrentOctave
    int row;
};

// The position in this string is the index used by KeySharp and KeyFlat. The letter must be one of
// the seven, since a failed search would give an index outside those arrays.
int LetterIndex(char c) { return std::string("CDEFGAB").find(c); }

class StoredNoteRow : public ScoreTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(StoredNoteRow, HeadLandsOnItsRow) {
    const RowCase& c = GetParam();
    for (const char* l = c.keySharps; *l; ++l) p.song.KeySharp[LetterIndex(*l)] = true;
    for (const char* l = c.keyFlats; *l; ++l) p.song.KeyFlat[LetterIndex(*l)] = true;
    p.CurrentOctave = c.octave;
    std::string code = c.code;
    // The band counts octaves downwards from the one above the current octave. With current octave
    // 4, a code in octave 5 gives 0, octave 4 gives 1 and octave 2 gives 3.
    int band = c.octave + 1 - (code[1] - '0');
    int semitone = (std::stoi(code.substr(2)) - 1) % 12;
    int index = std::stoi(code.substr(2));
    // RowFromPitch is asked only for values it can place. Index 97 would wrap to semitone 0 and
    // come back as the row of C, although DrawStoredNote must draw nothing for it.
    if (band >= BandUpper && band <= BandBottom && index >= 1 && index <= 96) {
        EXPECT_EQ(RowFromPitch(p, band, semitone, code[0]), c.row);
    }

    DrawStoredNote(p, code, 10);
    // A drawn head must differ from the empty staff. The two rows on either side of it are left
    // unchecked because the stem may use them; for row 0 the whole column must be untouched.
    for (int r = 3; r <= 23; ++r) {
        bool background = Char(r, 10) == StaffBackground(r, 10);
        if (r == c.row) {
            EXPECT_FALSE(background) << "row " << r;
        } else if (c.row == 0 || r < c.row - 2 || r > c.row + 2) {
            EXPECT_TRUE(background) << "row " << r;
        }
    }
}

// Rows step by letter, not by semitone: C4 is row 13, D4 row 12, B4 row 7. A modifier or key
// signature can therefore put the same pitch on different rows, as index 50 shows: not drawn when
// plain, on the C row with C sharp in the key, on the D row with D flat.
INSTANTIATE_TEST_SUITE_P(
    KeySignatures, StoredNoteRow,
    ::testing::Values(
        RowCase{"middle_c", " 449", "", "", 4, 13},
        RowCase{"f5_top_line", " 590", "", "", 4, 3},
        RowCase{"g2_bottom_line", " 256", "", "", 4, 23},
        RowCase{"g_above_bands", " 556", "", "", 4, 0},
        RowCase{"g_in_view_an_octave_up", " 556", "", "", 5, 9},
        RowCase{"f_below_bands", " 254", "", "", 4, 0},
        RowCase{"f_in_view_an_octave_down", " 254", "", "", 3, 17},
        RowCase{"b_sharp_on_b_row", "#449", "", "", 4, 14},
        RowCase{"f_flat_on_f_row", "b553", "", "", 4, 3},
        RowCase{"c_flat_on_c_row", "b460", "", "", 4, 6},
        RowCase{"c_sharp_plain_not_drawn", " 450", "", "", 4, 0},
        RowCase{"c_sharp_by_key_c", " 450", "C", "", 4, 13},
        RowCase{"d_flat_by_key_d", " 450", "", "D", 4, 12},
        RowCase{"natural_f_on_e_row_with_key_e", "%454", "E", "", 4, 11},
        RowCase{"g_flat_on_f_row_with_key_f", "b455", "F", "", 4, 10},
        RowCase{"written_sharp_beats_key_flat", "#457", "", "A", 4, 9},
        RowCase{"b_flat_by_key", " 459", "", "B", 4, 7},
        RowCase{"bottom_band_tries_flat_first", " 255", "F", "G", 4, 23},
        RowCase{"bottom_band_f_sharp_not_drawn", " 255", "F", "", 4, 0},
        RowCase{"middle_band_tries_sharp_first", " 455", "F", "G", 4, 10},
        RowCase{"index_out_of_range", " 497", "", "", 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StaffDisplay, GlyphsStemsDotsAndTies) {
    DrawStoredNote(p, " 449", 10);  // quarter C4: stem up
    EXPECT_EQ(Char(13, 10), 219);
    EXPECT_EQ(Char(12, 10), 179);
    EXPECT_EQ(Char(11, 10), 179);
    EXPECT_EQ(Char(10, 10), ' ');
    DrawStoredNote(p, " 590", 12);  // sixteenth F5: stem down
    EXPECT_EQ(Char(3, 12), 254);
    EXPECT_EQ(Char(4, 12), 179);
    EXPECT_EQ(Char(5, 12), 174);
    // Index 67 is class 6, semitone 6. The accidental takes the column to the left, the dot the
    // column to the right, and the tie sits beside the stem, one row from the dot.
    DrawStoredNote(p, "Z467", 20);  // dotted eighth F#4, sharp, tied
    EXPECT_EQ(Char(10, 19), '#');
    EXPECT_EQ(Char(10, 20), 220);
    EXPECT_EQ(Char(8, 20), 60);
    EXPECT_EQ(Char(10, 21), 7);
    EXPECT_EQ(Char(9, 21), 26);
    DrawStoredNote(p, "T401", 40);  // whole C4 tied: one character
    EXPECT_EQ(Char(13, 40), 79);
    EXPECT_EQ(Char(12, 40), ' ');
    EXPECT_EQ(Char(12, 41), 26);
    // The tie follows the stem's direction. Here the stem goes down, so the tie is in row 5 and
    // the staff line in row 3 stays visible.
    DrawStoredNote(p, "Y576", 45);  // eighth E flat 5, tied: stem down from row 4
    EXPECT_EQ(Char(4, 44), 'b');
    EXPECT_EQ(Char(4, 45), 220);
    EXPECT_EQ(Char(5, 45), 179);
    EXPECT_EQ(Char(6, 45), 60);
    EXPECT_EQ(Char(5, 46), 26);
    EXPECT_EQ(Char(3, 46), 196);
}

// A rest is drawn as a rest, never as a note: the whole rest hangs from its
// row, the half rest sits on it, and a dotted rest is its rest with the dot.
// No rest has a stem or a note head's character.
TEST_F(StaffDisplay, RestsAreDrawnAsRestsWithTheirDots) {
    struct Rest { const char* code; int column; int glyph; bool dot; };
    // Each index is 8 more than a multiple of 12, which is semitone 7, so in octave 4 the rests
    // all stand on the G row, 9. Columns are two apart to leave the cell on the right free for a
    // dot.
    const Rest rests[] = {
        {"R408", 10, 223, false}, {"R420", 12, 22, true},   {"R432", 14, 22, false},
        {"R444", 16, 125, true},  {"R456", 18, 125, false}, {"R468", 20, 13, true},
        {"R480", 22, 13, false},  {"R492", 24, 14, false},
    };
    const int kNoteHeads[] = {79, 219, 220, 254};
    for (const Rest& r : rests) {
        DrawStoredNote(p, r.code, r.column);
        EXPECT_EQ(Char(9, r.column), r.glyph) << r.code;
        EXPECT_EQ(std::count(std::begin(kNoteHeads), std::end(kNoteHeads), r.glyph), 0) << r.code;
        EXPECT_EQ(Char(8, r.column), ' ') << r.code;
        EXPECT_EQ(Char(10, r.column), ' ') << r.code;
        // Row 9 is a staff line, so without a dot the line character must still show beside the
        // rest.
        EXPECT_EQ(Char(9, r.column + 1), r.dot ? 7 : 196) << r.code;
        EXPECT_EQ(Attr(9, r.column), 112) << r.code;
    }
}

TEST_F(StaffDisplay, EarlierVoiceKeepsASharedCell) {
    p.song.VoicesUsed = 2;
    p.song.MeasureNotes[1][1] = std::string(92, ' ');
    p.song.MeasureNotes[2][1] = std::string(92, ' ');
    p.song.MeasureNotes[1][1].replace(12, 4, " 449");  // slot 4: column 10
    p.song.MeasureNotes[2][1].replace(12, 4, "Z438");  // dotted quarter C#4, tied
    p.song.MeasureNotes[2][1].replace(16, 4, " 453");  // quarter E4 at column 11
    p.CurrentVoice = 2;
    UpdateVoiceColour(p);
    RedrawPage(p);
    EXPECT_EQ(Char(13, 10), 219);
    EXPECT_EQ(Attr(13, 10), 112);
    EXPECT_EQ(Attr(12, 10), 112);  // voice 2's stem stopped at the voice 1 head
    EXPECT_EQ(Char(13, 9), '#');
    // The sharp belongs to voice 2 but is drawn in the plain attribute 112, while the dot and tie
    // beside it use that voice's colour, 116.
    EXPECT_EQ(Attr(13, 9), 112);
    EXPECT_EQ(Char(13, 11), 7);
    EXPECT_EQ(Attr(13, 11), 116);
    EXPECT_EQ(Char(12, 11), 26);
    EXPECT_EQ(Attr(12, 11), 116);
    EXPECT_EQ(Char(11, 11), 219);  // the E head itself
    EXPECT_EQ(Attr(11, 11), 116);
    // RedrawPage draws the notes of both voices in their own colours and must leave the voice
    // being edited, and its colour, as they were.
    EXPECT_EQ(p.CurrentVoice, 2);
    EXPECT_EQ(p.VoiceColour, 116);
}

TEST_F(StaffDisplay, MeasuresAreDrawnInTurnWithTheirVoicesInside) {
    // Voice 2's dot from the end of measure 1 and voice 1's sharp before
    // measure 2 share the bar-line cell: the later measure's mark is drawn last.
    p.song.VoicesUsed = 2;
    p.song.MeasureNotes[2][1] = std::string(92, ' ');
    p.song.MeasureNotes[2][1].replace(88, 4, " 437");  // slot 23, column 29: dotted quarter C4
    p.song.MeasureNotes[1][2] = std::string(92, ' ');
    p.song.MeasureNotes[1][2].replace(0, 4, "#450");  // slot 1, column 31: C#4
    RedrawPage(p);
    EXPECT_EQ(Char(13, 29), 219);
    EXPECT_EQ(Attr(13, 29), 116);
    // Drawing all of voice 1 first and then voice 2 would leave the dot, character 7, in this
    // cell. The sharp proves that measure 1 is finished for both voices before measure 2 begins.
    EXPECT_EQ(Char(13, 30), '#');
    EXPECT_EQ(Attr(13, 30), 112);
    EXPECT_EQ(Char(13, 31), 219);
}

// Moved and pasted notes can stand where note entry refuses an accidental:
// before slot 1, and right after a note on the same row. The accidental
// yields to a key-signature mark and to an earlier head; a bar line it covers.
TEST_F(StaffDisplay, AnAccidentalNeverHidesAKeyMarkOrAHead) {
    struct Case {
        const char* what;
        bool flatB;
        int measure;
        std::vector<const char*> slots;  // from slot 1
        int row;
        std::string cells;  // columns `from` on
        int from;
    };
    // The character \xdb is 219, the quarter note's head. In the first case column 6 keeps the
    // key's flat instead of the natural sign; in the fourth, the second sharp would fall in column
    // 7, where the first head stands.
    const Case cases[] = {
        {"natural B before slot 1 under the key's flat", true, 1, {"%460"}, 7, "b\xdb", 6},
        {"flat B before slot 1 beside no mark", false, 1, {"b459"}, 7, "b\xdb", 6},
        {"natural F before slot 1, F row without a mark", true, 1, {"%454"}, 10, "%\xdb", 6},
        {"two sharps side by side keep both heads", false, 1, {"#455", "#455"}, 10, "#\xdb\xdb", 6},
        {"a sharp over the bar line", false, 2, {"#455"}, 10, "#\xdb", 30},
    };
    for (const Case& c : cases) {
        p.song.KeyFlat[LetterB] = c.flatB;
        // The cases share one song, so notes left from the case before must go first.
        for (int m = 1; m <= 3; ++m) p.song.MeasureNotes[1][m].clear();
        std::string& text = p.song.MeasureNotes[1][c.measure] = std::string(92, ' ');
        for (size_t k = 0; k < c.slots.size(); ++k) text.replace(4 * k, 4, c.slots[k]);
        RedrawPage(p);
        std::string shown;
        for (size_t k = 0; k < c.cells.size(); ++k) shown += char(Char(c.row, c.from + int(k)));
        EXPECT_EQ(shown, c.cells) << c.what;
        // The key's flat appears on both staves. Its mark on the lower B row must be there
        // whatever happened to the upper one.
        if (c.flatB) {
            EXPECT_EQ(Char(21, 6), 'b') << c.what;
        }
    }
}

TEST_F(StaffDisplay, RedrawPageShowsTheKeySignatureAndOnlyThePagesMeasures) {
    p.song.KeySharp[LetterF] = true;
    p.song.KeySharp[LetterC] = true;
    p.song.KeyFlat[LetterB] = true;
    p.song.KeySharp[LetterG] = true;
    p.song.KeyFlat[LetterG] = true;  // both: the flat shows
    p.song.MeasureNotes[1][3] = std::string(92, ' ');
    p.song.MeasureNotes[1][3].replace(0, 4, " 449");  // measure 3 slot 1: column 56
    p.song.MeasureNotes[1][4] = std::string(92, ' ');
    p.song.MeasureNotes[1][4].replace(0, 4, " 449");  // page 2
    p.song.MeasureNotes[2][1] = std::string(92, ' ');
    p.song.MeasureNotes[2][1].replace(0, 4, " 449");  // voice 2 beyond VoicesUsed
    p.CurrentMeasure = 2;
    p.CursorRow = 15;
    RedrawPage(p);
    struct Mark { int row; int character; };
    // Each altered letter is marked once per staff: F in rows 3 and 17, C in 6 and 20, B in 7 and
    // 21, G in 9 and 16. Rows 4, 5 and 15 belong to letters without a mark.
    const Mark marks[] = {{3, '#'}, {17, '#'}, {6, '#'}, {20, '#'}, {7, 'b'}, {21, 'b'},
                          {9, 'b'}, {16, 'b'}, {4, ' '},  {5, 196},  {15, 196}};
    for (const Mark& m : marks) EXPECT_EQ(Char(m.row, 6), m.character) << m.row;
    EXPECT_EQ(Char(13, 56), 219);
    // This one cell covers two exclusions: measure 4 would put its slot 1 in column 7 as well, and
    // so would the unused voice 2 in measure 1.
    EXPECT_EQ(Char(13, 7), ' ');
    EXPECT_EQ(p.CurrentMeasure, 2);
    // The cursor returns to row 9 and the first slot's column, while the current measure is kept.
    EXPECT_EQ(p.CursorRow, 9);
    EXPECT_EQ(p.CursorColumn, 7);
    EXPECT_EQ(p.Cursor.row, 9);
    EXPECT_EQ(p.Cursor.column, 7);
}

TEST_F(StaffDisplay, RedrawPageSwitchesTheDotOff) {
    struct DotCase { int length; int after; const char* text; };
    // Switching off the dot takes away a third of a dotted length: 12 becomes 8, 6 becomes 4, 3
    // becomes 2. Lengths 1 and 16 are not dotted and must stay, even with DotOn set.
    const DotCase cases[] = {{12, 8, "1/2 "}, {6, 4, "1/4 "}, {3, 2, "1/8 "}, {1, 1, "1/16"},
                             {16, 16, "1   "}};
    for (const DotCase& c : cases) {
        // Eight blanks go first so that a longer text from the case before cannot remain.
        PrintAt(p, std::string(8, ' '), 24, 16, 31);
        PrintAt(p, NoteLengthTextOf(c.length), 24, 16, 31);
        // The dot field starts in the attribute 15, so finding 31 afterwards shows that it was
        // redrawn as off.
        PrintAt(p, " . ", 25, 8, 15);
        p.NoteLength = c.length;
        p.NoteLengthText = NoteLengthTextOf(c.length);
        p.DotOn = true;
        RedrawPage(p);
        EXPECT_FALSE(p.DotOn);
        EXPECT_EQ(p.NoteLength, c.after);
        EXPECT_EQ(p.NoteLengthText, NoteLengthTextOf(c.after));
        EXPECT_EQ(ScreenText(p, 24, 16, 8), std::string(c.text) + "    ");
        EXPECT_EQ(Attr(24, 16), 31);
        EXPECT_EQ(ScreenText(p, 25, 8, 3), " . ");
        EXPECT_EQ(Attr(25, 9), 31);
    }
}

}  // namespace
