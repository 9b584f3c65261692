// The four pull-down menus under the menu bar, and the one dispatch that runs
// a chosen item. An item is chosen by its hot letter or a click on its row;
// there is no highlight bar inside a menu.
#include "shell/menus.h"

#include <cctype>
#include <string>
#include <vector>

#include "cmf/cmf_file.h"
#include "cmf/conversion.h"
#include "cmf/tempo_sequence.h"
#include "files/settings.h"
#include "files/song_file.h"
#include "files/song_info.h"
#include "program.h"
#include "score/staff_display.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "shell/errors.h"
#include "shell/help_screens.h"
#include "shell/main_loop.h"
#include "sound/instrument_bank.h"
#include "sound/playback.h"
#include "sound/sound_driver.h"
#include "sound/voice_assignment.h"

namespace {

constexpr int kFill = 71;
constexpr int kFrame = 78;
constexpr int kHot = 79;

void StopIfPlaying(Program& p) {
    if (MusicStatus(p) != 0) StopMusic(p);
}

// --- File menu operations, with their pre-steps

void LoadCmf(Program& p) {
    StopIfPlaying(p);
    LoadCmfFile(p);
    ShowInfoLine(p);
}

// A conversion after Play Voice brings back the velocities it set aside.
void Convert(Program& p) {
    if (p.PlayVoiceActive) {
        p.PlayVoiceActive = false;
        for (int v = 1; v <= kVoices; ++v) p.song.VoiceVelocity[v] = p.SavedVelocities[v];
    }
    ConvertSong(p);
}

void Shell(Program& p) {
    StopIfPlaying(p);
    DosShell(p);
}

void Exit(Program& p) {
    StopIfPlaying(p);
    ExitProgram(p);
}

// --- Options menu operations

void AssignInstruments(Program& p) {
    AssignInstrumentsDialog(p);
    ShowInfoLine(p);
}

void DefaultInstruments(Program& p) {
    LoadResidentBank(p);
    for (int v = 1; v <= kVoices; ++v) ChangeVelocity(p, v, 100);
    ShowInfoLine(p);
}

void ClearVoice(Program& p) {
    if (ClearVoiceDialog(p) == 'Y') ClearLastVoice(p);
}

struct MenuItem {
    int row;
    const char* text;  // a blank where the hot letter stands
    char letter;
    int letterColumn;
    int code;
    void (*operation)(Program&);
    // The operation returns to the loop with the cursor where it leaves it;
    // after all others the cursor goes to row 7, column 7.
    bool keepsCursor;
    // Drawn over the whole screen, which is saved before and comes back after.
    bool overScreen = false;
};

struct MenuWindow {
    int top, left, bottom, right, itemColumn;
    std::vector<MenuItem> items;
};

const MenuWindow kMenus[] = {
    {2, 2, 13, 23, 4,
     {{3, " oad Stavit File", 'L', 4, 1, LoadSongFile, true},
      {4, " ave Stavit File", 'S', 4, 2, SaveSongFile, true},
      {5, " reate Stavit File", 'C', 4, 3, CreateSongFile, true},
      {6, "L ad CMF FILE", 'O', 5, 4, LoadCmf, false},
      {7, "S ve CMF File", 'A', 5, 5, SaveCmfFile, false},
      {8, "Set  aths", 'P', 8, 6, SetPaths, false, true},
      {9, "Con ert File", 'V', 7, 7, Convert, true},
      {10, "Dos S ell", 'H', 9, 8, Shell, false},
      {11, "Clear  uffer", 'B', 10, 9, ClearBuffer, true},
      {12, "E it", 'X', 5, 13, Exit, false}}},
    {2, 10, 11, 28, 12,
     {{3, " ssign/Inst", 'A', 12, 1, AssignInstruments, false},
      {4, " efault Instr's", 'D', 12, 2, DefaultInstruments, false},
      {5, " empo", 'T', 12, 3, SetTempo, false},
      {6, " lear Voice", 'C', 12, 4, ClearVoice, false},
      {7, " ound ON/OFF", 'S', 12, 5, ToggleSound, false},
      {8, "Se uence", 'Q', 14, 6, SetSequence, false},
      {9, " nstrument Cache", 'I', 12, 7, InstrumentCacheDialog, false},
      {10, "Active  ile Info", 'F', 19, 8, ShowSongInfo, false}}},
    {2, 55, 8, 69, 57,
     {{3, " lay", 'P', 57, 1, Play, true},
      {4, "Play  oice", 'V', 62, 2, PlayVoice, true},
      {5, "P use", 'A', 58, 3, PausePlay, false},
      {6, " esume", 'R', 57, 4, ResumePlay, false},
      {7, " uit", 'Q', 57, 5, QuitPlay, false}}},
    {2, 64, 6, 78, 66,
     {{3, " ile Help", 'F', 66, 1, FileHelpScreen, true, true},
      {4, " ptions Help", 'O', 66, 2, OptionsHelpScreen, true, true},
      {5, " lay Help", 'P', 66, 3, PlayHelpScreen, true, true}}},
};

void DrawMenu(Program& p, int entry) {
    const MenuWindow& w = kMenus[entry];
    int bottom = w.bottom;
    DialogFrame(p, w.top, w.left, bottom, w.right, kFill, kFrame, "", "<ESC>");
    for (const MenuItem& item : w.items) {
        PrintAt(p, item.text, item.row, w.itemColumn, kFill);
        PrintAt(p, std::string(1, item.letter), item.row, item.letterColumn, kHot);
    }
    if (entry == OptionsEntry) {
        if (p.SoundOn)
            PrintAt(p, "ON", 7, 18, kHot);
        else
            PrintAt(p, "OFF", 7, 21, kHot);
    }
}

// The code that switches from the open menu to another bar entry.
int SwitchCode(int from, int to) {
    static const int kCodes[] = {0, 10, 12, 11};
    return kCodes[(to - from + 4) % 4];
}

// A left click alone; returns true when it ends the menu.
bool MenuClick(Program& p, int entry) {
    MouseState m = MouseButtonPress(p, 0);
    MouseShow(p);
    if (m.state != 1) return false;
    const MenuWindow& w = kMenus[entry];
    int row = m.y / 8 + 1;
    if (row == 1) {
        int other = BarEntryAt(m.x);
        if (other < 0 || other == entry) return false;
        p.MenuChoice = SwitchCode(entry, other);
        return true;
    }
    // The column is not looked at: the whole screen row chooses the item.
    for (const MenuItem& item : w.items)
        if (item.row == row) {
            p.MenuChoice = item.code;
            return true;
        }
    if (row == w.bottom) {
        p.MenuEscaped = true;
        return true;
    }
    return false;
}

// A key; returns true when it ends the menu.
bool MenuKey(Program& p, int entry, const std::string& key) {
    if (key == keys::Right) {
        p.MenuChoice = 10;
        return true;
    }
    if (key == keys::Left) {
        p.MenuChoice = 11;
        return true;
    }
    if (key == keys::Esc) {
        p.MenuEscaped = true;
        return true;
    }
    if (key.size() != 1) return false;
    char c = char(std::toupper((unsigned char)key[0]));
    for (const MenuItem& item : kMenus[entry].items)
        if (item.letter == c) {
            p.MenuChoice = item.code;
            return true;
        }
    return false;
}

void MenuLoop(Program& p, int entry) {
    p.MenuChoice = 0;
    p.MenuEscaped = false;
    DrawMenu(p, entry);
    for (;;) {
        if (p.MouseOn && MenuClick(p, entry)) break;
        if (MenuKey(p, entry, PollKey(p))) break;
    }
    MouseHide(p);
}

}  // namespace

void FileMenu(Program& p) { MenuLoop(p, FileEntry); }
void OptionsMenu(Program& p) { MenuLoop(p, OptionsEntry); }
void PlayMenu(Program& p) { MenuLoop(p, PlayEntry); }
void HelpMenu(Program& p) { MenuLoop(p, HelpEntry); }

void ShowMenu(Program& p, int entry) {
    static void (*const kMenuOf[])(Program&) = {FileMenu, OptionsMenu, PlayMenu, HelpMenu};
    kMenuOf[entry](p);
}

bool RunMenuItem(Program& p, int entry, int choice) {
    const MenuItem* item = nullptr;
    for (const MenuItem& i : kMenus[entry].items)
        if (i.code == choice) item = &i;
    if (!item) return false;
    // Sound ON/OFF keeps its title highlighted while its message shows.
    bool releaseAfter = item->operation == ToggleSound;
    if (!releaseAfter) ReleaseTitle(p, entry);
    try {
        if (item->overScreen) SaveWholeScreen(p);
        item->operation(p);
        if (item->overScreen) RestoreWholeScreen(p);
    } catch (const RunTimeError& e) {
        ErrorTrap(p, e.number, e.about);
    }
    if (releaseAfter) ReleaseTitle(p, entry);
    if (!item->keepsCursor) {
        p.CursorRow = 7;
        p.CursorColumn = 7;
    }
    return true;
}
