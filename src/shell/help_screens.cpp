// The three help pages of the Help menu and the keys page of F1. Each covers
// the whole screen and waits for any key; the caller saved the screen and
// puts it back.
#include "shell/help_screens.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "program.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "shell/main_keys.h"

namespace {

constexpr int kHeading = 15;
constexpr int kBody = 78;

struct HelpLine {
    int row, column, colour;
    const char* text;
};

// Returns the key that closed the page.
std::string ShowHelpPage(Program& p, const char* title, std::span<const HelpLine> lines,
                         const char* footer = "Press Any Key To Exit") {
    FillRegion(p, 1, 1, 1, 80, 31);
    FillRegion(p, 2, 1, 25, 80, kBody);
    FillRegion(p, 25, 1, 25, 80, 31);
    PrintAt(p, title, 1, 30, 31);
    for (const HelpLine& line : lines) PrintAt(p, line.text, line.row, line.column, line.colour);
    PrintAt(p, footer, 25, 30, 31);
    std::string key;
    while ((key = PollKey(p)).empty()) {
    }
    return key;
}

const HelpLine kFileHelp[] = {
    {2, 2, kBody, "Once a series of notes have been input, they become part of a <.SVT> File"},
    {3, 2, kBody, "This file may be saved under a name of your choice, or converted to a <.CMF>"},
    {4, 2, kBody, "File and either saved under a new name or played from within STAVIT."},
    {6, 2, kHeading, "<LOAD .SVT FILE>"},
    {6, 19, kBody, "Brings in an existing <.SVT> File for editing or playing."},
    {7, 2, kHeading, "<SAVE .SVT FILE>"},
    {7, 19, kBody, "Will save the current notes in memory."},
    {8, 2, kHeading, "<CREATE .SVT FILE>"},
    {8, 21, kBody, "Clears memory and asks for a new filename to create."},
    {9, 2, kHeading, "<LOAD .CMF FILE>"},
    {9, 19, kBody, "Brings in an existing <.CMF> File that may be played."},
    {10, 2, kHeading, "<SAVE .CMF FILE>"},
    {10, 19, kBody, "Will save the converted <.SVT> file with your filename."},
    {11, 2, kHeading, "<SETPATHS>"},
    {12, 2, kBody, "Allows you to create a DOS Path for <.SVT> Files, <.CMF> Files and <.SBI>"},
    {13, 2, kBody, "(Instrument Files). The default paths are: *.SVT, *.CMF and *.SBI."},
    {14, 2, kHeading, "<CONVERT FILE>"},
    {15, 2, kBody, "Will convert the resident <.SVT> File to a playable <.CMF> file which can"},
    {16, 2, kBody, "then also be saved as a <.CMF> File. The <.SVT> File is still resident and"},
    {17, 2, kBody, "may be edited and resaved as a <.SVT> File."},
    {18, 2, kHeading, "<DOS SHELL>"},
    {18, 14, kBody, "Shells back to DOS. Return to the program by typing <EXIT>."},
    {19, 2, kHeading, "<CLEAR BUFFER>"},
    {19, 17, kBody, "Clears the present <.SVT> and or <.CMF> File from memory."},
    {20, 2, kBody, "If the resident <.SVT> file has not been saved, a menu will prompt for"},
    {21, 2, kBody, "confirmation of the <Clear Buffer> Command."},
    {22, 2, kHeading, "<EXIT>"},
    {22, 9, kBody, "Will exit the program after a prompt to save the resident file."},
};

const HelpLine kOptionsHelp[] = {
    {2, 2, kHeading, "<ASSIGN INSTRUMENTS>"},
    {3, 2, kBody, "STAVIT has 16 Instruments resident. You may assign any of up to 9 voices"},
    {4, 2, kBody, "any of the instruments in residence. Once assigned each voice will retain"},
    {5, 2, kBody, "that instrument. STAVIT does not recognize instrument changes within a song."},
    {6, 2, kBody, "However, instrument assignments may be changed at any time. Once changed that"},
    {7, 2, kBody, "voice will now become the new instrument."},
    {8, 2, kHeading, "<DEFAULT INSTRUMENTS>"},
    {9, 2, kBody, "Restores the Instrument Cache with the resident instruments."},
    {10, 2, kHeading, "<TEMPO>"},
    {11, 2, kBody, "Change the tempo of the resident <.SVT> File. Default is 120."},
    {12, 2, kHeading, "<MOUSE>"},
    {13, 2, kBody, "Toggles Mouse ON or OFF."},
    {14, 2, kHeading, "<SOUND ON/OFF>"},
    {15, 2, kBody, "Toggles the sound on/off when inputing notes. Sounds will be instruments"},
    {16, 2, kBody, "selected for the active voice."},
    {17, 2, kHeading, "<SEQUENCE>"},
    {18, 2, kBody, "Sequence the measures that have been input to accomodate repeats, codas, etc."},
    {19, 2, kBody, "Enter measure numbers from/to."},
    {20, 2, kHeading, "<INSTRUMENT CACHE>"},
    {21, 2, kBody, "Displays instruments available and allows importing external <.SBI> Files."},
    {22, 2, kHeading, "<ACTIVE FILE INFO>"},
    {23, 2, kBody, "Displays instruments, voices, length and tempo of current <.SVT> file."},
};

const HelpLine kPlayHelp[] = {
    {3, 2, kHeading, "<PLAY>"},
    {4, 2, kBody, "Plays the current converted <.SVT> file or current <.CMF> File."},
    {5, 2, kHeading, "<PLAY VOICE>"},
    {6, 2, kBody, "Plays the converted <.SVT> file (NOT A <.CMF> FILE) with active voice."},
    {7, 2, kHeading, "<PAUSE>"},
    {8, 2, kBody, "Pause playing the current <.CMF> File or <.SVT> File active voice."},
    {9, 2, kHeading, "<RESUME>"},
    {10, 2, kBody, "Resumes playing of paused music or voice."},
    {11, 2, kHeading, "<QUIT>"},
    {12, 2, kBody, "Quits playing music or voice."},
};

// The keys page: the main screen's keys and mouse actions in two columns
// (a key and what it does), then these lines, a heading before each group.
constexpr int kKeyColumns[] = {2, 41};
constexpr int kActionOffset = 18;  // a key takes at most 17 columns

const char* const kKeysPageNotes[] = {
    "<COMMAND LINE>",
    "stavit [--import] [FILE]  stavit -o OUT.cmf|wav|mid|vgm|svt IN  stavit --help",
    "--tuning=card|a440 (or STAVIT_TUNING=card)  --max-seconds=N  man stavit",
    "<INSTRUMENT EDITOR (F2); MORE IN THE README>",
    "Arrows, + - PgUp PgDn 0-9 change, Space hold, Enter test note, F2/F3 files",
};

// The page F1 shows from the keys page: note input's keys, and a scale typed.
const HelpLine kNoteInputHelp[] = {
    {2, 2, kHeading, "<NOTE INPUT>"},
    {2, 15, kBody, "N starts it at the cursor's voice and measure; N or Esc ends it."},
    {3, 2, kBody, "Row 1 says \"Note input: voice V\"; the cursor stands where the next note goes."},
    {5, 2, kHeading, "A-G"},
    {5, 13, kBody, "a note of that letter, in the key signature, in the octave nearest"},
    {6, 13, kBody, "the note before it (a voice's first note: the status bar's octave)"},
    {7, 2, kHeading, "0"},
    {7, 13, kBody, "a rest"},
    {7, 41, kHeading, "+"},
    {7, 52, kBody, "tie the last note on"},
    {8, 2, kHeading, "Up, Down"},
    {8, 13, kBody, "last note a semitone"},
    {8, 41, kHeading, "Alt+Up/Down"},
    {8, 53, kBody, "last note an octave"},
    {9, 2, kHeading, "Backspace"},
    {9, 13, kBody, "take the last note back, over bar lines too"},
    {10, 2, kHeading, "3 4 5 6 7"},
    {10, 13, kBody, "length 1/16 1/8 1/4 1/2 1, without the dot (in the mode and out)"},
    {11, 2, kHeading, "."},
    {11, 13, kBody, "the dot on or off"},
    {11, 41, kHeading, "Alt+1-9"},
    {11, 52, kBody, "the voice"},
    {12, 2, kHeading, "Ctrl+Z/Y"},
    {12, 13, kBody, "undo/redo one note"},
    {12, 41, kHeading, "Space"},
    {12, 52, kBody, "play from here"},
    {13, 2, kBody, "A note longer than its measure has left goes on, tied, in the next measure."},
    {14, 2, kBody, "The status bar's # % b, Tie and Rest still act on the next note."},
    {16, 2, kHeading, "<EXAMPLE: A SCALE FROM MIDDLE C>"},
    {17, 2, kHeading, "N 5 C D E F G A B C"},
    {18, 2, kBody, "N starts, 5 chooses quarter notes, and each letter writes one note in the"},
    {19, 2, kBody, "octave nearest the one before: C4 D4 E4 F4, the measure is full, G4 A4 B4,"},
    {20, 2, kBody, "and the last C goes up to C5, next to the B. Then 6 G writes a half note G4,"},
    {21, 2, kBody, "Up makes it G#4, Alt+Up G#5, Backspace takes it away. Esc ends note input;"},
    {22, 2, kBody, "Ctrl+Z takes back one note at a time, and File > Save keeps the song."},
};

}  // namespace

void FileHelpScreen(Program& p) { ShowHelpPage(p, "STAVIT FILEHELP SCREEN", kFileHelp); }
void OptionsHelpScreen(Program& p) { ShowHelpPage(p, "STAVIT OPTIONSHELP SCREEN", kOptionsHelp); }
void PlayHelpScreen(Program& p) { ShowHelpPage(p, "STAVIT PLAYHELP SCREEN", kPlayHelp); }

// The keys go on in two columns from row 3: the first page holds as many as
// leave the notes room above row 24, the pages after it the rest, as many as
// reach row 23.
constexpr int kKeysOnFirstPage = 28;
constexpr int kKeysOnLaterPages = 42;

void KeysHelpScreen(Program& p) {
    std::vector<const MainKey*> entries;
    for (const MainKey& k : MainKeys())
        if (k.label) entries.push_back(&k);
    size_t first = 0;
    for (bool firstPage = true; firstPage || first < entries.size(); firstPage = false) {
        const size_t end = std::min(entries.size(), first + (firstPage ? kKeysOnFirstPage : kKeysOnLaterPages));
        std::vector<HelpLine> lines = {{2, 2, kHeading, "<KEYS AND MOUSE ON THE MAIN SCREEN>"}};
        const int count = int(end - first);
        const int perColumn = (count + 1) / 2;
        for (int placed = 0; placed < count; ++placed) {
            const MainKey& k = *entries[first + size_t(placed)];
            const int column = placed < perColumn ? kKeyColumns[0] : kKeyColumns[1];
            const int at = 3 + placed % perColumn;
            lines.push_back({at, column, kHeading, k.label});
            lines.push_back({at, column + kActionOffset, kBody, k.help});
        }
        int row = 3 + perColumn;
        if (firstPage)
            for (const char* note : kKeysPageNotes) {
                const bool heading = note[0] == '<';
                if (heading) ++row;  // a blank row before each heading
                lines.push_back({row++, 2, heading ? kHeading : kBody, note});
            }
        first = end;
        const bool more = first < entries.size();
        // F1 on any of them goes on to note input's page.
        if (ShowHelpPage(p, "STAVIT KEYS HELP SCREEN", lines, more ? "Press Any Key For More" : "Press Any Key To Exit") ==
            keys::F1)
            return NoteInputHelpScreen(p);
    }
}

void NoteInputHelpScreen(Program& p) { ShowHelpPage(p, "STAVIT NOTE INPUT HELP SCREEN", kNoteInputHelp); }
