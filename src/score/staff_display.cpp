#include "score/staff_display.h"

#include <algorithm>

#include "program.h"
#include "score/song_model.h"
#include "score/spelling.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"

namespace {

constexpr int kStaffColour = 112;
constexpr int kMarkColour = 15;  // bright white on black
constexpr int kUpperTop = 3, kLowerTop = 15;  // top line rows of the two staves
constexpr int kBarColumns[] = {30, 55};
constexpr int kMeasureFirstColumns[] = {7, 31, 56};
// The bar line that closes each measure of a page: the page's right edge for
// the third.
constexpr int kClosingColumns[] = {30, 55, 80};
constexpr int kTitleColumn = 42, kTitleWidth = 12;  // the song's name on row 2

// Row of each letter C..B in each band (upper, middle, lower, bottom); 0: the
// band has no such row.
constexpr int kBandRows[4][7] = {
    {6, 5, 4, 3, 0, 0, 0},
    {13, 12, 11, 10, 9, 8, 7},
    {20, 19, 18, 17, 16, 15, 14},
    {0, 0, 0, 0, 23, 22, 21},
};

// The two key-signature rows of each letter C..B in column 6.
constexpr int kKeyRows[7][2] = {{6, 20}, {5, 19}, {4, 18}, {3, 17}, {9, 16}, {8, 15}, {7, 21}};
// Order in which RedrawPage draws the marks: F E D C B A G.
constexpr int kKeyDrawOrder[7] = {LetterF, LetterE, LetterD, LetterC, LetterB, LetterA, LetterG};

// Note glyphs by duration class 1-8: head, then stem and flag (0: none).
constexpr int kNoteGlyphs[9][3] = {
    {0, 0, 0},       {79, 0, 0},      {79, 179, 179},  {79, 179, 179}, {219, 179, 179},
    {219, 179, 179}, {220, 179, 60},  {220, 179, 60},  {254, 179, 174},
};
// Rest glyphs: a whole rest hangs from its row (the upper half block), a
// half rest sits on it (a bar), and a dotted rest is its rest with the dot.
// None is a note head, so a rest never reads as a note.
constexpr int kRestGlyphs[9] = {0, 223, 22, 22, 125, 125, 13, 13, 14};

// A note head or rest glyph on the staff.
bool IsHeadGlyph(int c) {
    for (int k = 1; k <= 8; ++k)
        if (c == kNoteGlyphs[k][0] || (kRestGlyphs[k] != 0 && c == kRestGlyphs[k])) return true;
    return false;
}

void PutChar(Program& p, int character, int row, int column, int colour) {
    PrintAt(p, std::string(1, char(character)), row, column, colour);
}

int BandRow(int band, int letter) {
    if (band < BandUpper || band > BandBottom || letter < 0) return 0;
    return kBandRows[band][letter];
}

// The DotOn switch-off of the status bar's dot control.
void SwitchDotOff(Program& p) {
    if (p.NoteLength == 3) p.NoteLength = 2;
    else if (p.NoteLength == 6) p.NoteLength = 4;
    else if (p.NoteLength == 12) p.NoteLength = 8;
    p.NoteLengthText = NoteLengthTextOf(p.NoteLength);
    PrintAt(p, " . ", 25, 8, 31);
    PrintAt(p, "     ", 24, 19, 31);
    PrintAt(p, p.NoteLengthText, 24, 16, 31);
    p.DotOn = false;
}

// A bar line or the page's right edge drawn double, as the song's final bar
// line; other cells as they are.
int EndMarkOf(int character) {
    switch (character) {
        case 179: return 186;  // between the lines
        case 194: return 210;  // first line
        case 197: return 215;  // middle lines
        case 193: return 208;  // fifth line
        case 191: return 183;  // right edge: first line
        case 180: return 182;  //   middle lines
        case 217: return 189;  //   fifth line
        default: return character;
    }
}

// "Page# 4/6": the page shown and the page of the song's last measure.
std::string PageText(const Program& p) {
    return "Page#" + NumberText(p.CurrentPage) + "/" + std::to_string(LastMusicPage(p.song));
}

void PrintDownwards(Program& p, const std::string& text, int row, int column) {
    for (char c : text) PrintAt(p, std::string(1, c), row++, column, kStaffColour);
}

}  // namespace

int ReadCell(const Program& p, int row, int column, int what) {
    return what == 0 ? CellChar(p, row, column) : CellAttr(p, row, column);
}

bool BlankOrLine(const Program& p, int row, int column) {
    int c = ReadCell(p, row, column, 0);
    return c == ' ' || c == 196;
}

int StaffBackground(int row, int column) {
    int top = row >= kUpperTop && row <= kUpperTop + 8   ? kUpperTop
              : row >= kLowerTop && row <= kLowerTop + 8 ? kLowerTop
                                                         : 0;
    if (top == 0) return ' ';
    bool bar = column == kBarColumns[0] || column == kBarColumns[1];
    if ((row - top) % 2 == 1) return column == 1 ? 186 : (column == 80 || bar) ? 179 : ' ';
    // Line characters of the first, the three middle and the fifth line.
    static const int kLeft[] = {214, 199, 211}, kRight[] = {191, 180, 217},
                     kBar[] = {194, 197, 193};
    int line = (row - top) / 2;
    int kind = line == 0 ? 0 : line == 4 ? 2 : 1;
    if (column == 1) return kLeft[kind];
    if (column == 80) return kRight[kind];
    if (bar) return kBar[kind];
    return 196;
}

void RestoreStaffCell(Program& p, int row, int column) {
    const int background = StaffBackground(row, column);
    PutChar(p, column == SongEndColumn(p) ? EndMarkOf(background) : background, row, column, kStaffColour);
}

int SongEndColumn(const Program& p) {
    const int last = p.song.MeasureCount;
    if (last < 1 || last > kMeasures || (last + 2) / 3 != p.CurrentPage) return 0;
    return kClosingColumns[(last - 1) % 3];
}

namespace {

// The bar lines of the page as the song's end has them; a dot or an
// accidental drawn over one stays.
void MarkSongEnd(Program& p) {
    const int end = SongEndColumn(p);
    for (int column : kClosingColumns)
        for (int row = 3; row <= 23; ++row) {
            const int plain = StaffBackground(row, column), mark = EndMarkOf(plain);
            const int want = column == end ? mark : plain, now = ReadCell(p, row, column, 0);
            if (now != want && (now == plain || now == mark)) PrintAt(p, std::string(1, char(want)), row, column, -1);
        }
}

}  // namespace

void ShowSongEnd(Program& p) {
    MarkSongEnd(p);
    std::string page = PageText(p);
    page.resize(12, ' ');
    if (ScreenText(p, 2, 2, 12) != page) PrintAt(p, page, 2, 2, kStaffColour);
}

void DrawKeyMark(Program& p, int letter, char mark) {
    for (int row : kKeyRows[letter]) PutChar(p, mark, row, 6, kStaffColour);
}

void RestoreKeyMarks(Program& p, int letter) {
    for (int row : kKeyRows[letter]) RestoreStaffCell(p, row, 6);
}

bool KeyMarkCell(const Program& p, int row, int column) {
    if (column != 6) return false;
    for (int letter = 0; letter < 7; ++letter)
        if ((p.song.KeySharp[letter] || p.song.KeyFlat[letter]) &&
            (kKeyRows[letter][0] == row || kKeyRows[letter][1] == row))
            return true;
    return false;
}

void DrawNote(Program& p, const NoteDrawing& n) {
    bool stemUp = n.row >= 5;
    int towardsStem = stemUp ? -1 : 1;
    // Moved or pasted notes may stand where note entry would have refused the
    // accidental. Over a key-signature mark or the head of the note before it,
    // it would misstate the key or hide that note; a bar-line cell it covers.
    const bool accidental = n.accidental == '#' || n.accidental == 'b' || n.accidental == '%';
    if (accidental && !KeyMarkCell(p, n.row, n.column - 1) && !IsHeadGlyph(ReadCell(p, n.row, n.column - 1, 0)))
        PutChar(p, n.accidental, n.row, n.column - 1, kStaffColour);

    const int* glyph = kNoteGlyphs[n.durationClass];
    int restGlyph[3] = {kRestGlyphs[n.durationClass], 0, 0};
    if (n.rest && restGlyph[0] != 0) glyph = restGlyph;
    // Cells already holding something (an earlier voice) stop the glyph.
    for (int k = 0; k < 3 && glyph[k] != 0; ++k) {
        int row = n.row + k * towardsStem;
        if (!BlankOrLine(p, row, n.column)) break;
        PutChar(p, glyph[k], row, n.column, p.VoiceColour);
    }
    if (IsDottedClass(n.durationClass)) PutChar(p, 7, n.row, n.column + 1, p.VoiceColour);
    if (n.tie) PutChar(p, 26, n.row + towardsStem, n.column + 1, p.VoiceColour);
}

void DrawStaff(Program& p) {
    for (int row = 3; row <= 23; ++row)
        for (int column = 1; column <= 80; ++column) RestoreStaffCell(p, row, column);
    PrintDownwards(p, "TREBLE", 4, 2);
    PrintDownwards(p, "G:CLEFF", 16, 2);
}

int RowFromPitch(const Program& p, int band, int semitone, char modifier) {
    if (semitone < 0 || semitone > 11) return 0;
    // B sharp and C flat cross into the neighbouring band: its letter's octave.
    const WrittenPitch w = WrittenPitchOf(0, semitone, modifier, p.song.KeySharp, p.song.KeyFlat, band == BandBottom);
    return BandRow(band - w.octave, w.letter);
}

void DrawStoredNote(Program& p, const std::string& code, int column) {
    int index = CodeIndex(code);
    if (index < 1 || index > 96) return;
    char modifier = code[0];
    int octave = code[1] - '0';
    int band = p.CurrentOctave + 1 - octave;
    if (band < BandUpper || band > BandBottom) return;
    int row = RowFromPitch(p, band, (index - 1) % 12, modifier);
    if (row == 0) return;

    NoteDrawing n;
    n.row = row;
    n.column = column;
    n.durationClass = DurationClassOf(NoteDuration(index));
    n.rest = modifier == 'R';
    n.tie = modifier == 'T' || modifier == 'X' || modifier == 'Y' || modifier == 'Z';
    if (modifier == '#' || modifier == 'Z') n.accidental = '#';
    else if (modifier == 'b' || modifier == 'Y') n.accidental = 'b';
    else if (modifier == '%' || modifier == 'X') n.accidental = '%';
    DrawNote(p, n);
}

void RedrawPage(Program& p) {
    // Note input keeps the length chosen for the notes typed next over the
    // pages it turns.
    if (p.DotOn && !p.NoteInputOn) SwitchDotOff(p);
    DrawStaff(p);
    MarkSongEnd(p);
    for (int letter : kKeyDrawOrder)
        if (p.song.KeySharp[letter]) DrawKeyMark(p, letter, '#');
    for (int letter : kKeyDrawOrder)
        if (p.song.KeyFlat[letter]) DrawKeyMark(p, letter, 'b');

    int savedMeasure = p.CurrentMeasure, savedVoice = p.CurrentVoice;
    for (int m = 0; m < 3; ++m) {
        int measure = 3 * p.CurrentPage - 2 + m;
        if (measure < 1 || measure > kMeasures) continue;
        for (int v = 1; v <= p.song.VoicesUsed && v <= kVoices; ++v) {
            const std::string& text = p.song.MeasureNotes[v][measure];
            if (text.empty()) continue;
            p.CurrentVoice = v;
            UpdateVoiceColour(p);
            for (int slot = 1; slot <= kSlots && 4 * slot <= int(text.size()); ++slot) {
                std::string code = SlotCode(text, slot);
                if (code != "    ") DrawStoredNote(p, code, kMeasureFirstColumns[m] + slot - 1);
            }
        }
    }
    p.CurrentMeasure = savedMeasure;
    p.CurrentVoice = savedVoice;
    UpdateVoiceColour(p);
    p.CursorRow = 9;
    p.CursorColumn = 7;
    PlaceCursor(p, p.CursorRow, p.CursorColumn);
}

void ShowInfoLine(Program& p) {
    // "Page# 12/20" takes columns 2-12, so the voice stands from column 14.
    PrintAt(p, std::string(7, ' '), 2, 7, kStaffColour);
    PrintAt(p, PageText(p), 2, 2, kStaffColour);
    PrintAt(p, "  ", 2, 20, kStaffColour);
    PrintAt(p, "Voice#" + NumberText(p.CurrentVoice), 2, 14, p.VoiceColour);
    // The voice muted (M), or heard alone (S): a mark in the highlight
    // colour, which sets it apart from "Octave#" right after it.
    const bool alone = SoloVoice(p) == p.CurrentVoice, heard = VoiceHeard(p, p.CurrentVoice);
    PrintAt(p, heard ? (alone ? "S" : " ") : "M", 2, 22, heard && !alone ? kStaffColour : kMarkColour);
    // Names and titles are cut to the blanked width so that nothing wraps
    // onto the staff.
    PrintAt(p, "Instrument = " + std::string(8, ' '), 2, 58, kStaffColour);
    PrintAt(p, "Instrument = " + p.song.VoiceInstrumentName[p.CurrentVoice].substr(0, 8), 2, 58,
            kStaffColour);
    PrintAt(p, "   ", 2, 30, kStaffColour);
    PrintAt(p, "Octave#" + NumberText(p.CurrentOctave), 2, 23, kStaffColour);
    PrintAt(p, "Title: ", 2, 35, kStaffColour);
    PrintAt(p, std::string(kTitleWidth + 1, ' '), 2, kTitleColumn, kStaffColour);
    PrintAt(p, ShownName(p.SongTitle, kTitleWidth), 2, kTitleColumn, kStaffColour);
    ShowUnsavedMark(p);

    p.CurrentMeasure = 3 * p.CurrentPage - 2;
    PrintAt(p, "M", 12, 2, kStaffColour);
    PrintAt(p, "    ", 14, 1, kStaffColour);
    PrintAt(p, NumberText(p.CurrentMeasure), 14, 1, kStaffColour);
    PrintDownwards(p, p.song.SignatureText, 6, 4);
    PrintDownwards(p, p.song.SignatureText, 18, 4);
}

void ShowUnsavedMark(Program& p) {
    // The title, cut to its 12 cells, is followed by the mark or a blank.
    const int column = kTitleColumn + int(ShownName(p.SongTitle, kTitleWidth).size());
    const int mark = p.SongSaved ? ' ' : '*';
    if (ReadCell(p, 2, column, 0) != mark || ReadCell(p, 2, column, 1) != kStaffColour)
        PutChar(p, mark, 2, column, kStaffColour);
}

void UpdateVoiceColour(Program& p) {
    p.VoiceColour = VoiceHeard(p, p.CurrentVoice) ? VoiceColourOf(p.CurrentVoice) : kMutedVoiceColour;
}

void ShowPage(Program& p, int page) {
    p.CurrentPage = std::clamp(page, 1, 20);
    // Every way of turning reaches a page, so the last-page jump goes there.
    p.LastPage = std::max(p.LastPage, p.CurrentPage);
    p.CurrentMeasure = 3 * p.CurrentPage - 2;
    RedrawPage(p);
    ShowInfoLine(p);
}

void GoToMeasure(Program& p, int voice, int measure) {
    if (voice < 1 || voice > kVoices || measure < 1 || measure > kMeasures) return;
    const int row = p.CursorRow >= 3 && p.CursorRow <= 23 ? p.CursorRow : 9;
    p.CurrentVoice = voice;
    UpdateVoiceColour(p);
    // The status bar's voice value.
    PrintAt(p, "   ", 24, 57, 31);
    PrintAt(p, NumberText(voice), 24, 57, 31);
    ShowPage(p, (measure + 2) / 3);
    const std::string& text = p.song.MeasureNotes[voice][measure];
    int slot = 1;
    for (int s = 1; s <= kSlots && 4 * s <= int(text.size()); ++s)
        if (SlotCode(text, s) != "    ") slot = std::min(s + 1, kSlots);
    p.CursorRow = row;
    p.CursorColumn = kMeasureFirstColumns[(measure - 1) % 3] + slot - 1;
    p.CurrentMeasure = measure;
    PlaceCursor(p, p.CursorRow, p.CursorColumn);
}
