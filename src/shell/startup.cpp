#include "shell/startup.h"

#include "cmf/cmf_file.h"
#include "cmf/title_text.h"
#include "disk/dos_files.h"
#include "files/recovery.h"
#include "files/settings.h"
#include "files/song_file.h"
#include "import/import.h"
#include "program.h"
#include "score/staff_display.h"
#include "screen/keyboard_mouse.h"
#include "screen/message_boxes.h"
#include "screen/screen_primitives.h"
#include "shell/errors.h"
#include "sound/instrument_bank.h"

void DrawMenuBar(Program& p) {
    RecolourRegion(p, 1, 1, 1, 80, 31);
    PrintAt(p, " ILE", 1, 5, 23);
    PrintAt(p, "F", 1, 5, 31);
    PrintAt(p, " PTIONS", 1, 15, 23);
    PrintAt(p, "O", 1, 15, 31);
    PrintAt(p, kProgramTitle, 1, 27, 30);
    PrintAt(p, " LAY", 1, 60, 23);
    PrintAt(p, "P", 1, 60, 31);
    PrintAt(p, " ELP", 1, 70, 23);
    PrintAt(p, "H", 1, 70, 31);
}

void DrawStatusBar(Program& p) {
    RecolourRegion(p, 24, 1, 25, 80, 31);
    PrintAt(p, "Note Length = " + p.NoteLengthText, 24, 2, 31);
    PrintAt(p, "Up  .   Dwn", 25, 5, 31);
    PrintAt(p, "Tie", 24, 24, 31);
    PrintAt(p, "On", 25, 22, 31);
    PrintAt(p, "Off", 25, 27, 15);
    PrintAt(p, "Rest", 24, 34, 31);
    PrintAt(p, "On", 25, 32, 31);
    PrintAt(p, "Off", 25, 37, 15);
    PrintAt(p, "Key", 24, 44, 31);
    PrintAt(p, "#", 25, 42, 31);
    PrintAt(p, "%", 25, 45, 31);
    PrintAt(p, "b", 25, 48, 31);
    PrintAt(p, "Voice", 24, 52, 31);
    PrintAt(p, NumberText(p.CurrentVoice), 24, 57, 31);
    PrintAt(p, "Up   Dwn", 25, 52, 31);
    PrintAt(p, "Sig", 24, 62, 31);
    PrintAt(p, p.song.SignatureText, 24, 66, 31);
    PrintAt(p, "Up   Dwn", 25, 62, 31);
    PrintAt(p, "Octave", 24, 72, 31);
    PrintAt(p, NumberText(p.CurrentOctave), 24, 78, 31);
    PrintAt(p, "Up   Dwn", 25, 72, 31);
}

bool Startup(Program& p) {
    p.BeforeWait = [](Program& q) { KeepRecoveryFile(q); };
    for (int v = 1; v <= kVoices; ++v) p.song.VoiceVelocity[v] = 100;
    LoadResidentBank(p);
    // An unreadable settings file is reported and start-up goes on, so the
    // main screen is always drawn.
    try {
        ReadSettings(p);
    } catch (const RunTimeError& e) {
        ErrorTrap(p, e.number);
    }

    p.NoteLength = 4;
    p.NoteLengthText = "1/4";
    p.CurrentOctave = 4;
    p.CurrentVoice = 1;
    p.CurrentMeasure = 1;
    p.SongTitle = "UNTITLED.SVT";
    p.CurrentPage = 1;
    p.LastPage = 1;
    p.song.SignatureText = "4/4";
    p.song.SignatureIndex = 1;
    p.song.MeasureLength = 16;
    p.VoiceColour = 112;
    p.song.VoicesUsed = 1;
    p.SongSaved = true;
    p.song.Tempo = 120;
    p.song.DurationScale = 120;

    FillRegion(p, 1, 1, 25, 80, 112);
    if (MouseReset(p)) {
        p.MouseOn = true;
        MouseTextCursor(p);
    }
    DrawMenuBar(p);
    DrawStatusBar(p);
    DrawStaff(p);
    ShowInfoLine(p);
    const bool recovered = OfferRecovery(p);
    p.CursorRow = 7;
    p.CursorColumn = 7;
    return recovered;
}

void LoadFileAtStart(Program& p, const std::string& systemPath, bool import) {
    const FileName path = SystemFileName(systemPath);
    const size_t slash = path.text.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "" : path.text.substr(0, slash + 1);
    const std::string name = path.text.substr(directory.size());
    const ImportKind kind = ImportKindOfName(name);
    import = import || ImportedAlways(kind);
    const bool cmf = !import && kind == ImportKind::Cmf;
    std::string Program::*location = cmf ? &Program::CmfPath : &Program::SongPath;
    // The directory becomes the location; it and the file in it keep their
    // names on the system.
    auto place = [&] {
        if (directory.empty()) p.*location = cmf ? "*.CMF" : "*.SVT";
        else PlaceLocation(p, location, directory, systemPath.substr(0, systemPath.find_last_of('/') + 1));
        RememberRealName(p, LocatedFile(p, location, name), systemPath);
    };
    // A song brought back keeps its location until it is given up.
    const bool songKept = !cmf && !p.SongSaved;
    // The menus load only files their picker lists; a name typed in the shell
    // may name none, which is said here.
    if (!FileExists(p, path)) {
        if (!songKept) place();
        DosErrorBox(p, DosErrorPending(p) ? DosErrorNumber(p) : 53);
        return;
    }
    if (!cmf) {
        // A recovered song is not thrown away unasked.
        if (songKept) {
            SaveWholeScreen(p);
            const char answer = ConfirmDiscard(p);
            RestoreWholeScreen(p);
            if (answer != 'Y') return;
        }
        if (import) {
            // The song made of it is saved beside it; a file refused gives
            // nothing up, the song brought back nor its location.
            const std::string kept = p.*location;
            place();
            if (!ImportInEditor(p, LocatedFile(p, location, name), kind) && songKept) p.*location = kept;
            return;
        }
        if (songKept) {
            p.SongSaved = true;
            ClearSong(p);
        }
        place();
        try {
            LoadNamedSongFile(p, name);
        } catch (const RunTimeError& e) {
            DosErrorBox(p, e.number);
        }
        return;
    }
    place();
    if (LoadNamedCmfFile(p, name)) {
        p.SongTitle = name;
        ShowInfoLine(p);
    }
}
