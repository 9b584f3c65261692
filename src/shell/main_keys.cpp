// The main screen's keys and what each does. The rows stand in the order of
// the F1 page, which lists them in two columns.
#include "shell/main_keys.h"

#include <algorithm>
#include <cctype>

#include "program.h"
#include "score/measure_block.h"
#include "score/measure_shape.h"
#include "score/note_entry.h"
#include "score/note_input.h"
#include "score/transpose.h"
#include "score/undo.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "shell/help_screens.h"
#include "shell/main_loop.h"
#include "shell/play_position.h"
#include "shell/status_bar.h"
#include "sound/instrument_editor.h"
#include "sound/listening.h"
#include "sound/playback.h"

namespace {

constexpr double kJumpPause = 0.15;

bool IsStaffRow(int row) { return row >= 3 && row <= 23; }
bool IsMiddleRow(int row) { return row >= 12 && row <= 14; }

// Columns 1-6, 30, 55 and 80 have no measure and leave it unchanged.
void MeasureFollowsColumn(Program& p) {
    if (int measure = MeasureOfColumn(p); measure > 0) p.CurrentMeasure = measure;
}

void JumpToPage(Program& p, int page) {
    TurnPage(p, page);
    Pause(p, kJumpPause);
}

void CursorRight(Program& p) {
    p.CursorColumn = std::min(p.CursorColumn + 1, 80);
    if (!IsStaffRow(p.CursorRow)) return;
    if (IsMiddleRow(p.CursorRow) && p.CursorColumn == 80) {
        JumpToPage(p, p.LastPage);
        return;
    }
    MeasureFollowsColumn(p);
    if (p.CursorColumn < 7) p.CursorColumn = 7;
    if (p.CursorColumn == 80) TurnPage(p, std::min(p.CurrentPage + 1, 20));
}

void CursorLeft(Program& p) {
    --p.CursorColumn;
    bool staff = IsStaffRow(p.CursorRow);
    if (staff) {
        if (IsMiddleRow(p.CursorRow) && p.CursorColumn < 6) {
            JumpToPage(p, 1);
            return;
        }
        MeasureFollowsColumn(p);
        if (p.CursorColumn < 6) p.CursorColumn = 1;
    } else {
        p.CursorColumn = std::max(p.CursorColumn, 1);
    }
    if (staff && p.CursorColumn == 1) TurnPage(p, std::max(p.CurrentPage - 1, 1));
}

void TenColumnsOn(Program& p) {
    p.CursorColumn = std::min(p.CursorColumn + 10, IsStaffRow(p.CursorRow) ? 79 : 80);
    MeasureFollowsColumn(p);
}

void TenColumnsBack(Program& p) {
    p.CursorColumn = std::max(p.CursorColumn - 10, IsStaffRow(p.CursorRow) ? 7 : 1);
    MeasureFollowsColumn(p);
}

void FirstColumn(Program& p) {
    bool staff = IsStaffRow(p.CursorRow);
    p.CursorColumn = staff ? 7 : 1;
    if (staff) p.CurrentMeasure = 3 * p.CurrentPage - 2;
}

void LastColumn(Program& p) {
    bool staff = IsStaffRow(p.CursorRow);
    p.CursorColumn = staff ? 79 : 80;
    if (staff) p.CurrentMeasure = 3 * p.CurrentPage;
}

void NoteOrButton(Program& p) {
    if (p.CursorRow != 25 || !StatusControl(p, p.CursorColumn)) StaffAction(p);
}

void DeleteNote(Program& p) {
    p.DeleteRequest = true;
    NoteOperation(p);
}

void ClearMeasureOrBlock(Program& p) {
    if (p.SelectionOn) return ClearSelection(p);
    p.ClearMeasureRequest = true;
    StaffAction(p);
}

void PlayOrStop(Program& p) {
    int measure = MeasureOfColumn(p);
    PlayFromHere(p, measure > 0 ? measure : p.CurrentMeasure);
}

// Note input mode: an undo puts the cursor where the step began, and the
// insertion point goes with it.
void UndoNote(Program& p) {
    Undo(p);
    InsertionPointAtCursor(p);
}

void RedoNote(Program& p) {
    Redo(p);
    InsertionPointAtCursor(p);
}

// The keys of one value each: a letter, a length digit, a voice.
template <char Letter>
void LetterKey(Program& p) {
    TypeNote(p, Letter);
}
template <int Digit>
void LengthKey(Program& p) {
    ChooseNoteLength(p, Digit);
}
template <int Voice>
void VoiceKey(Program& p) {
    ChooseVoice(p, Voice);
}

// L: the selection's measures, or the cursor's measure.
void LoopKey(Program& p) {
    if (p.SelectionOn) {
        const MeasureBlock b = EditedBlock(p);
        return LoopOrStop(p, b.firstMeasure, b.lastMeasure);
    }
    int measure = MeasureOfColumn(p);
    if (measure == 0) measure = p.CurrentMeasure;
    LoopOrStop(p, measure, measure);
}

// Esc stops a loop; otherwise it ends the selection, or note input.
void StopLoopOrEndSelection(Program& p) {
    if (Looping(p)) return LoopOrStop(p, 0, 0);
    EndSelection(p);
}

void StopLoopOrEndNoteInput(Program& p) {
    if (Looping(p)) return LoopOrStop(p, 0, 0);
    EndNoteInput(p);
}

// Alt+M and Alt+S: the page in the voices' colours at once, the note length
// keeping its dot (a redraw of the page switches it off otherwise), and the
// music playing with the change.
template <void (*Change)(Program&)>
void ChangeHeard(Program& p) {
    Change(p);
    const bool dot = p.DotOn;
    p.DotOn = false;
    RedrawKeepingCursor(p);
    p.DotOn = dot;
    ListeningChanged(p);
}

void KeysPage(Program& p) {
    SaveWholeScreen(p);
    KeysHelpScreen(p);
    RestoreWholeScreen(p);
}

const MainKey kMainKeys[] = {
    {.key = keys::Right, .name = "Arrows", .action = CursorRight, .label = "Arrows", .help = "move; at edges: page"},
    {.key = keys::Left, .name = "Arrows", .action = CursorLeft},
    {.key = keys::Up, .name = "Arrows", .action = [](Program& p) { p.CursorRow = std::max(p.CursorRow - 1, 3); },
     .noteInput = [](Program& p) { MoveTypedNote(p, 1); }},
    {.key = keys::Down, .name = "Arrows", .action = [](Program& p) { p.CursorRow = std::min(p.CursorRow + 1, 25); },
     .noteInput = [](Program& p) { MoveTypedNote(p, -1); }},
    {.label = "  on rows 12-14", .help = "to first/last page"},
    {.key = keys::Tab, .name = "Tab", .action = TenColumnsOn, .keepsSelection = true, .label = "Tab, Shift+Tab",
     .help = "10 columns on/back"},
    {.key = keys::ShiftTab, .name = "Shift+Tab", .action = TenColumnsBack, .keepsSelection = true},
    {.key = keys::Home, .name = "Home", .action = FirstColumn, .keepsSelection = true, .label = "Home, End",
     .help = "first/last column"},
    {.key = keys::End, .name = "End", .action = LastColumn, .keepsSelection = true},
    {.key = keys::PgUp, .name = "PgUp", .action = [](Program& p) { p.CursorRow = 3; }, .keepsSelection = true,
     .label = "PgUp, PgDn", .help = "top row/buttons"},
    {.key = keys::PgDn, .name = "PgDn", .action = [](Program& p) { p.CursorRow = 25; }, .keepsSelection = true},
    {.key = keys::Enter, .name = "Enter", .action = NoteOrButton, .label = "Enter, click", .help = "note, or the button"},
    {.key = keys::Backspace, .name = "Backspace", .action = DeleteNote, .noteInput = TypeBackspace, .staffOnly = true,
     .label = "Backspace", .help = "delete the note"},
    {.label = "Right click", .help = "delete the note"},
    {.key = keys::Rubout, .name = "Ctrl+Delete", .action = ClearMeasureOrBlock, .keepsSelection = true,
     .label = "Ctrl/Shift+Del", .help = "clear measure/block"},
    {.label = "Both buttons", .help = "clear the measure"},
    {.label = "Column 6 clicks", .help = "key sign add/remove"},
    {.label = "Column 1/80 click", .help = "previous/next page"},
    {.label = "Mouse wheel", .help = "next/previous page"},
    {.key = keys::CtrlZ, .name = "Ctrl+Z", .action = Undo, .noteInput = UndoNote, .label = "Ctrl+Z, Ctrl+Y",
     .help = "undo, redo"},
    {.key = keys::CtrlY, .name = "Ctrl+Y", .action = Redo, .noteInput = RedoNote},
    {.key = keys::ShiftRight, .name = "Shift+Right", .action = [](Program& p) { ExtendSelection(p, 1, 0); },
     .staffOnly = true, .keepsSelection = true, .label = "Shift+Right/Left", .help = "select measures"},
    {.key = keys::ShiftLeft, .name = "Shift+Left", .action = [](Program& p) { ExtendSelection(p, -1, 0); },
     .staffOnly = true, .keepsSelection = true},
    {.key = keys::ShiftEnd, .name = "Shift+End",
     .action = [](Program& p) { SelectToMeasure(p, std::max(p.song.MeasureCount, 1)); }, .staffOnly = true,
     .keepsSelection = true, .label = "Shift+End/Home", .help = "select to last/1st"},
    {.key = keys::ShiftHome, .name = "Shift+Home", .action = [](Program& p) { SelectToMeasure(p, 1); },
     .staffOnly = true, .keepsSelection = true},
    {.key = keys::ShiftDown, .name = "Shift+Down", .action = [](Program& p) { ExtendSelection(p, 0, 1); },
     .staffOnly = true, .keepsSelection = true, .label = "Shift+Down/Up", .help = "add next/prev voice"},
    {.key = keys::ShiftUp, .name = "Shift+Up", .action = [](Program& p) { ExtendSelection(p, 0, -1); },
     .staffOnly = true, .keepsSelection = true},
    {.key = keys::Esc, .name = "Esc", .action = StopLoopOrEndSelection, .noteInput = StopLoopOrEndNoteInput,
     .keepsSelection = true, .label = "Esc", .help = "stop loop/selection"},
    {.key = keys::CtrlC, .name = "Ctrl+C", .action = CopyMeasure, .keepsSelection = true, .label = "Ctrl+C",
     .help = "copy block/measure"},
    {.key = keys::CtrlX, .name = "Ctrl+X", .action = CutMeasures, .keepsSelection = true, .label = "Ctrl+X",
     .help = "cut the selection"},
    {.key = keys::CtrlV, .name = "Ctrl+V", .action = PasteMeasure, .keepsSelection = true, .label = "Ctrl+V",
     .help = "paste at the cursor"},
    {.key = keys::CtrlUp, .name = "Ctrl+Up", .action = [](Program& p) { TransposeBlock(p, 1); },
     .keepsSelection = true, .label = "Ctrl+Up/Down", .help = "transpose semitone"},
    {.key = keys::CtrlDown, .name = "Ctrl+Down", .action = [](Program& p) { TransposeBlock(p, -1); },
     .keepsSelection = true},
    {.key = keys::AltUp, .name = "Alt+Up", .action = [](Program& p) { TransposeBlock(p, 12); },
     .noteInput = [](Program& p) { MoveTypedNote(p, 12); }, .keepsSelection = true, .label = "Alt+Up/Down",
     .help = "transpose octave"},
    {.key = keys::AltDown, .name = "Alt+Down", .action = [](Program& p) { TransposeBlock(p, -12); },
     .noteInput = [](Program& p) { MoveTypedNote(p, -12); }, .keepsSelection = true},
    {.key = keys::Space, .name = "Space", .action = PlayOrStop, .noteInput = PlayOrStop, .label = "Space",
     .help = "play from here/stop"},
    {.key = keys::F1, .name = "F1", .action = KeysPage, .noteInput = KeysPage, .label = "F1", .help = "this page"},
    {.key = keys::F2, .name = "F2",
     .action = [](Program& p) { InstrumentEditor(p, p.song.VoiceInstrument[p.CurrentVoice]); }, .label = "F2",
     .help = "instrument editor"},
    // Note input: its letters, and the keys for the status bar's length, dot
    // and voice, which work in the mode and outside it alike.
    {.key = "N", .name = "N", .action = StartNoteInput, .noteInput = EndNoteInput, .label = "N",
     .help = "note input (F1 more)"},
    {.key = "A", .name = "A-G", .noteInput = LetterKey<'A'>},
    {.key = "B", .name = "A-G", .noteInput = LetterKey<'B'>},
    {.key = "C", .name = "A-G", .noteInput = LetterKey<'C'>},
    {.key = "D", .name = "A-G", .noteInput = LetterKey<'D'>},
    {.key = "E", .name = "A-G", .noteInput = LetterKey<'E'>},
    {.key = "G", .name = "A-G", .noteInput = LetterKey<'G'>},
    {.key = "0", .name = "0", .noteInput = TypeRest},
    {.key = "+", .name = "+", .noteInput = TieTypedNote},
    {.key = "3", .name = "3-7", .action = LengthKey<3>, .noteInput = LengthKey<3>},
    {.key = "4", .name = "3-7", .action = LengthKey<4>, .noteInput = LengthKey<4>},
    {.key = "5", .name = "3-7", .action = LengthKey<5>, .noteInput = LengthKey<5>},
    {.key = "6", .name = "3-7", .action = LengthKey<6>, .noteInput = LengthKey<6>},
    {.key = "7", .name = "3-7", .action = LengthKey<7>, .noteInput = LengthKey<7>},
    {.key = ".", .name = ".", .action = SwitchDot, .noteInput = SwitchDot},
    {.key = keys::AltDigit(1), .name = "Alt+1-9", .action = VoiceKey<1>, .noteInput = VoiceKey<1>},
    {.key = keys::AltDigit(2), .name = "Alt+1-9", .action = VoiceKey<2>, .noteInput = VoiceKey<2>},
    {.key = keys::AltDigit(3), .name = "Alt+1-9", .action = VoiceKey<3>, .noteInput = VoiceKey<3>},
    {.key = keys::AltDigit(4), .name = "Alt+1-9", .action = VoiceKey<4>, .noteInput = VoiceKey<4>},
    {.key = keys::AltDigit(5), .name = "Alt+1-9", .action = VoiceKey<5>, .noteInput = VoiceKey<5>},
    {.key = keys::AltDigit(6), .name = "Alt+1-9", .action = VoiceKey<6>, .noteInput = VoiceKey<6>},
    {.key = keys::AltDigit(7), .name = "Alt+1-9", .action = VoiceKey<7>, .noteInput = VoiceKey<7>},
    {.key = keys::AltDigit(8), .name = "Alt+1-9", .action = VoiceKey<8>, .noteInput = VoiceKey<8>},
    {.key = keys::AltDigit(9), .name = "Alt+1-9", .action = VoiceKey<9>, .noteInput = VoiceKey<9>},
    {.key = "F", .name = "F", .action = [](Program& p) { MenuBarMode(p, FileEntry); },
     .noteInput = LetterKey<'F'>, .label = "F O P H, row 1", .help = "menus (arrows, Esc)"},
    {.key = "O", .name = "O", .action = [](Program& p) { MenuBarMode(p, OptionsEntry); }},
    {.key = "P", .name = "P", .action = [](Program& p) { MenuBarMode(p, PlayEntry); }},
    {.key = "H", .name = "H", .action = [](Program& p) { MenuBarMode(p, HelpEntry); }},
    {.key = keys::Ins, .name = "Ins", .action = InsertMeasures, .staffOnly = true, .keepsSelection = true,
     .label = "Ins, Del", .help = "insert/del measures"},
    {.key = keys::Del, .name = "Del", .action = DeleteMeasures, .staffOnly = true, .keepsSelection = true},
    // Listening, in note input too.
    {.key = "L", .name = "L", .action = LoopKey, .noteInput = LoopKey, .keepsSelection = true, .label = "L",
     .help = "loop measures/stop"},
    {.key = keys::AltM, .name = "Alt+M", .action = ChangeHeard<ToggleMute>, .noteInput = ChangeHeard<ToggleMute>,
     .keepsSelection = true, .keepsFollowing = true, .label = "Alt+M", .help = "mute/unmute voice"},
    {.key = keys::AltS, .name = "Alt+S", .action = ChangeHeard<ToggleSolo>, .noteInput = ChangeHeard<ToggleSolo>,
     .keepsSelection = true, .keepsFollowing = true, .label = "Alt+S", .help = "solo voice/all back"},
};

bool Matches(const MainKey& row, const std::string& key) {
    if (row.key.empty() || key.empty()) return false;
    if (row.key.size() == 1 && key.size() == 1 && std::isalpha((unsigned char)key[0]))
        return std::toupper((unsigned char)key[0]) == std::toupper((unsigned char)row.key[0]);
    return row.key == key;
}

}  // namespace

std::span<const MainKey> MainKeys() { return kMainKeys; }

const MainKey* FindMainKey(const std::string& key) {
    for (const MainKey& row : kMainKeys)
        if (Matches(row, key)) return &row;
    return nullptr;
}

// Keys that leave the selection as it is: those that make and use it, and
// the cursor keys other than the arrows. No key (a pass without one) keeps it.
bool KeepsSelection(const std::string& key) {
    if (key.empty()) return true;
    const MainKey* row = FindMainKey(key);
    return row && row->keepsSelection;
}

bool KeepsFollowing(const std::string& key) {
    const MainKey* row = FindMainKey(key);
    return key.empty() || (row && row->keepsFollowing);
}

void KeyAction(Program& p, const std::string& key) {
    const MainKey* row = FindMainKey(key);
    if (p.NoteInputOn && !key.empty()) {
        if (!row || !row->noteInput) return Beep(p);
        return row->noteInput(p);
    }
    if (!row || !row->action || (row->staffOnly && !IsStaffRow(p.CursorRow))) return;
    row->action(p);
}
