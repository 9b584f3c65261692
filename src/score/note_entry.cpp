/*
 * Carries out an edit at the cursor cell. StaffAction lets the row and column choose between a
 * page turn, a key-signature mark, clearing a measure and NoteOperation, which takes the pending
 * selections, prepares the measure's text and hands over to EnterNote or DeleteNote. A written
 * note exists three times, as a code in MeasureNotes, as time in MeasureFill and as cells on the
 * screen, so a change to one needs the others changed with it. DeleteNote depends on this, because
 * it reads the screen to learn what to erase.
 */
#include "score/note_entry.h"

#include <algorithm>

#include "program.h"
#include "score/song_model.h"
#include "score/staff_display.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "sound/playback.h"

namespace {

// Letters of the staff rows from row 3 down, repeating every seven rows.
constexpr int kRowLetters[7] = {LetterF, LetterE, LetterD, LetterC, LetterB, LetterA, LetterG};
const std::string kBlankSlot = "    ";

// Letter of a staff row 3-23; its octave relative to CurrentOctave is
// +1 on rows 3-6, 0 on 7-13, -1 on 14-20 and -2 on 21-23.
int RowLetter(int row) { return kRowLetters[(row - 3) % 7]; }
// The division steps between C on row 6 and B on row 7, where the octave number changes, although
// the letter table begins at F.
int RowOctaveOffset(int row) { return 1 - row / 7; }

bool IsAccidental(int c) { return c == '#' || c == 'b' || c == '%'; }

// Slots count from 1, so slot 3 covers characters 8 to 11. The code must be four characters long
// or later slots shift, and the text must already reach the slot, since replace throws beyond its
// end.
void SetSlot(std::string& text, int slot, const std::string& code) {
    text.replace(4 * slot - 4, 4, code);
}

// Status-bar buttons of the accidentals, tie and rest shown unselected.
void ShowAccidentalsOff(Program& p) {
    PrintAt(p, "#", 25, 42, 31);
    PrintAt(p, "%", 25, 45, 31);
    PrintAt(p, "b", 25, 48, 31);
}

void ShowOneShotsOff(Program& p) {
    ShowAccidentalsOff(p);
    PrintAt(p, "On", 25, 22, 31);
    PrintAt(p, "Off", 25, 27, 15);
    PrintAt(p, "On", 25, 32, 31);
    PrintAt(p, "Off", 25, 37, 15);
}

// A code has one character for both tie and accidental, so a tied sharp becomes 'Z' and a plain
// tie 'T'.
char ModifierOf(const Selections& n) {
    if (n.rest) return 'R';
    if (n.tie) {
        if (n.accidental == '%') return 'X';
        if (n.accidental == 'b') return 'Y';
        if (n.accidental == '#') return 'Z';
        return 'T';
    }
    return n.accidental;
}

std::string TwoDigits(int n) { return std::string{char('0' + n / 10), char('0' + n % 10)}; }

// The pending accidental is used up even when the row is refused, so it cannot reach the next
// note. Rows 3 to 13 are enough to offer each of the seven letters.
void SetKeyFlag(Program& p, bool sharp) {
    ShowAccidentalsOff(p);
    p.SharpOn = p.FlatOn = p.NaturalOn = false;
    if (p.CursorRow < 3 || p.CursorRow > 13) return;
    int letter = RowLetter(p.CursorRow);
    bool& flag = sharp ? p.song.KeySharp[letter] : p.song.KeyFlat[letter];
    // The key signature is saved with the song.
    if (!flag) p.SongSaved = false;
    flag = true;
    DrawKeyMark(p, letter, sharp ? '#' : 'b');
}

// Steps of the staff action up to the closing pause; false when the action
// ends early without it.
bool StaffStep(Program& p) {
    int row = p.CursorRow, column = p.CursorColumn;
    // These rows would fall in octave 0: with CurrentOctave 2, row 21 gives 2 - 2.
    if ((p.CurrentOctave == 1 && row > 13) || (p.CurrentOctave == 2 && row > 20)) {
        Beep(p);
        return false;
    }
    // Must come before the single-page step below, which tests the same two columns on the other
    // rows.
    if (row >= 12 && row <= 14 && (column == 1 || column == 80)) {
        TurnPage(p, column == 1 ? 1 : p.LastPage);
        Pause(p, 0.15);
        return false;
    }
    if (row < 3 || row > 23) return false;
    // Columns that belong to no measure: 30 and 55 lie between measures, 2 to 5 before the first.
    if (column == 30 || column == 55 || (column >= 2 && column <= 5)) {
        Beep(p);
        return false;
    }
    if (column == 1 || column == 80) {
        // Stepping right may go past LastPage, which then grows with it, up to page 20; stepping
        // left stops at page 1.
        int page = column == 1 ? std::max(1, p.CurrentPage - 1) : std::min(20, p.CurrentPage + 1);
        if (column == 80) p.LastPage = std::max(p.LastPage, page);
        TurnPage(p, page);
        Pause(p, 0.15);
        return false;
    }
    if (column == 6) {
        if (p.SharpOn || p.FlatOn) {
            SetKeyFlag(p, p.SharpOn);
            return false;
        }
    } else if (column >= 7 && column <= 79) {
        // ClearMeasure works on CurrentMeasure, so it is set first. Columns 30 and 55 are gone by
        // now, so the measure is never 0 here.
        p.CurrentMeasure = ColumnSlot(p.CurrentPage, column).measure;
        if (p.ClearMeasureRequest) ClearMeasure(p);
        else NoteOperation(p);
    }
    return true;
}

}  // namespace

// With CurrentOctave 4, row 9 is G in octave 4 and row 14 is B in octave 3.
Pitch PitchFromRow(const Program& p, int row, char accidental) {
    if (row < 3 || row > 23) return {};
    return PitchOfLetter(p, RowLetter(row), p.CurrentOctave + RowOctaveOffset(row), accidental, row >= 21);
}

// The first rule set to return true settles the shift and the other is not asked. The key
// signature and the accidental give one shift of at most a semitone; they do not add up.
Pitch PitchOfLetter(const Program& p, int letter, int octave, char accidental, bool sharpRulesFirst) {
    bool keyFlat = p.song.KeyFlat[letter], keySharp = p.song.KeySharp[letter];
    int shift = 0;
    auto flatRules = [&] {
        // True with the shift still 0: the natural cancels the key's flat and also ends the
        // search.
        if (keyFlat && accidental == '%') return true;
        if (keyFlat || accidental == 'b') {
            shift = -1;
            return true;
        }
        return false;
    };
    auto sharpRules = [&] {
        if (keySharp && accidental == '%') return true;
        if (keySharp || accidental == '#') {
            shift = 1;
            return true;
        }
        return false;
    };
    if (sharpRulesFirst) sharpRules() || flatRules();
    else flatRules() || sharpRules();

    int semitone = NaturalSemitone(letter) + shift;
    // C flat in octave 4 gives -1, which becomes semitone 11 in octave 3.
    if (semitone < 0) {  // C flat: B of the octave below
        semitone += 12;
        --octave;
    }
    if (semitone > 11) {  // B sharp: C of the octave above
        semitone -= 12;
        ++octave;
    }
    // Tested after the wrap, so C flat in octave 1 and B sharp in octave 7 are invalid, while B
    // sharp in octave 0 passes as C in octave 1.
    if (octave < 1 || octave > 7) return {};
    return {true, semitone, octave};
}

// The flags are copied before they are cleared, and the caller must use the copy. If several
// accidentals are set, sharp wins over flat and flat over natural.
Selections TakeSelections(Program& p) {
    Selections n;
    n.accidental = p.SharpOn ? '#' : p.FlatOn ? 'b' : p.NaturalOn ? '%' : ' ';
    n.tie = p.TieOn;
    n.rest = p.RestOn;
    p.SharpOn = p.FlatOn = p.NaturalOn = p.TieOn = p.RestOn = false;
    ShowOneShotsOff(p);
    return n;
}

// Both requests end here whatever StaffStep did, so one that met a beep or a page turn does not
// wait for the next action.
void StaffAction(Program& p) {
    if (StaffStep(p)) Pause(p, 0.25);
    p.DeleteRequest = false;
    p.ClearMeasureRequest = false;
}

void NoteOperation(Program& p) {
    p.SongSaved = false;
    // Taken before any check, so a refused note uses up its selections too.
    Selections pending = TakeSelections(p);
    SlotPosition at = ColumnSlot(p.CurrentPage, p.CursorColumn);
    if (at.measure == 0) {
        Beep(p);
        p.DeleteRequest = false;
        return;
    }
    p.CurrentMeasure = at.measure;
    p.song.MeasureCount = std::max(p.song.MeasureCount, at.measure);
    p.song.VoicesUsed = std::max(p.song.VoicesUsed, p.CurrentVoice);
    StartMeasure(p, p.CurrentVoice, at.measure);
    // SetSlot and SlotCode need the full length, and StartMeasure renews the text only when the
    // measure holds no time.
    p.song.MeasureNotes[p.CurrentVoice][at.measure].resize(kMeasureTextLength, ' ');
    if (p.DeleteRequest) DeleteNote(p, at.measure, at.slot);
    else EnterNote(p, at.measure, at.slot, pending.accidental, pending.tie, pending.rest);
    // A measure the operation left empty at the end is no part of the song
    // (a refused note in a new measure, the last note deleted).
    TrimEmptyEnd(p.song);
    ShowSongEnd(p);
}

// The time is booked first and every refusal gives it back. In a measure of 16 with 14 filled, a
// note of 4 makes 18, so the fill returns to 14.
void EnterNote(Program& p, int measure, int slot, char accidental, bool tie, bool rest) {
    int row = p.CursorRow, column = p.CursorColumn;
    int& fill = p.song.MeasureFill[p.CurrentVoice][measure];
    std::string& text = p.song.MeasureNotes[p.CurrentVoice][measure];
    fill += p.NoteLength;
    if (fill > p.song.MeasureLength) {
        fill -= p.NoteLength;
        Beep(p);
        return;
    }
    // A rest takes neither accidental nor tie; it sits on its row's own pitch.
    Selections n{rest ? ' ' : accidental, tie && !rest, rest};
    Pitch pitch = PitchFromRow(p, row, n.accidental);
    int durationClass = DurationClassOf(p.NoteLength);
    bool stored = false;
    // Blanks the slot only if this call wrote it; otherwise a refusal over an occupied slot would
    // erase the note already there.
    auto refuse = [&] {
        PlaceCursor(p, row, column);
        fill -= p.NoteLength;
        if (stored) SetSlot(text, slot, kBlankSlot);
        Beep(p);
    };
    if (!pitch.valid || durationClass == 0) {
        fill -= p.NoteLength;
        Beep(p);
        return;
    }
    int index = NoteIndexOf(durationClass, pitch.semitone);
    // The second and third measures of a page have 24 columns, so columns 54 and 79 give slot 24,
    // which holds no code.
    if (slot > kSlots || SlotCode(text, slot) != kBlankSlot) return refuse();

    // A tied C sharp of length 4 in octave 4 has class 5 and index 50, giving "Z450".
    SetSlot(text, slot, std::string{ModifierOf(n), char('0' + pitch.octave)} + TwoDigits(index));
    stored = true;
    if (!n.rest && p.SoundOn) PreviewNote(p, pitch.octave, index);
    bool edgeColumn = column == 29 || column == 78;
    // Dot and tie use the column right of the head, the accidental the one left of it. The slot
    // test saw only the current voice, so the cells are tested as well: another voice may have
    // drawn there.
    if ((edgeColumn && (p.DotOn || n.accidental != ' ' || n.tie)) ||
        (n.accidental != ' ' && !BlankOrLine(p, row, column - 1)) || !BlankOrLine(p, row, column))
        return refuse();

    NoteDrawing d;
    d.row = row;
    d.column = column;
    d.durationClass = durationClass;
    d.accidental = n.accidental;
    d.rest = n.rest;
    d.tie = n.tie;
    DrawNote(p, d);
    PlaceCursor(p, row, column);
}

void DeleteNote(Program& p, int measure, int slot) {
    int row = p.CursorRow, column = p.CursorColumn;
    // From row 5 down the stem rises from the head; above that it hangs.
    int towardsStem = row >= 5 ? -1 : 1;
    // A key-signature mark before slot 1 is no accidental of the note.
    bool accidental = IsAccidental(ReadCell(p, row, column - 1, 0)) && !KeyMarkCell(p, row, column - 1);
    bool tie = ReadCell(p, row + towardsStem, column + 1, 0) == 26;
    int head = ReadCell(p, row, column, 0);
    std::string& text = p.song.MeasureNotes[p.CurrentVoice][measure];

    // Only a head of the current voice's colour, over a written slot, goes.
    static const int kNotHeads[] = {' ', 196, 179, 60, 174, 26, 7};
    bool notHead = IsAccidental(head) || ReadCell(p, row, column, 1) != p.VoiceColour ||
                   std::find(std::begin(kNotHeads), std::end(kNotHeads), head) != std::end(kNotHeads);
    if (notHead || slot > kSlots || SlotCode(text, slot) == kBlankSlot) {
        PlaceCursor(p, row, column);
        Beep(p);
        p.DeleteRequest = false;
        return;
    }

    // The length comes from the stored code, as NoteLength may have changed since, and must be
    // read before the slot is blanked.
    int duration = NoteDuration(CodeIndex(SlotCode(text, slot)));
    p.song.MeasureFill[p.CurrentVoice][measure] -= duration;
    bool dotted = IsDottedClass(DurationClassOf(duration));
    SetSlot(text, slot, kBlankSlot);
    // Only with a single voice, as another one could still have notes in this measure.
    if (p.song.MeasureFill[p.CurrentVoice][measure] == 0 && measure == p.song.MeasureCount && p.song.VoicesUsed == 1) {
        --p.song.MeasureCount;
        p.CurrentMeasure = std::max(1, p.CurrentMeasure - 1);
    }

    // Head and stem, at most three cells. Stopping at the first cell of another colour spares what
    // other voices drew.
    for (int k = 0; k < 3; ++k) {
        int r = row + k * towardsStem;
        if (ReadCell(p, r, column, 1) != p.VoiceColour) break;
        RestoreStaffCell(p, r, column);
    }
    if (dotted) RestoreStaffCell(p, row, column + 1);
    if (tie) RestoreStaffCell(p, row + towardsStem, column + 1);
    if (accidental) {
        // The cursor itself moves onto the accidental's column and is left there by the
        // PlaceCursor below.
        --p.CursorColumn;
        RestoreStaffCell(p, row, p.CursorColumn);
    }
    PlaceCursor(p, p.CursorRow, p.CursorColumn);
    p.DeleteRequest = false;
}

// Empties the measure for the current voice only. The whole page is drawn again instead of erasing
// note by note, which brings back the other voices' notes.
void ClearMeasure(Program& p) {
    int measure = p.CurrentMeasure;
    std::string& text = p.song.MeasureNotes[p.CurrentVoice][measure];
    // A cleared measure that held notes differs from the saved song.
    if (p.song.MeasureFill[p.CurrentVoice][measure] != 0 ||
        text.find_first_not_of(' ') != std::string::npos)
        p.SongSaved = false;
    text = std::string(kMeasureTextLength, ' ');
    p.song.MeasureFill[p.CurrentVoice][measure] = 0;
    RedrawPage(p);
    ShowInfoLine(p);
}

void TurnPage(Program& p, int page) { ShowPage(p, page); }

void SetKeySharp(Program& p) { SetKeyFlag(p, true); }
void SetKeyFlat(Program& p) { SetKeyFlag(p, false); }

// Any row of the letter will do: rows 5, 12 and 19 all clear D.
void ClearKeyLetter(Program& p, int row) {
    if (row < 3 || row > 23) return;
    int letter = RowLetter(row);
    if (p.song.KeySharp[letter] || p.song.KeyFlat[letter]) p.SongSaved = false;
    p.song.KeySharp[letter] = p.song.KeyFlat[letter] = false;
    RestoreKeyMarks(p, letter);
}
