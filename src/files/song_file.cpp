#include "files/song_file.h"

#include <algorithm>
#include <memory>
#include <string>

#include "cmf/title_text.h"
#include "disk/dos_files.h"
#include "files/file_picker.h"
#include "files/own_files.h"
#include "files/recovery.h"
#include "files/settings.h"
#include "formats/svt_file.h"
#include "program.h"
#include "score/song_model.h"
#include "score/staff_display.h"
#include "score/undo.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/message_boxes.h"
#include "screen/screen_primitives.h"
#include "sound/instrument_bank.h"
#include "sound/sound_driver.h"

namespace {

// What the title field shows inside its dialog: columns 45-69.
constexpr int kTitleRoom = 25;
constexpr size_t kLongestBaseName = 16, kLongestFileName = 20;
constexpr int kOverflow = 6, kInputPastEnd = 62;
void PrintStatusNumber(Program& p, const std::string& text, int row, int column, int width) {
    PrintAt(p, std::string(width, ' '), row, column, 31);
    PrintAt(p, text, row, column, 31);
}

void StopMusicIfPlaying(Program& p) {
    if (MusicStatus(p) != 0) StopMusic(p);
}

void EmptyMeasures(Program& p) {
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= p.song.MeasureCount; ++m) {
            p.song.MeasureNotes[v][m].clear();
            p.song.MeasureFill[v][m] = 0;
        }
    p.song.SequenceCount = 0;
    for (int s = 1; s <= 12; ++s) p.song.SequenceFrom[s] = p.song.SequenceTo[s] = 0;
}

// The save writes what it stores back: the limited LastPage, and blanks for
// a measure never written.
std::string SongText(Program& p) {
    p.LastPage = std::min(p.LastPage, 20);
    for (int v = 1; v <= p.song.VoicesUsed; ++v)
        for (int m = 1; m <= p.song.MeasureCount; ++m)
            if (p.song.MeasureNotes[v][m].empty()) p.song.MeasureNotes[v][m] = std::string(kMeasureTextLength, ' ');
    return SongFileBytes(p);
}

// The whole file as text; a file the system cannot read is a run-time error.
std::string ReadSongBytes(Program& p, const FileName& fileName) {
    std::string bytes = ReadFileText(p, fileName, kSvtMostBytes);
    if (DosErrorPending(p)) throw RunTimeError{DosErrorNumber(p)};
    return bytes;
}


// The restored screen still names the file the song came from; the
// information line is drawn again so that it names the file just written.
void ShowSavedTitle(Program& p) {
    const int measure = p.CurrentMeasure;  // drawing the line moves it to the page's first
    ShowInfoLine(p);
    p.CurrentMeasure = measure;
}

void BackToEditor(Program& p) {
    p.CursorRow = 7;
    p.CursorColumn = 7;
}

void ThrowPendingError(const Program& p) {
    if (DosErrorPending(p)) throw RunTimeError{DosErrorNumber(p)};
}

void WriteBytes(Program& p, const FileName& name, const std::string& bytes) {
    WriteFileBlock(p, name, reinterpret_cast<const uint8_t*>(bytes.data()), 1, int(bytes.size()));
}

}  // namespace

// The sounds a song is saved with go beside it, NAME.IBK for NAME.SVT, while
// the cache differs from the built-in bank. Written before the song, and put
// back as they were when the song cannot be written, so that the two on disk
// always belong together.
void WriteSongAndSounds(Program& p, const FileName& song, const std::string& text) {
    const FileName sounds = CompanionName(song);
    const bool had = FileExists(p, sounds);
    ThrowPendingError(p);
    const std::string old = had ? ReadFileText(p, sounds, kSvtMostBytes) : "";
    ThrowPendingError(p);
    const std::string bank = SongSoundsBytes(p);
    const bool resident = bank.empty();
    if (!resident) {
        WriteBytes(p, sounds, bank);
    } else if (had) {
        DeleteFile(p, sounds);
    }
    ThrowPendingError(p);
    WriteBytes(p, song, text);
    if (!DosErrorPending(p)) {
        // Names are found ignoring case: a bank whose name differs only in
        // case would be loaded in place of the built-in one.
        while (resident && FileExists(p, sounds) && !DosErrorPending(p)) DeleteFile(p, sounds);
        return ThrowPendingError(p);
    }
    const int error = DosErrorNumber(p);
    if (had && !old.empty()) WriteBytes(p, sounds, old);
    else if (!resident) DeleteFile(p, sounds);
    throw RunTimeError{error};
}

void SettleSong(Program& p) {
    // Empty measures at its end are no part of the song (a file of an older
    // version may hold some): the command line converts what the editor does.
    TrimEmptyEnd(p.song);
    for (int v = 1; v <= kVoices; ++v)
        p.song.VoiceInstrumentName[v] = p.song.InstrumentNames[p.song.VoiceInstrument[v]];
    p.CurrentPage = p.CurrentMeasure = p.CurrentVoice = 1;
    SetSignature(p.song, p.song.SignatureIndex);
}

void ShowSong(Program& p, bool bareStaff) {
    PrintStatusNumber(p, NumberText(p.CurrentVoice), 24, 57, 3);
    UpdateVoiceColour(p);
    PrintStatusNumber(p, p.song.SignatureText, 24, 66, 4);
    PrintStatusNumber(p, NumberText(p.CurrentOctave), 24, 78, 3);
    if (bareStaff) DrawStaff(p);
    else RedrawPage(p);
    ShowInfoLine(p);
}

std::string SongFileBytes(const Program& p) { return SvtBytes(p.song, p.LastPage, p.CurrentOctave); }

std::string OfferedTitle(const std::string& title) {
    std::string t = UpperCase(title);
    if (EndsWith(t, ".SVT") || EndsWith(t, ".CMF")) t.resize(t.size() - 4);
    return t;
}

bool AskFileName(Program& p, std::string& name, const std::string& heading,
                 const std::string& extension) {
    for (;;) {
        if (AskSongTitle(p, name, heading)) return false;
        if (NormaliseFileName(name, extension, p.SongTitle)) return true;
        PrintAt(p, "Name too long", 13, 36, 15);
        WaitKeyOrTimeout(p, 3);
    }
}

bool AskSongTitle(Program& p, std::string& name, const std::string& title) {
    int bottom = 14;
    DialogFrame(p, 10, 15, bottom, 70, 95, 94, title, "<ESC>");
    PrintAt(p, "Input SongTitle: ", 12, 28, 95);
    PlaceCursor(p, 12, 45);
    std::string text = name + std::string(9, ' ');
    int result = kFieldAccepted;
    // A short offered name must not keep the longest accepted one from being typed.
    InputField(p, text, result, 95, kTitleRoom, kLongestFileName);
    if (result == kFieldCancelled) return true;
    ShowCursor(p, false);
    text = Trim(text);
    name = text.empty() ? "Untitled" : text;
    return false;
}

bool NormaliseFileName(std::string& name, const std::string& extension, const std::string& ownName) {
    name = UpperCase(name);
    const bool hasExtension = name.size() >= 4 && name[name.size() - 4] == '.';
    const bool own = !ownName.empty() && (name == UpperCase(ownName) || name == OfferedTitle(ownName));
    if (!hasExtension) {
        if (name.size() > kLongestBaseName && !own) return false;
        name += extension;
    }
    return own || name.size() <= kLongestFileName;
}

char ConfirmDiscard(Program& p) {
    const char answer = YesNoQuestion(p, "Song Buffer NOT SAVED! Continue (Y/N) ");
    // The song is given up, and its recovery copy with it.
    if (answer == 'Y') RemoveRecoveryFile(p);
    return answer;
}

bool ReadSongText(Program& p, const std::string& text) {
    // The text is read and checked before the song in memory is emptied: a
    // file that fails (refused here, or a run-time error for the trap) leaves
    // the song as it was, so the trap's save dialog can never write an
    // emptied song over its file.
    auto file = std::make_unique<SvtFile>(SvtFile{p.song, p.LastPage, p.CurrentOctave});
    switch (ReadSvt(text, *file)) {
        case SvtError::None: break;
        case SvtError::NotASong: return false;
        case SvtError::EndsEarly: throw RunTimeError{kInputPastEnd};
        case SvtError::NumberTooLarge: throw RunTimeError{kOverflow};
    }
    if (p.song.MeasureCount > 0) EmptySong(p);
    p.song = std::move(file->song);
    p.LastPage = file->LastPage;
    p.CurrentOctave = file->CurrentOctave;
    SettleSong(p);
    return true;
}

void ShowLoadError(Program& p) {
    PrintAt(p, "FILE LOAD ERROR ! !", 12, 30, 15);
    WaitKeyOrTimeout(p, 2);
}

void EmptySong(Program& p) {
    EmptyMeasures(p);
    StopMusicIfPlaying(p);
    RecreateCmfImage(p);
    p.CurrentPage = p.LastPage = 1;
    p.song.Tempo = p.song.DurationScale = 120;
    p.CurrentMeasure = 1;
    p.song.MeasureCount = 0;
    p.CurrentOctave = 4;
    p.PlayVoiceActive = false;
    p.CurrentVoice = 1;
    StartHistory(p);
}

void ClearSong(Program& p) {
    EmptySong(p);
    ShowSong(p, true);
}

void ClearBuffer(Program& p) {
    if (!p.SongSaved) {
        SaveWholeScreen(p);
        const char answer = ConfirmDiscard(p);
        RestoreWholeScreen(p);
        if (answer != 'Y') return BackToEditor(p);
        p.SongSaved = true;
    }
    // Emptying the buffer is emptying the song, and more: the driver, the
    // voices, the key signature and the title start afresh too.
    EmptySong(p);
    if (FindDriver(p) != 0) ResetDriver(p);
    p.song.VoicesUsed = 1;
    std::fill(std::begin(p.song.KeySharp), std::end(p.song.KeySharp), false);
    std::fill(std::begin(p.song.KeyFlat), std::end(p.song.KeyFlat), false);
    p.SongTitle = "UNTITLED.SVT";
    ForgetOwnFiles(p);
    StartHistory(p);
    ShowSong(p, true);
    BackToEditor(p);
}

namespace {

// NAME.IBK as the screens name it, without its directory.
std::string SoundsShownName(const FileName& song) {
    const std::string bank = CompanionName(song).text;
    const size_t separator = bank.find_last_of("/\\");
    return separator == std::string::npos ? bank : bank.substr(separator + 1);
}

// A bank of the song's name with no song of that name beside it is not the
// sounds of a song: it is some other file, a bank of the user's, which the
// save would write over or remove. (Where anything stands in the song's
// place, the save itself fails.)
bool ConfirmStraySounds(Program& p, const FileName& song) {
    if (FileExists(p, song) || DirectoryExists(p, song) || !FileExists(p, CompanionName(song))) return true;
    ScreenBuffer saved;
    SaveScreen(p, 1, 1, 25, 80, &saved[1]);
    const char answer = YesNoQuestion(p, SoundsShownName(song) + " Exists! Overwrite (Y/N) ");
    RestoreScreen(p, 1, 1, 25, 80, &saved[1]);
    return answer == 'Y';
}

// A damaged bank does not keep the user from the notes: the song comes in
// with the built-in sounds, and the bank stays on disk as it is until the
// song is saved again.
void SayDamagedSounds(Program& p, const FileName& song) {
    const std::string said = SoundsShownName(song) + " is no IBK bank: built-in sounds used";
    SaveWholeScreen(p);
    PrintAt(p, said.substr(0, 80), 12, std::max(1, 41 - int(said.size()) / 2), 15);
    WaitKeyOrTimeout(p, 3);
    RestoreWholeScreen(p);
}

// A recovered song's location may have gone with its directory since:
// another is asked for first. False when that was left with Esc.
bool SongLocationThere(Program& p) {
    while (!p.RecoveredLocation.empty() && p.SongPath == p.RecoveredLocation &&
           !DirectoryExists(p, LocatedFile(p, &Program::SongPath, ""))) {
        const bool given = AskLocation(p, &Program::SongPath);
        RestoreWholeScreen(p);
        if (!given) return false;
    }
    return true;
}

}  // namespace

void SaveSongFile(Program& p) {
    SaveWholeScreen(p);
    if (!SongLocationThere(p)) return BackToEditor(p);
    // The title changes only when the song is written under it.
    std::string title = OfferedTitle(p.SongTitle);
    do {
        if (!AskFileName(p, title, "SAVE SONG FILE", ".SVT")) {
            RestoreWholeScreen(p);
            return BackToEditor(p);
        }
    } while (!ConfirmOverwrite(p, LocatedFile(p, &Program::SongPath, title)) ||
             !ConfirmStraySounds(p, LocatedFile(p, &Program::SongPath, title)));
    const FileName file = LocatedFile(p, &Program::SongPath, title);
    WriteSongAndSounds(p, file, SongText(p));
    KeepOwnFile(p, file);
    p.SongTitle = title;
    MarkSongSaved(p);
    RemoveRecoveryFile(p);
    RestoreWholeScreen(p);
    ShowSavedTitle(p);
    BackToEditor(p);
}

void LoadSongFile(Program& p) {
    SaveWholeScreen(p);
    StopMusicIfPlaying(p);
    if (!p.SongSaved) {
        const char answer = ConfirmDiscard(p);
        RestoreWholeScreen(p);
        if (answer != 'Y') return BackToEditor(p);
        p.SongSaved = true;
        ClearSong(p);
        SaveWholeScreen(p);
    }
    std::string name;
    FilePicker(p, LocatedFiles(p, &Program::SongPath), name);
    RestoreWholeScreen(p);
    if (name.empty()) return BackToEditor(p);

    LoadNamedSongFile(p, name);
}

void LoadNamedSongFile(Program& p, const std::string& name) {
    SaveWholeScreen(p);
    bool soundsDamaged = false;
    if (!ReadSongFile(p, LocatedFile(p, &Program::SongPath, name), &soundsDamaged)) {
        ShowLoadError(p);
        RestoreWholeScreen(p);
        return BackToEditor(p);
    }
    ShowSong(p);
    ForgetOwnFiles(p);
    KeepOwnFile(p, LocatedFile(p, &Program::SongPath, name));
    p.SongTitle = name;
    ShowInfoLine(p);
    StartHistory(p);
    if (soundsDamaged) SayDamagedSounds(p, LocatedFile(p, &Program::SongPath, name));
    BackToEditor(p);
}

FileName CompanionName(const FileName& song) {
    auto swapped = [](const std::string& name) {
        if (name.empty()) return name;
        const size_t dot = name.find_last_of('.'), separator = name.find_last_of("/\\");
        const bool extension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
        return (extension ? name.substr(0, dot) : name) + ".IBK";
    };
    return {swapped(song.text), swapped(song.system)};
}

bool ReadSongFile(Program& p, const FileName& fileName, bool* soundsDamaged) {
    const std::string text = ReadSongBytes(p, fileName);
    // The sounds are read first: unless the caller takes the built-in ones
    // instead, a song whose sounds cannot be read is not loaded, so that
    // nothing of it is played or saved with the wrong ones unsaid.
    const FileName companion = CompanionName(fileName);
    const bool withSounds = FileExists(p, companion);
    ThrowPendingError(p);
    const std::string sounds = withSounds ? ReadFileText(p, companion, kSvtMostBytes) : "";
    ThrowPendingError(p);
    const bool damaged = withSounds && (sounds.empty() || !SongSoundsReadable(sounds));
    if (damaged && !soundsDamaged) return false;
    if (!ReadSongText(p, text)) return false;
    TakeSongSounds(p, damaged ? "" : sounds);
    if (soundsDamaged) *soundsDamaged = damaged;
    return true;
}

void CreateSongFile(Program& p) {
    SaveWholeScreen(p);
    if (p.SongSaved) {
        std::string title = OfferedTitle(p.SongTitle);
        const bool accepted = AskFileName(p, title, "SET SONG TITLE", ".SVT");
        RestoreWholeScreen(p);
        if (accepted) {
            p.SongTitle = title;
            ForgetOwnFiles(p);
            ClearSong(p);
        }
        return BackToEditor(p);
    }
    if (ConfirmDiscard(p) != 'Y') {
        RestoreWholeScreen(p);
        return BackToEditor(p);
    }
    AskSongTitle(p, p.SongTitle, "SET SONG TITLE");  // as typed; Esc keeps the old title
    p.SongSaved = true;
    ForgetOwnFiles(p);  // a new song: the old one's file is no longer its own
    RestoreWholeScreen(p);
    ClearSong(p);
    BackToEditor(p);
}
