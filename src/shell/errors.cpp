#include "shell/errors.h"

#include "files/song_file.h"
#include "host/host.h"
#include "program.h"
#include "screen/keyboard_mouse.h"
#include "screen/message_boxes.h"
#include "screen/screen_primitives.h"
#include "sound/sound_driver.h"

namespace {

void StopMusicIfPlaying(Program& p) {
    if (MusicStatus(p) != 0) StopMusic(p);
}

}  // namespace

void ErrorTrap(Program& p, int errorNumber, std::string about) {
    // Each failure of the save it offers shows its own message and offers the
    // save again, until the save succeeds or is cancelled. Files are closed by
    // the operations that opened them on every way out.
    for (;;) {
        RunTimeErrorBox(p, errorNumber, about);
        RestoreWholeScreen(p);
        try {
            SaveSongFile(p);
            return;
        } catch (const RunTimeError& again) {
            errorNumber = again.number;
            about = again.about;
        }
    }
}

void DosShell(Program& p) {
    StopMusicIfPlaying(p);
    ScreenBuffer own{};
    SaveScreen(p, 1, 1, 25, 80, own.data() + 1);
    FillRegion(p, 1, 1, 25, 80, 7);
    Flush(p);
    if (!p.host.RunShell("Type EXIT to Return to Stavit")) {
        PrintAt(p, "Can Not Start Command Interpreter", 13, 24, 15);
        WaitKeyOrTimeout(p, 3);
    }
    RestoreScreen(p, 1, 1, 25, 80, own.data() + 1);
}

void ExitProgram(Program& p) {
    StopMusicIfPlaying(p);
    SaveWholeScreen(p);
    if (!p.SongSaved && ConfirmDiscard(p) != 'Y') {
        RestoreWholeScreen(p);
        return;
    }
    FillRegion(p, 1, 1, 25, 80, 7);
    Flush(p);
    throw ProgramExit{0};
}
