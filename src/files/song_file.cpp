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
#include "files/song_writes.h"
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
#include "sound/listening.h"
#include "sound/sound_driver.h"

namespace {

// What the title field shows inside its dialog: columns 45-69.
constexpr int kTitleRoom = 25;
constexpr size_t kLongestBaseName = 16, kLongestFileName = 20;
constexpr int kOverflow = 6, kInputPastEnd = 62, kNotAFile = 75;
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

// The line below an error's message that names its file, with the reason
// when there is room for it.
std::string AboutLine(const std::string& file, const std::string& reason) {
    constexpr size_t kRoom = 37;
    const std::string line = reason.empty() ? file : file + " " + reason;
    return line.size() <= kRoom ? line : file;
}

}  // namespace

void WriteSongAndSounds(Program& p, const std::vector<SongFile>& plan) {
    size_t failed = 0;
    if (WriteSongFiles(p, plan, failed)) return;
    const SongFile& f = plan[failed];
    throw RunTimeError{DosErrorNumber(p), f.bank ? AboutLine(ShownFileName(f.write.name), "") : ""};
}

// A new song is heard whole, whatever was muted before it.
void SettleSong(Program& p) {
    HearEveryVoice(p);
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
    HearEveryVoice(p);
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

// Before a save writes the song and its bank: a bank that cannot be written
// or removed is refused naming it (a run-time error), and each file the save
// would replace is asked about, as Save Stavit File asks about the song
// file: the song's own bank changed on disk since, or a bank that is not the
// song's: one of the user's, or one with no song of the name beside it
// ("NAME.IBK Exists! Overwrite (Y/N) "). False when an answer was N.
bool ConfirmSongSave(Program& p, const std::vector<SongFile>& plan) {
    for (const SongFile& f : plan)
        if (f.bank)
            if (const std::string refusal = SongFileRefusal(f, plan); !refusal.empty())
                throw RunTimeError{kNotAFile, AboutLine(ShownFileName(f.write.name), refusal)};
    std::string asked;
    for (const SongFile& f : plan) {
        std::string question = OverwriteQuestion(p, f.write.name, f.check);
        if (f.bank && f.check.verdict == WriteVerdict::Replaces &&
            OwnState(p, f.write.name, f.check) == OwnFileState::NotOwn) {
            const bool stray = plan[0].check.verdict == WriteVerdict::New;
            question = stray || !ForeignBank(p, f, plan).empty() ? ShownFileName(f.write.name) + " Exists! Overwrite (Y/N) "
                                                                 : "";
        }
        // The pair changed on disk is asked about once.
        if (question.empty() || question == asked) continue;
        if (!AskOverwrite(p, question)) return false;
        asked = question;
    }
    return true;
}

// A damaged bank does not keep the user from the notes: the song comes in
// with the built-in sounds, and the bank stays on disk as it is until the
// song is saved again.
void SayDamagedSounds(Program& p, const FileName& song) {
    const std::string said = ShownFileName(CompanionName(song)) + " is no IBK bank: built-in sounds used";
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
    std::vector<SongFile> plan;
    do {
        if (!AskFileName(p, title, "SAVE SONG FILE", ".SVT")) {
            RestoreWholeScreen(p);
            return BackToEditor(p);
        }
        plan = PlanSongSave(p, LocatedFile(p, &Program::SongPath, title), "");
    } while (!ConfirmSongSave(p, plan));
    plan[0].write.bytes = SongText(p);
    WriteSongAndSounds(p, plan);
    KeepOwnFiles(p, plan);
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
    KeepOwnFile(p, CompanionName(LocatedFile(p, &Program::SongPath, name)));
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
    // A save of the pair that a kill cut short is completed first.
    FinishCutWrites(p, fileName);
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
    // Given up before the title is asked: the title dialog keeps no copy of it.
    p.SongSaved = true;
    AskSongTitle(p, p.SongTitle, "SET SONG TITLE");  // as typed; Esc keeps the old title
    ForgetOwnFiles(p);  // a new song: the old one's file is no longer its own
    RestoreWholeScreen(p);
    ClearSong(p);
    BackToEditor(p);
}
