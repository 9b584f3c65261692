// The one program object: every table and variable of the program lives here,
// created at start-up and passed to every operation. Indexes for voices,
// measures, slots, sequence rows and instrument slots are 1-based; element 0
// is unused.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "score/undo_history.h"
#include "song.h"

// A run-time error (file failures while loading or saving songs and the
// settings file). Raised by the failing operation, caught by the menu
// dispatch, which hands it to ErrorTrap.
struct RunTimeError {
    int number;
    std::string about = "";  // a line naming the file it is about, when the user did not name it
};

// Thrown by ExitProgram; main() catches it, restores the terminal and exits.
struct ProgramExit {
    int status;
};

// Thrown from the first wait after a signal asked the program to end; main()
// keeps the unsaved song in its recovery file, restores the terminal and ends
// as the signal would have.
struct ProgramEnd {
    int signal;
};

constexpr int kCmfImageSize = 65536;

using ScreenBuffer = std::array<uint16_t, 2001>;  // whole screen from index 1

// A measure of music in playing order and the tick at which it starts.
struct MeasureStart {
    int64_t tick;
    int measure;
};

// What the CMF image was last made from.
enum class ImageFrom { Nothing, Song, CmfFile };

// The measures of music of the song from a tick of the driver on: those
// before its loop, then one pass of the loop, which goes on pass after pass.
struct MusicMap {
    int64_t origin = 0;                  // the driver's tick its first measure starts on
    std::vector<MeasureStart> measures;  // ticks from origin
    size_t loopPlace = 0;                // where the loop begins in measures; none: measures.size()
    int64_t loopTick = 0, loopTicks = 0; // from origin; the ticks of one pass
};

// The music started by Play, Play Voice, play-from-here or the loop, as the
// main loop shows it while it plays.
struct MusicPlaying {
    bool on = false;
    bool fromSong = false;  // its measures are known (not a loaded CMF file)
    // Its measures; when music converted again (a change of mute or solo)
    // takes over at a later tick, `earlier` maps the ticks before that.
    MusicMap map, earlier;
    int voiceAlone = 0;     // Play Voice's voice; 0: every voice
    int loopFirst = 0, loopLast = 0;  // the measures of a loop; 0: none
    int measureCount = 0;   // the song's, when it started
    bool paused = false;
    bool follow = false;    // the page turns with the music until the user acts
    int heard = 0;          // the measure being heard, 0 when unknown
};

struct Program {
    explicit Program(host::Host& h);

    host::Host& host;

    // --- Screen: the "video memory", 25 x 80 cells, character low byte,
    // attribute high byte; cell (row, column) is Video[(row-1)*80 + column-1].
    std::array<uint16_t, 2000> Video{};
    HardwareCursor Cursor;
    int MouseShowCount = -1;  // the mouse driver's show counter; visible at 0
    ScreenBuffer ScreenSaveBuffer{};

    // --- The song, and the furthest page reached in it
    Song song;
    int LastPage = 1;

    // --- Editor state
    int CurrentVoice = 1;
    int CurrentMeasure = 1;
    int CurrentPage = 1;
    int CursorRow = 7;
    int CursorColumn = 7;
    int CurrentOctave = 4;
    int NoteLength = 4;
    std::string NoteLengthText = "1/4";
    bool DotOn = false;
    bool TieOn = false;
    bool RestOn = false;
    bool SharpOn = false;
    bool FlatOn = false;
    bool NaturalOn = false;
    bool SoundOn = false;
    int VoiceColour = 112;
    bool SongSaved = true;
    bool DeleteRequest = false;
    bool ClearMeasureRequest = false;
    UndoHistory Undo;
    // Note input mode (N): letters write notes at the insertion point, the
    // place in the current voice where its next note goes. It belongs to a
    // voice and stands in a measure (kMeasures + 1 once measure 60 is full);
    // another voice's insertion point is found from the measure the mode
    // began at.
    bool NoteInputOn = false;
    int NoteInputStart = 1;
    int NoteInputVoice = 1;
    int NoteInputMeasure = 1;
    // The block of measures Shift+arrows selected: from the measure and
    // voice where the selection began (anchor) to where the keys moved it
    // (head), either way round.
    bool SelectionOn = false;
    int SelectionAnchorMeasure = 1, SelectionHeadMeasure = 1;
    int SelectionAnchorVoice = 1, SelectionHeadVoice = 1;
    // Ctrl+C or Ctrl+X has kept a block: CopiedVoices x CopiedMeasures
    // texts and fills, voice by voice.
    bool MeasureCopied = false;
    int CopiedVoices = 0, CopiedMeasures = 0;
    std::vector<std::string> CopiedNotes;
    std::vector<int> CopiedFill;

    // --- Main loop and menus
    bool MouseOn = false;
    // The keys (or the program, after a menu or dialog) placed the editing
    // cursor last, not the mouse: the hardware cursor shows it.
    bool KeyboardCursorOn = true;
    int SavedRow = 7;
    int SavedColumn = 7;
    int MenuWidth = 0;
    std::string KeyLeft;  // a key a message's wait took, for the next PollKey
    // Run before every wait for input, wherever the program waits (set by
    // start-up: the song's recovery copy is kept from every screen).
    void (*BeforeWait)(Program&) = nullptr;
    int MenuChoice = 0;
    bool MenuEscaped = false;

    // --- Conversion, tempo and sequence
    std::vector<uint8_t> CmfImage = std::vector<uint8_t>(kCmfImageSize, 0);
    int32_t CmfLength = 0;
    // The image's source; for a song, its measures' start ticks. The song's
    // conversion as it was when the image was made or loaded tells whether
    // the song has changed since.
    ImageFrom CmfImageFrom = ImageFrom::Nothing;
    std::vector<uint8_t> ImageSong;
    std::vector<MeasureStart> ImageMeasures;
    MusicPlaying Music;
    int MarkedMeasure = 0;  // the measure whose staff lines show it is heard

    // --- Instruments and voices
    int SavedVelocities[kVoices + 1] = {};
    bool PlayVoiceActive = false;
    // Voices left out of what is heard (Alt+M, Alt+S). The program's, not the
    // song's: the song file, undo and every conversion that is kept or
    // exported never see them.
    bool VoiceMuted[kVoices + 1] = {};

    // --- Files
    std::string SongTitle = "UNTITLED.SVT";
    std::string SongPath = "*.SVT";
    std::string CmfPath = "*.CMF";
    std::string SbiPath = "*.SBI";
    int DosError = 0;  // error number of the last DOS file service, 0 = none
    // Each location's own name on the system where the code page 437 text
    // does not give it (read from the settings file or the recovery record,
    // or the directory of a file named at start): it holds while the
    // location is the text it was given for.
    struct RealLocation {
        std::string shown;
        std::string system;
    };
    RealLocation SongPathName, CmfPathName, SbiPathName;
    // The system's names of files chosen by their real names (in the picker,
    // named at start, brought back), each under the name the program would
    // give the system for it: its location's system name and its shown name.
    // So a file of one location never stands for one of another.
    struct RealName {
        std::string formed;
        std::string system;
    };
    std::vector<RealName> RealNames;
    // What the recovery file holds (its record, then the song's bytes); empty
    // while there is none.
    std::string RecoveryKept;
    // The song's own files (read or written for it) as the disk had them
    // then, under their system names.
    struct OwnFile {
        std::string system;
        unsigned long long device = 0, inode = 0;
        long long size = 0, modified = 0;
    };
    std::vector<OwnFile> OwnFiles;
    // The current directory as last read: start-up's, while it cannot be read.
    std::string WorkingDirectory;
    // The song location a recovered song brought back (its save asks for
    // another while that directory is gone); empty when none was.
    std::string RecoveredLocation;
};

// Recreate the CMF image all zero.
void RecreateCmfImage(Program& p);
