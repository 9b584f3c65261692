// TEMPORARY during parallel development: weak placeholders so every target
// links while the rooms are being built. A real definition anywhere replaces
// its placeholder. This file is deleted once every room is in.
#include <memory>
#include <string>
#include <vector>

#include "cmf/cmf_file.h"
#include "cmf/conversion.h"
#include "cmf/tempo_sequence.h"
#include "files/file_picker.h"
#include "files/settings.h"
#include "files/song_file.h"
#include "files/song_info.h"
#include "host/script/script_host.h"
#include "host/terminal/terminal_host.h"
#include "program.h"
#include "score/note_entry.h"
#include "score/staff_display.h"
#include "shell/errors.h"
#include "shell/help_screens.h"
#include "shell/main_loop.h"
#include "shell/menus.h"
#include "shell/status_bar.h"
#include "sound/instrument_bank.h"
#include "sound/playback.h"
#include "sound/voice_assignment.h"

#define W __attribute__((weak))

W int ReadCell(const Program&, int, int, int) { return 0; }
W void DrawStaff(Program&) {}
W void RedrawPage(Program&) {}
W void ShowInfoLine(Program&) {}
W void UpdateVoiceColour(Program&) {}
W int RowFromPitch(const Program&, int, int, char) { return 0; }
W void DrawStoredNote(Program&, const std::string&, int) {}
W void StaffAction(Program&) {}
W void NoteOperation(Program&) {}
W void ClearMeasure(Program&) {}
W void TurnPage(Program&, int) {}
W void SetKeySharp(Program&) {}
W void SetKeyFlat(Program&) {}
W void ClearKeyLetter(Program&, int) {}
W Pitch PitchFromRow(const Program&, int, char) { return {}; }

W void MainLoop(Program&) {}
W void MainLoopPass(Program&) {}
W bool StatusControl(Program&, int) { return false; }
W void FileMenu(Program&) {}
W void OptionsMenu(Program&) {}
W void PlayMenu(Program&) {}
W void HelpMenu(Program&) {}
W void FileHelpScreen(Program&) {}
W void OptionsHelpScreen(Program&) {}
W void PlayHelpScreen(Program&) {}
W void ErrorTrap(Program&, int) {}
W void DosErrorBox(Program&, int) {}
W void DosShell(Program&) {}
W void ExitProgram(Program&) { throw ProgramExit{0}; }

W void LoadSongFile(Program&) {}
W void SaveSongFile(Program&) {}
W void CreateSongFile(Program&) {}
W void ClearBuffer(Program&) {}
W void ClearSong(Program&) {}
W char ConfirmDiscard(Program&) { return 'N'; }
W bool AskSongTitle(Program&, std::string&, const std::string&) { return true; }
W bool NormaliseFileName(std::string&, const std::string&) { return false; }
W void FilePicker(Program&, const std::string&, std::string&) {}
W int FileCount(Program&, const std::string&) { return 0; }
W void ReadDirectory(Program&, std::vector<std::string>&) {}
W bool FileExists(Program&, const std::string&) { return false; }
W long FileSize(Program&, const std::string&) { return -1; }
W void ReadFileBlock(Program&, const std::string&, uint8_t*, int, int) {}
W void WriteFileBlock(Program&, const std::string&, const uint8_t*, int, int) {}
W bool DosErrorPending(const Program& p) { return p.DosError != 0; }
W int DosErrorNumber(const Program& p) { return p.DosError; }
W void SortNames(std::vector<std::string>&, int, int) {}
W void ReadSettings(Program&) {}
W void SetPaths(Program&) {}
W std::string LocatedName(const std::string&, const std::string&, const std::string& n) { return n; }
W std::string LocatedMask(const std::string&, const std::string& m) { return m; }
W void ShowSongInfo(Program&) {}

W void ConvertSong(Program&) {}
W std::string StripMeasure(const std::string&) { return ""; }
W ParsedNote ParseNoteCode(const std::string&) { return {}; }
W void SaveCmfFile(Program&) {}
W void LoadCmfFile(Program&) {}
W void SetTempo(Program&) {}
W void SetSequence(Program&) {}

W bool CheckSoundHardware(Program&) { return false; }
W void PlayCmfImage(Program&) {}
W void Play(Program&) {}
W void PlayVoice(Program&) {}
W void PausePlay(Program&) {}
W void ResumePlay(Program&) {}
W void QuitPlay(Program&) {}
W void ToggleSound(Program&) {}
W void PollMusicStatus(Program&) {}
W void PreviewNote(Program&, int, int) {}
W void ImportSbi(Program&, int) {}
W void InstrumentCacheDialog(Program&) {}
W void AssignInstrumentsDialog(Program&) {}
W char ClearVoiceDialog(Program&) { return 'N'; }
W void ClearLastVoice(Program&) {}

W std::unique_ptr<host::Host> host::MakeTerminalHost() { return nullptr; }
W std::unique_ptr<host::SoundCard> host::MakeSoundCard() {
    auto card = std::make_unique<host::RecordingCard>();
    card->present = false;
    return card;
}
