/*
 * Runs a full-screen editor for the sixteen instrument slots, drawing the screen and handling one
 * key or the mouse in turn until Esc. A table of parameters says where each value's bits lie, and
 * drawing, stepping, typing and switching all work through it. A change is made on a local copy of
 * the record and handed to EditorSetSlot, which stores it in the song, keeps it for undo and lets
 * a held test note sound it. Undo and redo write the slot directly, so they add no new entry.
 * Edits reach the song at once, and leaving with Esc takes nothing back.
 */
#include "sound/instrument_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "formats/instrument_record.h"
#include "program.h"
#include "score/staff_display.h"
#include "score/undo.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "sound/editor_slot.h"
#include "sound/instrument_bank.h"
#include "sound/sound_files.h"

namespace {

constexpr int kColour = 31;         // bright white on blue, as the instrument dialogs
constexpr int kChangedColour = 30;  // yellow on blue: differs from the slot as it was
constexpr int kChosenColour = 112;
constexpr int kFirstRow = 4;
constexpr int kValueColumn[2] = {25, 49};  // modulator, carrier
// The test note's range, shown by NoteName as C-1 (24) to B-7 (107).
constexpr int kLowestKey = 24, kHighestKey = 107;

// An Operator field exists twice, once for each half; a Channel field exists once. Test rows touch
// no byte of the record and are not undone.
enum class Kind { Operator, Channel, Test };

// A field of the record: bits of the modulator's byte (the carrier's is the
// next one) or of the channel's byte 10; or a setting of the test note.
struct Parameter {
    const char* label;
    Kind kind;
    // In a Test row, byte is the setting's number for TestSetting (0 note, 1 velocity, 2 length),
    // and shift and bits are unused.
    int byte, shift, bits;
    bool toggle;  // Space switches it
};

// The order matters: Meaning chooses its text by position in this table, and kFirstTestRow is the
// position of the first Test row. A row inserted or moved means changing both.
const Parameter kParameters[] = {
    {"Attack rate", Kind::Operator, 4, 4, 4, false},
    {"Decay rate", Kind::Operator, 4, 0, 4, false},
    {"Sustain level", Kind::Operator, 6, 4, 4, false},
    {"Release rate", Kind::Operator, 6, 0, 4, false},
    {"Output level (TL)", Kind::Operator, 2, 0, 6, false},
    {"Key-scale level", Kind::Operator, 2, 6, 2, false},
    {"Multiplier", Kind::Operator, 0, 0, 4, false},
    {"Waveform", Kind::Operator, 8, 0, 2, false},
    {"Sustain (EG)", Kind::Operator, 0, 5, 1, true},
    {"Key-scale rate", Kind::Operator, 0, 4, 1, true},
    {"Tremolo", Kind::Operator, 0, 7, 1, true},
    {"Vibrato", Kind::Operator, 0, 6, 1, true},
    {"Feedback", Kind::Channel, 10, 1, 3, false},
    {"Connection", Kind::Channel, 10, 0, 1, true},
    {"Test note", Kind::Test, 0, 0, 0, true},
    {"Test velocity", Kind::Test, 1, 0, 0, true},
    {"Test length", Kind::Test, 2, 0, 0, true},
};
constexpr int kParameterCount = int(std::size(kParameters));
constexpr int kFirstTestRow = 14;

// Leaves one screen row free before the test settings: parameter 13 stands on row 17 and parameter
// 14 on row 19. Row 18 between them shows the message.
int RowOf(int parameter) { return kFirstRow + parameter + (parameter >= kFirstTestRow ? 1 : 0); }

// Returns a reference, so that Step and SetValue write the setting through it.
int& TestSetting(InstrumentEditorState& e, int which) {
    return which == 0 ? e.testKey : which == 1 ? e.velocity : e.tenths;
}
int TestLowest(int which) { return which == 0 ? kLowestKey : 1; }
// The length is in tenths, so 40 is four seconds.
int TestHighest(int which) { return which == 0 ? kHighestKey : which == 1 ? 127 : 40; }

// The largest value the bits can hold, which is also the field's mask before shifting: 2 bits give
// 3, 6 bits give 63.
int Highest(const Parameter& f) { return (1 << f.bits) - 1; }

int FieldValue(const uint8_t* record, const Parameter& f, int half) {
    // Adding half picks the carrier's byte. With byte 5 at F2h, the carrier's attack rate (byte 4,
    // shift 4) reads 15 and its decay rate 2.
    return (record[f.byte + (f.kind == Kind::Operator ? half : 0)] >> f.shift) & Highest(f);
}

void SetField(uint8_t* record, const Parameter& f, int half, int value) {
    uint8_t& b = record[f.byte + (f.kind == Kind::Operator ? half : 0)];
    const int mask = Highest(f) << f.shift;
    // Neighbouring fields in the byte are kept. Setting key-scale level to 2 in 4Eh clears the top
    // two bits to 0Eh and gives 8Eh, with output level still 14. The value is masked too, so one
    // that is too large cannot spill over.
    b = uint8_t((b & ~mask) | ((value << f.shift) & mask));
}

std::string Decibels(double db) {
    char text[16];
    // Zero has its own format, as it would otherwise print with a minus sign.
    std::snprintf(text, sizeof text, db == 0 ? "0 dB" : "-%.2f dB", db);
    std::string s = text;
    // 35.25, 35.50, 35.00: no trailing zeros past the point
    if (size_t point = s.find('.'); point != std::string::npos) {
        size_t end = s.find(' ');
        // Zeros go first, then a point left bare: "-3.00" becomes "-3." and then "-3", while
        // "-7.50" becomes "-7.5".
        std::string digits = s.substr(0, end);
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
        s = digits + s.substr(end);
    }
    return s;
}

std::string NoteName(int key) {
    static const char* const kNames[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    // Each name is two characters, so the octave lines up: 60 gives "C-4", 61 gives "C#4".
    return std::string(kNames[key % 12]) + std::to_string(key / 12 - 1);
}

// What a value means where the number alone does not say it: the chip's
// attenuation in dB (0 is loudest), the multiplier's factor, the wave.
std::string Meaning(int parameter, int value) {
    // The cases are positions in kParameters. Callers pass a value from FieldValue, which its mask
    // keeps inside the tables below.
    switch (parameter) {
        // The steps are 3 dB, except that the last one jumps: 14 is -42 dB and 15 counts as 31,
        // -93 dB.
        case 2: return Decibels(3.0 * (value == 15 ? 31 : value));
        case 4: return Decibels(0.75 * value);
        case 5: {
            // Not in rising order: on the chip, value 1 is the steeper slope and value 2 the
            // gentler.
            static const char* const kScale[] = {"none", "3 dB/oct", "1.5 dB/oct", "6 dB/oct"};
            return kScale[value];
        }
        case 6: {
            // Value 0 is one half, written with the PC character set's own sign. The chip has no
            // factors 11, 13 or 14, so 10, 12 and 15 appear twice.
            static const char* const kFactor[] = {"x\xab", "x1", "x2",  "x3",  "x4",  "x5",  "x6",  "x7",
                                                  "x8",    "x9", "x10", "x10", "x12", "x12", "x15", "x15"};
            return kFactor[value];
        }
        case 7: {
            static const char* const kWave[] = {"sine", "half sine", "abs sine", "pulse sine"};
            return kWave[value];
        }
        case 8:
        case 9:
        case 10:
        case 11: return value ? "on" : "off";
        case 13: return value ? "additive" : "FM";
        default: return "";
    }
}

// Points into the song itself. Writing through it would bypass undo and the saved mark, so the
// editing functions copy the record first.
uint8_t* Slot(Program& p, const InstrumentEditorState& e) { return p.song.InstrumentCache[e.slot]; }

// --- Drawing

void PrintValue(Program& p, int row, int column, const std::string& value, const std::string& meaning,
                bool changed, bool chosen) {
    PrintAt(p, std::string(22, ' '), row, column, kColour);
    // Right-aligned in three cells, so a number's last digit stands at column + 2, where
    // EditorDraw puts the cursor, and the changed mark follows at column + 3. The test length, as
    // in "1.0 s", is wider, but its row has neither mark nor meaning.
    std::string number = value;
    if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
    PrintAt(p, number, row, column, chosen ? kChosenColour : changed ? kChangedColour : kColour);
    if (changed) PrintAt(p, "*", row, column + 3, kChangedColour);
    PrintAt(p, meaning, row, column + 5, changed ? kChangedColour : kColour);
}

std::string Hex(int value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::string RegisterLine(const uint8_t* r) {
    std::string line = "Registers:";
    const int bases[] = {0x20, 0x40, 0x60, 0x80, 0xE0};
    // Bytes 0-9 lie in modulator and carrier pairs, one pair to a register base: the third turn
    // prints 60h with bytes 4 and 5.
    for (int i = 0; i < 5; ++i) line += "  " + Hex(bases[i]) + "h " + Hex(r[2 * i]) + " " + Hex(r[2 * i + 1]);
    return line + "  C0h " + Hex(r[10]);
}

std::string TestValue(const InstrumentEditorState& e, int which) {
    if (which == 0) return NoteName(e.testKey);
    if (which == 1) return std::to_string(e.velocity);
    return std::to_string(e.tenths / 10) + "." + std::to_string(e.tenths % 10) + " s";
}

// --- Changes

void ChangeRecord(Program& p, InstrumentEditorState& e, const uint8_t* record) {
    // Name and origin are passed as they are. A record equal to the slot's makes no undo entry, as
    // EditorSetSlot returns early.
    EditorSetSlot(p, e, record, p.song.InstrumentNames[e.slot], p.song.InstrumentOrigins[e.slot]);
}

// Where the slot's name stands on row 2, after "Slot n  ".
int NameColumn(const InstrumentEditorState& e) { return 3 + int(("Slot" + NumberText(e.slot) + "  ").size()); }

void Step(Program& p, InstrumentEditorState& e, int by) {
    if (e.row == kNameRow) return Beep(p);  // a name is typed
    const Parameter& f = kParameters[e.row];
    if (f.kind == Kind::Test) {
        int& v = TestSetting(e, f.byte);
        // A large step stops at the limit instead of being refused: 13 + 4 in a 4-bit field gives
        // 15. Only a value already at the limit beeps.
        const int to = std::clamp(v + by, TestLowest(f.byte), TestHighest(f.byte));
        if (to == v) return Beep(p);
        v = to;
        return EditorSoundChange(p, e);
    }
    uint8_t record[16];
    std::memcpy(record, Slot(p, e), 16);
    const int v = FieldValue(record, f, e.half);
    const int to = std::clamp(v + by, 0, Highest(f));
    if (to == v) return Beep(p);
    SetField(record, f, e.half, to);
    ChangeRecord(p, e, record);
}

// The row must be a parameter, not the name. For a record field the caller keeps the value in
// range, because SetField would cut off the excess bits.
void SetValue(Program& p, InstrumentEditorState& e, int value) {
    const Parameter& f = kParameters[e.row];
    if (f.kind == Kind::Test) {
        int& v = TestSetting(e, f.byte);
        // No beep, since this may be a number half typed: for note 60 the first digit gives 6,
        // below the lowest key, and is passed over until the 0 follows.
        if (value < TestLowest(f.byte) || value > TestHighest(f.byte)) return;
        v = value;
        return EditorSoundChange(p, e);
    }
    uint8_t record[16];
    std::memcpy(record, Slot(p, e), 16);
    SetField(record, f, e.half, value);
    ChangeRecord(p, e, record);
}

// Digits typed one after another make one number while it stays in range;
// one that would pass the range starts a new number.
void TypeDigit(Program& p, InstrumentEditorState& e, char digit) {
    const Parameter& f = kParameters[e.row];
    const int highest = f.kind == Kind::Test ? TestHighest(f.byte) : Highest(f);
    std::string typed = e.typed + digit;
    // With a highest value of 63, typing 6 and 3 gives 63; a further 5 would make 635, so the
    // number starts again as 5.
    if (std::stoi(typed) > highest) typed = std::string(1, digit);
    // Even the digit alone can be too large, such as 5 for the two-bit waveform.
    if (std::stoi(typed) > highest) {
        e.typed.clear();
        return Beep(p);
    }
    e.typed = typed;
    SetValue(p, e, std::stoi(typed));
}

void Toggle(Program& p, InstrumentEditorState& e) {
    const Parameter& f = kParameters[e.row];
    if (!f.toggle) return Beep(p);
    if (f.kind == Kind::Test) {
        // On any of the test rows Space holds or releases the note; it does not change the row's
        // setting.
        if (e.holding) return EditorHoldOff(p, e);
        return EditorHoldOn(p, e);
    }
    // Flipping the lowest bit is enough, because the record fields marked as toggles are one bit
    // wide.
    SetValue(p, e, FieldValue(Slot(p, e), f, e.half) ^ 1);
}

void CopyOperator(Program& p, InstrumentEditorState& e, bool swap) {
    uint8_t record[16];
    std::memcpy(record, Slot(p, e), 16);
    // The chosen half is the source and the other the target: with the carrier chosen, byte 5 goes
    // to byte 4. Byte 10 is shared by both halves and stays.
    for (int b = 0; b < 10; b += 2) {
        uint8_t& from = record[b + e.half];
        uint8_t& to = record[b + 1 - e.half];
        if (swap) std::swap(from, to);
        else to = from;
    }
    ChangeRecord(p, e, record);
}

// A sound that is surely heard: a carrier sine that holds while the key is
// down, its modulator silent. Bytes 11-15 stay.
void PlainSound(Program& p, InstrumentEditorState& e) {
    static const uint8_t kPlain[11] = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x05, 0x05, 0x00, 0x00, 0x00};
    uint8_t record[16];
    std::memcpy(record, Slot(p, e), 16);
    std::memcpy(record, kPlain, 11);
    ChangeRecord(p, e, record);
}

// Writes the slot without EditorSetSlot, which would add a new entry and empty the redo list in
// the middle of an undo.
void ApplyEdit(Program& p, InstrumentEditorState& e, const SlotEdit& edit, bool back) {
    // Released first, as the edit may belong to another slot than the one sounding.
    EditorHoldOff(p, e);
    // The editor moves to the slot that changes, so the effect is seen.
    e.slot = edit.slot;
    std::memcpy(p.song.InstrumentCache[edit.slot], back ? edit.before : edit.after, 16);
    p.song.InstrumentNames[edit.slot] = back ? edit.nameBefore : edit.nameAfter;
    p.song.InstrumentOrigins[edit.slot] = back ? edit.originBefore : edit.originAfter;
    NameVoices(p, edit.slot);
    SetSongSaved(p);
}

void UndoEdit(Program& p, InstrumentEditorState& e) {
    if (e.done.empty()) return Beep(p);
    // A copy, because pop_back destroys the entry before it is applied and moved to the other
    // list.
    SlotEdit edit = e.done.back();
    e.done.pop_back();
    ApplyEdit(p, e, edit, true);
    e.undone.push_back(edit);
}

void RedoEdit(Program& p, InstrumentEditorState& e) {
    if (e.undone.empty()) return Beep(p);
    SlotEdit edit = e.undone.back();
    e.undone.pop_back();
    ApplyEdit(p, e, edit, false);
    e.done.push_back(edit);
}

void ChangeSlot(Program& p, InstrumentEditorState& e, int by) {
    const int to = e.slot + by;
    if (to < 1 || to > 16) return Beep(p);
    // The held note plays the old slot's sound, so it ends before the slot changes. The undo lists
    // stay, since each entry carries its slot.
    EditorHoldOff(p, e);
    e.slot = to;
}

// One key; false when it leaves the editor.
bool EditorKey(Program& p, InstrumentEditorState& e, const std::string& key) {
    // The length test keeps longer key codes out, and the cast keeps characters above 127 from
    // reaching isdigit as negative numbers.
    const bool digit = key.size() == 1 && std::isdigit((unsigned char)key[0]);
    // Any other key ends the number being typed, so the next digit begins a new one.
    if (!digit) e.typed.clear();
    e.message.clear();
    if (key == keys::Esc) return false;
    // The name row is -1 and has no entry in kParameters. TypeDigit and Toggle index that table
    // unchecked, so their keys must be caught before the branches that call them.
    const bool onName = e.row == kNameRow;
    if (onName && key == keys::Enter) EditorRename(p, e);
    else if (onName && (digit || key == "+" || key == "=" || key == "-" || key == "_" || key == keys::PgUp ||
                        key == keys::PgDn || key == " " || key == keys::Left || key == keys::Right))
        Beep(p);
    else if (digit) TypeDigit(p, e, key[0]);
    else if (key == keys::Up) e.row = std::max(e.row - 1, kNameRow);
    else if (key == keys::Down) e.row = std::min(e.row + 1, kParameterCount - 1);
    else if (key == keys::Left || key == keys::Right) e.half = key == keys::Right ? 1 : 0;
    else if (key == "+" || key == "=") Step(p, e, 1);
    else if (key == "-" || key == "_") Step(p, e, -1);
    else if (key == keys::PgUp) Step(p, e, 4);
    else if (key == keys::PgDn) Step(p, e, -4);
    else if (key == " ") Toggle(p, e);
    else if (key == keys::Enter) EditorPlayRecord(p, e, Slot(p, e));
    else if (key == keys::CtrlPgUp) ChangeSlot(p, e, -1);
    else if (key == keys::CtrlPgDn) ChangeSlot(p, e, 1);
    else if (key == keys::F5) CopyOperator(p, e, false);
    else if (key == keys::F6) CopyOperator(p, e, true);
    else if (key == keys::F7) PlainSound(p, e);
    else if (key == keys::F8) EditorSetSlot(p, e, e.opened[e.slot], e.openedNames[e.slot], e.openedOrigins[e.slot]);
    else if (key == keys::CtrlZ) UndoEdit(p, e);
    else if (key == keys::CtrlY) RedoEdit(p, e);
    else if (key == keys::F2) SaveSbiFile(p, e);
    else if (key == keys::F3) LoadSoundFile(p, e);
    return true;
}

// A click on a value chooses it; the wheel turns the chosen value, up to
// raise it.
void EditorMouse(Program& p, InstrumentEditorState& e) {
    const MouseState m = MouseButtonPress(p, 0);
    if (m.count > 0) {
        // Mouse positions count 8 to a character cell from 0: x 192 is column 25, where the
        // modulator's values begin.
        const int row = m.y / 8 + 1, column = m.x / 8 + 1;
        if (row == 2 && column >= NameColumn(e) && column < NameColumn(e) + int(kInstrumentNameLength)) {
            e.row = kNameRow;
            e.typed.clear();
        }
        for (int i = 0; i < kParameterCount; ++i)
            if (RowOf(i) == row && column >= kValueColumn[0]) {
                e.row = i;
                // Channel and test rows have a single value, so a click anywhere along it chooses
                // half 0.
                e.half = column >= kValueColumn[1] && kParameters[i].kind == Kind::Operator ? 1 : 0;
                e.typed.clear();
            }
    }
    const MouseMotion motion = ReadMouseMotion(p);
    // The sign is turned: a negative wheel count raises the value.
    if (motion.wheel != 0) Step(p, e, -motion.wheel);
}

}  // namespace

void EditorRename(Program& p, InstrumentEditorState& e) {
    // While InputField runs, EditorKey sees no Space to release a held note.
    EditorHoldOff(p, e);
    const std::string old = p.song.InstrumentNames[e.slot];
    std::string text = old;
    // Padded with spaces to the full field width; Trim takes them off again below.
    text.resize(kInstrumentNameLength, ' ');
    int result = kFieldAccepted;
    PlaceCursor(p, 2, NameColumn(e));
    InputField(p, text, result, kChosenColour, int(kInstrumentNameLength), kInstrumentNameLength);
    ShowCursor(p, false);
    const std::string name = Trim(text).substr(0, kInstrumentNameLength);
    if (result == kFieldCancelled || name == old) return;
    if (name.empty()) return Beep(p);  // a slot always has a name
    // A copy is needed even though the sound stays the same: EditorSetSlot copies the record into
    // the slot with memcpy, which does not allow the two to overlap.
    uint8_t record[16];
    std::memcpy(record, Slot(p, e), 16);
    // RenamedOrigin runs before EditorSetSlot stores the name, so it still sees the old one.
    EditorSetSlot(p, e, record, name, RenamedOrigin(p, e.slot, name));
    e.message = "Named " + name;
}

void EditorDraw(Program& p, const InstrumentEditorState& e) {
    const uint8_t* r = p.song.InstrumentCache[e.slot];
    // Change marks compare with the slot as the editor opened it, not with the last edit, so
    // undoing back to that state removes them.
    const uint8_t* was = e.opened[e.slot];
    FillRegion(p, 1, 1, 25, 80, kColour);
    DrawBox(p, 1, 1, 25, 80, 2, kColour);
    PrintAt(p, " Instrument Editor ", 1, 31, kColour);
    PrintAt(p, " <ESC> Back   Ctrl+PgUp/PgDn Slot   Ctrl+Z/Ctrl+Y Undo/Redo ", 25, 10, kColour);
    const bool renamed = p.song.InstrumentNames[e.slot] != e.openedNames[e.slot];
    PrintAt(p, "Slot" + NumberText(e.slot) + "  ", 2, 3, renamed ? kChangedColour : kColour);
    PrintAt(p, ShownName(p.song.InstrumentNames[e.slot], 8), 2, NameColumn(e),
            e.row == kNameRow ? kChosenColour : renamed ? kChangedColour : kColour);
    if (e.row == kNameRow) PrintAt(p, "Enter renames", 2, NameColumn(e) + 10, kColour);
    if (int drum = PercussionVoice(r))
        PrintAt(p, std::string("Percussion: ") + PercussionName(drum), 2, 49, kColour);
    PrintAt(p, "Modulator", 3, kValueColumn[0], kColour);
    PrintAt(p, "Carrier", 3, kValueColumn[1], kColour);
    for (int i = 0; i < kParameterCount; ++i) {
        const Parameter& f = kParameters[i];
        const int row = RowOf(i);
        PrintAt(p, f.label, row, 3, kColour);
        if (f.kind == Kind::Test) {
            PrintValue(p, row, kValueColumn[0], TestValue(e, f.byte), "", false, e.row == i);
            continue;
        }
        const int halves = f.kind == Kind::Operator ? 2 : 1;
        for (int half = 0; half < halves; ++half) {
            const int v = FieldValue(r, f, half);
            PrintValue(p, row, kValueColumn[half], std::to_string(v), Meaning(i, v), v != FieldValue(was, f, half),
                       e.row == i && (halves == 1 || e.half == half));
        }
    }
    PrintAt(p, e.holding ? "Held: Space releases" : "Space holds, Enter plays", RowOf(kFirstTestRow), kValueColumn[1],
            e.holding ? kChangedColour : kColour);
    PrintAt(p, RegisterLine(r), 22, 3, kColour);
    // Cut to 76 characters, columns 3 to 78, to stay inside the frame.
    PrintAt(p, e.message.substr(0, 76), 18, 3, kChangedColour);
    PrintAt(p, "\x18\x19\x1b\x1a choose  + - PgUp PgDn 0-9 change  Space switch/hold  Enter test note", 23, 3,
            kColour);
    PrintAt(p, "F2 save SBI  F3 load SBI or bank  F5 copy  F6 swap  F7 plain  F8 as opened", 24, 3, kColour);
    // Must return here: the lines below index kParameters with the row, which is -1 for the name.
    if (e.row == kNameRow) return PlaceCursor(p, 2, NameColumn(e));
    const int chosen = RowOf(e.row);
    const int column = kValueColumn[kParameters[e.row].kind == Kind::Operator ? e.half : 0];
    PlaceCursor(p, chosen, column + 2);
}

void InstrumentEditor(Program& p, int slot) {
    InstrumentEditorState e;
    e.slot = std::clamp(slot, 1, 16);
    // Every slot is kept, not just the first one shown, because the user can move between them and
    // F8 puts back whichever is chosen.
    std::memcpy(e.opened, p.song.InstrumentCache, sizeof e.opened);
    std::copy(std::begin(p.song.InstrumentNames), std::end(p.song.InstrumentNames), e.openedNames);
    std::copy(std::begin(p.song.InstrumentOrigins), std::end(p.song.InstrumentOrigins), e.openedOrigins);
    ScreenBuffer saved;
    SaveScreen(p, 1, 1, 25, 80, &saved[1]);
    const std::string shownName = p.song.VoiceInstrumentName[p.CurrentVoice];
    for (;;) {
        EditorDraw(p, e);
        const std::string key = PollKey(p);
        // No key is waiting, so the mouse gets its turn; the screen is drawn again on the next
        // pass either way.
        if (key.empty()) {
            if (p.MouseOn) EditorMouse(p, e);
            continue;
        }
        if (!EditorKey(p, e, key)) break;
    }
    EditorHoldOff(p, e);
    RestoreScreen(p, 1, 1, 25, 80, &saved[1]);
    // Has to follow RestoreScreen, which brings back the picture with the old name.
    if (p.song.VoiceInstrumentName[p.CurrentVoice] != shownName) ShowInfoLine(p);  // renamed
}
