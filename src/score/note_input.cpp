#include "score/note_input.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "program.h"
#include "score/note_entry.h"
#include "score/song_model.h"
#include "score/staff_display.h"
#include "score/transpose.h"
#include "screen/keyboard_mouse.h"
#include "sound/playback.h"

namespace {

constexpr int kPastTheEnd = kMeasures + 1;
constexpr int kAfterAll = kSlots + 1;  // a slot after every slot of a measure
const std::string kBlankSlot = "    ";

// A code of the current voice: its measure (0: none) and slot.
struct Place {
    int measure = 0;
    int slot = 0;
};

// A note or rest about to be typed.
struct Typed {
    char modifier = ' ';  // ' ', '#', 'b', '%', or 'R' for a rest
    int octave = 4;
    int semitone = 0;
    bool tie = false;  // tied to the note after it
};

// One code of a typed note: what fits a measure, in one of the editor's values.
struct Piece {
    int measure, value;
};

std::string& Notes(Program& p, int measure) { return p.song.MeasureNotes[p.CurrentVoice][measure]; }
const std::string& Notes(const Program& p, int measure) { return p.song.MeasureNotes[p.CurrentVoice][measure]; }
int& Fill(Program& p, int measure) { return p.song.MeasureFill[p.CurrentVoice][measure]; }
int Fill(const Program& p, int measure) { return p.song.MeasureFill[p.CurrentVoice][measure]; }

std::string CodeAt(const Program& p, Place at) { return SlotCode(Notes(p, at.measure), at.slot); }

// A note of a pitch the model can sound: not a rest, nor a code no operation writes.
bool IsPitched(const std::string& code) {
    const int index = CodeIndex(code);
    return std::string_view(" #b%TZYX").find(code[0]) != std::string_view::npos && code[1] >= '1' &&
           code[1] <= '7' && index >= 1 && index <= 96;
}

int KeyOf(const std::string& code) { return NoteMidiKey(code[1] - '0', CodeIndex(code)); }

// The last written slot of a measure text before a slot; 0 when there is none.
int LastSlotBefore(const std::string& text, int slot) {
    for (int s = std::min(slot - 1, kSlots); s >= 1; --s)
        if (4 * s <= int(text.size()) && text.compare(size_t(4 * s - 4), 4, kBlankSlot) != 0) return s;
    return 0;
}

// The insertion point, as a place after every code of its measure (after
// measure 60 once that is full).
Place InsertionPlace(const Program& p) {
    if (p.NoteInputMeasure > kMeasures) return {kMeasures, kAfterAll};
    return {p.NoteInputMeasure, kAfterAll};
}

// The voice's code before a place: earlier in its measure, or else the last
// one of the measure before.
Place CodeBefore(const Program& p, Place at) {
    if (int s = LastSlotBefore(Notes(p, at.measure), at.slot)) return {at.measure, s};
    if (at.measure == 1) return {};
    if (int s = LastSlotBefore(Notes(p, at.measure - 1), kAfterAll)) return {at.measure - 1, s};
    return {};
}

// The note before the insertion point: its last code, and before it the
// codes of the same pitch tied into it (one note over a bar line), in time
// order. Empty when there is none.
std::vector<Place> TypedNote(const Program& p) {
    std::vector<Place> note;
    const Place last = CodeBefore(p, InsertionPlace(p));
    if (last.measure == 0) return note;
    note.push_back(last);
    const std::string code = CodeAt(p, last);
    if (!IsPitched(code)) return note;
    for (;;) {
        const Place at = CodeBefore(p, note.front());
        if (at.measure == 0) break;
        const std::string before = CodeAt(p, at);
        if (!IsPitched(before) || !IsTiedModifier(before[0]) || KeyOf(before) != KeyOf(code)) break;
        note.insert(note.begin(), at);
    }
    return note;
}

// The key of the voice's last note before the insertion point, over rests
// and measures; -1 when it has none.
int KeyBefore(const Program& p) {
    const Place at = InsertionPlace(p);
    for (int m = at.measure; m >= 1; --m) {
        const std::string& text = Notes(p, m);
        for (int s = LastSlotBefore(text, kAfterAll); s >= 1; s = LastSlotBefore(text, s))
            if (const std::string code = SlotCode(text, s); IsPitched(code)) return KeyOf(code);
    }
    return -1;
}

// The current voice's insertion point: another voice's begins where the mode
// began; a full measure passes it on to the next.
void Settle(Program& p) {
    if (p.NoteInputVoice != p.CurrentVoice) {
        p.NoteInputVoice = p.CurrentVoice;
        p.NoteInputMeasure = p.NoteInputStart;
    }
    p.NoteInputMeasure = std::clamp(p.NoteInputMeasure, 1, kPastTheEnd);
    while (p.NoteInputMeasure <= kMeasures && Fill(p, p.NoteInputMeasure) >= p.song.MeasureLength)
        ++p.NoteInputMeasure;
}

// The slot of a measure's next note: in proportion to the time before it, and
// after every code already there; beyond slot 23 there is no room.
int NextSlot(const Program& p, int measure) {
    const int proportional = ProportionalSlot(std::max(Fill(p, measure), 0), p.song.MeasureLength);
    return std::max(proportional, LastSlotBefore(Notes(p, measure), kAfterAll) + 1);
}

// The measure's codes in the same order at their slots in proportion, which
// leaves room after them (a measure written up to its last slot by hand).
void LayOutMeasure(Program& p, int measure) {
    const std::string text = Notes(p, measure);
    std::string laid(kMeasureTextLength, ' ');
    int time = 0, slot = 0;
    for (int s = 1; s <= kSlots; ++s) {
        const std::string code = SlotCode(text, s);
        if (code == kBlankSlot) continue;
        slot = std::min(std::max(ProportionalSlot(time, p.song.MeasureLength), slot + 1), kSlots);
        laid.replace(size_t(4 * slot - 4), 4, code);
        time += NoteDuration(CodeIndex(code));
    }
    Notes(p, measure) = laid;
}

// The typed note's codes: what fits the insertion point's measure, the rest
// from the start of the measures after it. None when that would run past
// measure 60 or into notes already there.
std::vector<Piece> Pieces(const Program& p) {
    std::vector<Piece> pieces;
    int measure = p.NoteInputMeasure, left = p.NoteLength;
    while (left > 0) {
        if (measure > kMeasures || (measure != p.NoteInputMeasure && Fill(p, measure) != 0)) return {};
        const int fits = std::min(left, p.song.MeasureLength - Fill(p, measure));
        for (int value : NoteValues(fits)) pieces.push_back({measure, value});
        left -= fits;
        ++measure;
    }
    return pieces;
}

// Writes the typed note at the insertion point and moves the point after it;
// false (and a beep) when it cannot be written.
bool WriteTyped(Program& p, const Typed& t) {
    const std::vector<Piece> pieces = Pieces(p);
    if (pieces.empty()) {
        Beep(p);
        return false;
    }
    const int first = pieces.front().measure;
    StartMeasure(p, p.CurrentVoice, first);
    Notes(p, first).resize(kMeasureTextLength, ' ');
    if (NextSlot(p, first) > kSlots) LayOutMeasure(p, first);
    if (NextSlot(p, first) > kSlots) {  // codes of no time fill every slot
        Beep(p);
        return false;
    }
    p.song.MeasureCount = std::max(p.song.MeasureCount, pieces.back().measure);
    p.song.VoicesUsed = std::max(p.song.VoicesUsed, p.CurrentVoice);
    const SpelledNote spelled{t.modifier, t.octave, t.semitone};
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        StartMeasure(p, p.CurrentVoice, piece.measure);
        const bool tied = t.modifier != 'R' && (i + 1 < pieces.size() || t.tie);
        const int slot = NextSlot(p, piece.measure);
        Notes(p, piece.measure).replace(size_t(4 * slot - 4), 4, SpelledCode(spelled, DurationClassOf(piece.value), tied));
        Fill(p, piece.measure) += piece.value;
    }
    p.NoteInputMeasure = pieces.back().measure;
    p.SongSaved = false;
    return true;
}

// The octave of a letter nearest the key before it (the voice's first note:
// nearest the letter in CurrentOctave), within octaves 1-7; equally near
// both ways (a tritone), the higher.
Pitch NearestPitch(const Program& p, int letter, char accidental) {
    const int before = KeyBefore(p);
    const int target = before >= 0 ? before : 12 * (p.CurrentOctave + 1) + NaturalSemitone(letter);
    Pitch best;
    int bestKey = 0;
    for (int octave = 1; octave <= 7; ++octave) {
        const Pitch pitch = PitchOfLetter(p, letter, octave, accidental);
        if (!pitch.valid) continue;
        const int key = 12 * (pitch.octave + 1) + pitch.semitone;
        const int distance = std::abs(key - target), bestDistance = std::abs(bestKey - target);
        if (!best.valid || distance < bestDistance || (distance == bestDistance && key > bestKey)) {
            best = pitch;
            bestKey = key;
        }
    }
    return best;
}

// A rest stands on the middle line of the staff of the note before it: the
// treble's B, or below middle C the bass's D.
Typed RestTyped(const Program& p) {
    const int before = KeyBefore(p);
    if (before >= 0 && before < 12 * (p.CurrentOctave + 1) && p.CurrentOctave > 1)
        return {'R', p.CurrentOctave - 1, 2};
    return {'R', p.CurrentOctave, 11};
}

// The row of the code before the insertion point, when the page shows it.
int RowBefore(const Program& p) {
    const Place at = CodeBefore(p, InsertionPlace(p));
    if (at.measure == 0 || PageOfMeasure(at.measure) != p.CurrentPage) return 0;
    const std::string code = CodeAt(p, at);
    const int index = CodeIndex(code);
    if (code[1] < '1' || code[1] > '7' || index < 1 || index > 96) return 0;
    return RowFromPitch(p, p.CurrentOctave + 1 - (code[1] - '0'), (index - 1) % 12, code[0]);
}

// The page of the insertion point on the screen (drawn again when the song
// changed), the cursor on the point, on the row of the note before it.
void ShowInsertionPage(Program& p, bool changed) {
    Settle(p);
    const int measure = std::min(p.NoteInputMeasure, kMeasures);
    if (changed || PageOfMeasure(measure) != p.CurrentPage) ShowPage(p, PageOfMeasure(measure));
    p.CurrentMeasure = measure;
    p.CursorColumn = SlotColumn(measure, std::min(NextSlot(p, measure), kSlots));
    if (int row = RowBefore(p)) p.CursorRow = row;
    else if (p.CursorRow < 3 || p.CursorRow > 23) p.CursorRow = 9;
    PlaceCursor(p, p.CursorRow, p.CursorColumn);
}

void Preview(Program& p, int octave, int index) {
    if (p.SoundOn) PreviewTypedNote(p, octave, index);
}

void Type(Program& p, const Typed& t) {
    const bool written = WriteTyped(p, t);
    ShowInsertionPage(p, written);
    if (written && t.modifier != 'R') Preview(p, t.octave, NoteIndexOf(DurationClassOf(p.NoteLength), t.semitone));
}

}  // namespace

void StartNoteInput(Program& p) {
    const int measure = p.CursorRow >= 3 && p.CursorRow <= 23 ? ColumnSlot(p.CurrentPage, p.CursorColumn).measure : 0;
    p.NoteInputOn = true;
    p.NoteInputVoice = p.CurrentVoice;
    p.NoteInputStart = p.NoteInputMeasure = measure > 0 ? measure : p.CurrentMeasure;
    ShowInsertionPage(p, false);
}

void EndNoteInput(Program& p) { p.NoteInputOn = false; }

void TypeNote(Program& p, char letter) {
    const int l = int(std::string_view("CDEFGAB").find(char(std::toupper((unsigned char)letter))));
    if (l < 0 || l > 6) return;
    Settle(p);
    const Selections s = TakeSelections(p);
    if (s.rest) return Type(p, RestTyped(p));
    const Pitch pitch = NearestPitch(p, l, s.accidental);
    Type(p, {s.accidental, pitch.octave, pitch.semitone, s.tie});
}

void TypeRest(Program& p) {
    Settle(p);
    TakeSelections(p);
    Type(p, RestTyped(p));
}

void MoveTypedNote(Program& p, int semitones) {
    Settle(p);
    const std::vector<Place> note = TypedNote(p);
    if (note.empty() || !IsPitched(CodeAt(p, note.back()))) return Beep(p);
    std::vector<std::string> codes;
    for (const Place& at : note) {
        const std::string code = CodeAt(p, at);
        const SpelledNote moved = SpellMidiKey(KeyOf(code) + semitones, p.song.KeySharp, p.song.KeyFlat);
        if (moved.octave < 1 || moved.octave > 7) return Beep(p);
        codes.push_back(SpelledCode(moved, (CodeIndex(code) - 1) / 12 + 1, IsTiedModifier(code[0])));
    }
    for (size_t i = 0; i < note.size(); ++i)
        Notes(p, note[i].measure).replace(size_t(4 * note[i].slot - 4), 4, codes[i]);
    p.SongSaved = false;
    ShowInsertionPage(p, true);
    Preview(p, codes.front()[1] - '0', CodeIndex(codes.front()));
}

void TieTypedNote(Program& p) {
    Settle(p);
    const Place at = CodeBefore(p, InsertionPlace(p));
    if (at.measure == 0 || !IsPitched(CodeAt(p, at))) return Beep(p);
    char& modifier = Notes(p, at.measure)[size_t(4 * at.slot - 4)];
    modifier = IsTiedModifier(modifier) ? UntiedModifier(modifier) : TiedModifier(modifier);
    p.SongSaved = false;
    ShowInsertionPage(p, true);
}

void TypeBackspace(Program& p) {
    Settle(p);
    const std::vector<Place> note = TypedNote(p);
    if (note.empty()) return Beep(p);
    for (const Place& at : note) {
        Fill(p, at.measure) -= NoteDuration(CodeIndex(CodeAt(p, at)));
        Notes(p, at.measure).replace(size_t(4 * at.slot - 4), 4, kBlankSlot);
    }
    p.NoteInputMeasure = note.front().measure;
    p.SongSaved = false;
    ShowInsertionPage(p, true);
}

void ShowInsertionPoint(Program& p) { ShowInsertionPage(p, false); }

void InsertionPointAtCursor(Program& p) {
    if (int measure = ColumnSlot(p.CurrentPage, p.CursorColumn).measure; measure > 0) p.NoteInputMeasure = measure;
    ShowInsertionPage(p, false);
}

std::string NoteInputText(const Program& p) {
    return p.NoteInputOn ? "Note input: voice " + std::to_string(p.CurrentVoice) : "";
}
