// The program's only control loop. A pass never waits: it polls the music
// status, places the cursor, takes a waiting key and the mouse buttons, and
// acts on at most one of them. The loop also owns the menu bar on row 1.
#include "shell/main_loop.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "program.h"
#include "score/measure_block.h"
#include "score/note_entry.h"
#include "score/note_input.h"
#include "score/song_model.h"
#include "score/staff_display.h"
#include "score/undo.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "shell/errors.h"
#include "shell/main_keys.h"
#include "shell/menus.h"
#include "shell/play_position.h"
#include "shell/startup.h"
#include "shell/status_bar.h"
#include "sound/playback.h"

namespace {

constexpr double kMousePause = 0.25;

struct BarTitle {
    char letter;
    int letterColumn;
    int column, width;  // highlight covers column .. column + width
    int firstX, lastX;  // mouse range on row 1
};

const BarTitle kTitles[] = {
    {'F', 5, 4, 6, 24, 64},
    {'O', 15, 14, 9, 104, 168},
    {'P', 60, 59, 6, 464, 504},
    {'H', 70, 69, 6, 544, 584},
};

// Back to normal colours without the pause of ReleaseTitle.
void UnmarkTitle(Program& p, int entry) {
    const BarTitle& t = kTitles[entry];
    RecolourRegion(p, 1, t.column, 1, t.column + t.width, 23);
    PrintAt(p, std::string(1, t.letter), 1, t.letterColumn, 31);
}

int EntryOfLetter(const std::string& key) {
    if (key.size() != 1) return -1;
    char c = char(std::toupper((unsigned char)key[0]));
    for (int e = 0; e < 4; ++e)
        if (kTitles[e].letter == c) return e;
    return -1;
}

void CursorFromMouse(Program& p, const MouseState& m) {
    p.CursorColumn = RoundHalfEven((m.x + 8) / 8.0);
    p.CursorRow = RoundHalfEven((m.y + 8) / 8.0);
}

// Opens the highlighted entry's menu, and the next one while the menus
// switch. Returns true when the loop goes back to menu-bar mode with the
// entry (which a switch may have changed) highlighted.
bool OpenMenu(Program& p, int& entry) {
    static const int kSwitchStep[] = {1, 3, 2};  // codes 10, 11, 12 around the ring
    for (;;) {
        SaveWholeScreen(p);
        ShowMenu(p, entry);
        RestoreWholeScreen(p);
        if (p.MenuEscaped) {
            ReleaseTitle(p, entry);
            // Leaving Help puts the cursor back where it was.
            p.CursorRow = entry == HelpEntry ? p.SavedRow : 7;
            p.CursorColumn = entry == HelpEntry ? p.SavedColumn : 7;
            return false;
        }
        if (p.MenuChoice >= 10 && p.MenuChoice <= 12) {
            ReleaseTitle(p, entry);
            entry = (entry + kSwitchStep[p.MenuChoice - 10]) % 4;
            HighlightTitle(p, entry);
            continue;
        }
        return !RunMenuItem(p, entry, p.MenuChoice);
    }
}

// The keys, or the program after a menu or dialog, placed the cursor: it
// shows, and what the mouse did until now is spent.
void KeyboardPlacedCursor(Program& p) {
    p.KeyboardCursorOn = true;
    if (p.MouseOn) ReadMouseMotion(p);
}

// A pointer that moves hides the keyboard cursor; the wheel turns pages as
// Right and Left do at the edge of the staff. Returns true when the pass
// ends here.
bool MouseMotionAction(Program& p) {
    MouseMotion motion = ReadMouseMotion(p);
    if (motion.moves > 0) {
        // At once, not from the next pass: the click may open a menu over it.
        p.KeyboardCursorOn = false;
        ShowCursor(p, false);
    }
    if (motion.wheel == 0) return false;
    p.Music.follow = false;
    TurnPage(p, std::clamp(p.CurrentPage + motion.wheel, 1, 20));
    p.LastPage = std::max(p.LastPage, p.CurrentPage);
    return true;
}

// Left button down alone. Returns true when the pass ends here.
bool LeftButton(Program& p) {
    MouseState m = MouseButtonPress(p, 0);
    MouseShow(p);
    if (m.state != 1) return false;
    EndSelection(p);
    p.Music.follow = false;
    if (m.y == 0) {
        Pause(p, kMousePause);
        if (int entry = BarEntryAt(m.x); entry >= 0) {
            MouseHide(p);
            HighlightTitle(p, entry);
            if (OpenMenu(p, entry)) MenuBarMode(p, entry);
            KeyboardPlacedCursor(p);
            return true;
        }
    } else if (m.y == 192) {
        Pause(p, kMousePause);
        if (int column = StatusControlColumn(m.x); column > 0) {
            p.CursorColumn = column;
            MouseHide(p);
            StatusControl(p, column);
            return true;
        }
    }
    if (m.y > 8 && m.y < 184) {
        EndNoteInput(p);
        CursorFromMouse(p, m);
        MouseHide(p);
        StaffAction(p);
        return true;
    }
    return false;
}

// Right button alone deletes (and on column 6 clears a key letter); both
// buttons clear a measure. Returns true when the pass ends here.
bool RightButton(Program& p) {
    MouseState m = MouseButtonPress(p, 1);
    if (m.state == 2 || m.state == 3) {
        EndSelection(p);
        p.Music.follow = false;
        // The mouse edits the staff as it does outside note input.
        if (m.state == 3 || (m.y > 8 && m.y < 184)) EndNoteInput(p);
    }
    if (m.state == 2) {
        Pause(p, kMousePause);
        if (m.y > 8 && m.y < 144 && m.x == 40) {
            int row = RoundHalfEven((m.y + 8) / 8.0);
            MouseHide(p);
            if (row < 3 || row > 13) return true;
            ClearKeyLetter(p, row);
        }
        if (m.y > 8 && m.y < 184) {
            p.DeleteRequest = true;
            CursorFromMouse(p, m);
            MouseHide(p);
            StaffAction(p);
            return true;
        }
        return false;
    }
    if (m.state == 3) {
        Pause(p, kMousePause);
        p.ClearMeasureRequest = true;
        CursorFromMouse(p, m);
        MouseHide(p);
        StaffAction(p);
        return true;
    }
    return false;
}

// One pass up to the action it takes, if any.
void PassAction(Program& p) {
    PollMusicStatus(p);
    ShowPlayPosition(p);
    // Every terminal has a mouse, so the cursor the keys move shows whenever
    // they moved it last; after the mouse, its own cursor is the pointer.
    PlaceCursor(p, p.CursorRow, p.CursorColumn);
    ShapeCursor(p, 2, 7);
    ShowCursor(p, !p.MouseOn || p.KeyboardCursorOn);
    p.SavedRow = p.CursorRow;
    p.SavedColumn = p.CursorColumn;
    // About to wait for input: the last change reaches the recovery file
    // first (start-up has every wait keep it).
    std::string key = PollEditingKey(p);
    // The wheel waits for a pass without a key, so that no key is lost to it.
    if (p.MouseOn && key.empty() && MouseMotionAction(p)) return;
    if (p.MouseOn && (LeftButton(p) || RightButton(p))) {
        // After a menu or a button the cursor goes back to the insertion point.
        if (p.NoteInputOn) ShowInsertionPoint(p);
        return;
    }
    if (!KeepsSelection(key)) EndSelection(p);
    // The user acts: the page stays where the user puts it.
    if (!KeepsFollowing(key)) p.Music.follow = false;
    KeyAction(p, key);
    if (key.empty()) return;
    if (p.NoteInputOn) ShowInsertionPoint(p);
    KeyboardPlacedCursor(p);
}

}  // namespace

// Keyboard only: the mouse and the music status wait meanwhile.
void MenuBarMode(Program& p, int entry) {
    for (;;) {
        HighlightTitle(p, entry);
        MouseHide(p);
        PlaceCursor(p, 1, p.CursorColumn);
        ShowCursor(p, false);
        for (;;) {
            std::string key = PollKey(p);
            if (key == keys::Right || key == keys::Left) {
                UnmarkTitle(p, entry);
                entry = (entry + (key == keys::Right ? 1 : 3)) % 4;
                break;
            }
            if (key == keys::Enter) {
                if (!OpenMenu(p, entry)) return;
                break;
            }
            if (int letter = EntryOfLetter(key); letter >= 0) {
                ReleaseTitle(p, entry);
                entry = letter;
                break;
            }
            if (key == keys::Esc) {
                // The whole row goes to 23, which leaves the program title
                // light grey from here on.
                RecolourRegion(p, 1, 1, 1, 80, 23);
                for (const BarTitle& t : kTitles)
                    PrintAt(p, std::string(1, t.letter), 1, t.letterColumn, 31);
                p.CursorRow = 3;
                p.CursorColumn = 5;
                return;
            }
        }
    }
}

void HighlightTitle(Program& p, int entry) {
    const BarTitle& t = kTitles[entry];
    p.CursorRow = 1;
    p.CursorColumn = t.column;
    p.MenuWidth = t.width;
    RecolourRegion(p, 1, t.column, 1, t.column + t.width, 15);
}

void ReleaseTitle(Program& p, int entry) {
    UnmarkTitle(p, entry);
    Pause(p, kMousePause);
}

int BarEntryAt(int x) {
    for (int e = 0; e < 4; ++e)
        if (x >= kTitles[e].firstX && x <= kTitles[e].lastX) return e;
    return -1;
}

void MainLoopPass(Program& p) {
    if (!p.Undo.started) StartHistory(p);
    PassAction(p);
    // A page the wheel or an undo turned to shows the selection too.
    MarkSelection(p);
    ShowTitleArea(p);
    // Measures the pass left empty at the end are no longer the song's, in
    // the same step as the change that emptied them.
    TrimEmptyEnd(p.song);
    ShowSongEnd(p);
    // Whatever the pass changed in the song is one step to undo.
    RecordStep(p);
    ShowUnsavedMark(p);
}

void MainLoop(Program& p) {
    // Start-up's questions placed the cursor; the wheel turned over them
    // turns no page now.
    KeyboardPlacedCursor(p);
    for (;;) {
        // The menu dispatch hands the errors of its operations to the trap;
        // this catches any other, so no error ever ends the program.
        try {
            MainLoopPass(p);
        } catch (const RunTimeError& e) {
            ErrorTrap(p, e.number, e.about);
        }
    }
}
