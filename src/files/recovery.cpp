#include "files/recovery.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "disk/dos_files.h"
#include "files/own_files.h"
#include "files/settings.h"
#include "files/song_file.h"
#include "host/files/posix_files.h"
#include "host/files/state_files.h"
#include "host/host.h"
#include "program.h"
#include "score/staff_display.h"
#include "score/undo.h"
#include "screen/message_boxes.h"
#include "screen/screen_primitives.h"
#include "sound/instrument_bank.h"

namespace {

constexpr const char* kSongMarker = "*.SVT";
constexpr const char* kStem = "recovery-";
constexpr size_t kMostRecordBytes = 1 << 16;
constexpr size_t kMostSongBytes = 1 << 20;  // as for any song file

// The record beside a copy. The title is the program's own text; the
// location (the directory the song's file belongs in) and the file are the
// system's names, written out whole so that a start in another directory
// finds them and a save goes to that very file.
struct Record {
    std::string title = "UNTITLED.SVT";
    std::string location, file;
    std::string mark;  // the file as the program last read or wrote it, "" when it did not
    std::string bankMark;  // the same of the song's bank beside it
    std::string time;  // UTC text that sorts in the order of time
    host::ProcessMark program;
};

std::string CopyName(const std::string& directory, long pid) {
    return directory + "/" + kStem + std::to_string(pid) + ".svt";
}

std::string RecordName(const std::string& directory, long pid) {
    return directory + "/" + kStem + std::to_string(pid) + ".txt";
}

// The song's sounds beside its copy, while they are not the built-in ones.
std::string SoundsName(const std::string& directory, long pid) {
    return directory + "/" + kStem + std::to_string(pid) + ".ibk";
}

// The form of the record's values: escaped, so that no byte of a name can
// end its line. Records without it hold their values as they are.
constexpr const char* kFormat = "2";

std::string RecordText(const Record& r) {
    return std::string("format=") + kFormat + "\ntitle=" + host::PercentEscaped(r.title) + "\nlocation=" + host::PercentEscaped(r.location) +
           "\nfile=" + host::PercentEscaped(r.file) + "\nmark=" + r.mark + "\nbankmark=" + r.bankMark + "\ntime=" + r.time + "\npid=" + std::to_string(r.program.pid) +
           "\nstarted=" + std::to_string(r.program.started) + "\n";
}

// Lines of "name=value"; what is missing keeps its default.
Record ParseRecord(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> fields;
    bool escaped = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        fields.push_back({line.substr(0, equals), line.substr(equals + 1)});
        if (fields.back().first == "format") escaped = fields.back().second == kFormat;
    }
    Record r;
    for (auto& [name, raw] : fields) {
        const std::string value = escaped ? host::PercentUnescaped(raw) : raw;
        if (name == "title" && !value.empty()) r.title = value;
        if (name == "location") r.location = value;
        if (name == "file") r.file = value;
        if (name == "mark") r.mark = value;
        if (name == "bankmark") r.bankMark = value;
        if (name == "time") r.time = value;
        if (name == "pid") r.program.pid = std::atol(value.c_str());
        if (name == "started") r.program.started = std::atoll(value.c_str());
    }
    return r;
}

// The current directory, or while it cannot be read (removed under the
// program), the one last read: never a guess such as "/".
std::string WorkingDirectory(Program& p) {
    const std::string now = host::CurrentDirectory();
    if (!now.empty()) p.WorkingDirectory = now;
    return p.WorkingDirectory;
}

// Where the song's file goes, as the record keeps it.
// Unknown since start-up, the directory stays out and the file is relative.
void LocateSong(Program& p, Record& r) {
    r.title = p.SongTitle;
    const FileName song = LocatedFile(p, &Program::SongPath, p.SongTitle);
    r.file = HostName(p, song);
    r.mark = OwnFileMark(p, r.file);
    r.bankMark = OwnFileMark(p, HostName(p, CompanionName(song)));
    const std::string here = WorkingDirectory(p);
    if (!here.empty() && (r.file.empty() || r.file[0] != '/')) r.file = here + "/" + r.file;
    const size_t slash = r.file.rfind('/');
    r.location = slash == std::string::npos ? "" : r.file.substr(0, slash + 1);
}

// The title and location back: the location is the song path (the marker
// when it is where the program runs), and both stand for the system's names.
void PlaceSong(Program& p, const Record& r) {
    p.SongTitle = r.title;
    p.SongPath = kSongMarker;
    if (!r.location.empty() && r.location != WorkingDirectory(p) + "/") {
        PlaceLocation(p, &Program::SongPath, host::ShownText(r.location), r.location);
        p.RecoveredLocation = p.SongPath;
    }
    if (r.file.empty()) return;
    const FileName file = LocatedFile(p, &Program::SongPath, p.SongTitle);
    RememberRealName(p, file, r.file);
    // The file stays the song's own as the program that wrote the record
    // knew it; from a record without that, as it is now.
    if (r.mark.empty()) KeepOwnFile(p, file);
    else KeepOwnFileMark(p, r.file, r.mark);
    // Its bank as that program left it, under the name this program gives it.
    if (!r.bankMark.empty()) KeepOwnFileMark(p, HostName(p, CompanionName(file)), r.bankMark);
}

struct Orphan {
    std::string copy, record, sounds;
    Record facts;
};

// The pid in a name "recovery-<pid>.<extension>", or 0.
long PidOf(const std::string& name) {
    const size_t stem = std::string(kStem).size();
    const std::string digits = name.substr(stem, name.find('.', stem) - stem);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit((unsigned char)c); }))
        return 0;
    return std::atol(digits.c_str());
}

Record ReadRecord(const std::string& directory, long pid) {
    Record r = ParseRecord(host::ReadStateFile(RecordName(directory, pid), kMostRecordBytes));
    if (r.program.pid != pid) r.program = {pid, 0};  // no record: the id alone must do
    return r;
}

bool Exists(const std::string& path) { return !host::ReadStateFile(path, 1).empty(); }

// The copies left by programs that no longer run, newest first. What such a
// program left beside no copy (a record, a half-written temporary file) is
// removed on the way.
std::vector<Orphan> Orphans(const std::string& directory) {
    std::vector<Orphan> found;
    for (const std::string& name : host::StateFileNames(directory, kStem, "")) {
        const long pid = PidOf(name);
        if (pid == 0) continue;
        const std::string path = directory + "/" + name;
        const bool copy = path == CopyName(directory, pid);
        const bool beside = path == RecordName(directory, pid) || path == SoundsName(directory, pid);
        if (!copy && !beside && !name.ends_with(".tmp")) continue;  // not a name of ours
        if (beside && Exists(CopyName(directory, pid))) continue;   // it goes with its copy
        const Record facts = ReadRecord(directory, pid);
        if (host::ProcessRuns(facts.program)) continue;
        if (copy)
            found.push_back({path, RecordName(directory, pid), SoundsName(directory, pid), facts});
        else
            host::RemoveFile(path);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Orphan& a, const Orphan& b) { return a.facts.time > b.facts.time; });
    return found;
}

void Forget(const Orphan& o) {
    host::RemoveFile(o.copy);  // the copy first: a record alone is tidied away later
    host::RemoveFile(o.record);
    host::RemoveFile(o.sounds);
}

// Loads the copy as the current song, unsaved; false (with the load error
// shown) when it holds no song.
bool Recover(Program& p, const Orphan& o) {
    SaveWholeScreen(p);
    bool loaded = false;
    try {
        // Sounds that cannot be read give way to the built-in ones: the
        // notes are what a recovery must not lose.
        const std::string sounds = host::ReadStateFile(o.sounds, kMostSongBytes);
        loaded = ReadSongText(p, host::ReadStateFile(o.copy, kMostSongBytes));
        if (loaded) ShowSong(p);
        if (loaded && !TakeSongSounds(p, sounds)) TakeSongSounds(p, "");
    } catch (const RunTimeError&) {
    }
    if (!loaded) {
        ShowLoadError(p);
        RestoreWholeScreen(p);
        return false;
    }
    PlaceSong(p, o.facts);
    p.SongSaved = false;
    ShowInfoLine(p);
    return true;
}

}  // namespace

bool KeepRecoveryFile(Program& p) {
    const std::string directory = p.host.StateDirectory();
    // A change made by a screen that has not yet returned to the main loop
    // (the instrument editor, a dialog, the import's report) counts at once.
    if (p.SongSaved && (directory.empty() || !SongChangedSinceStep(p))) {
        RemoveRecoveryFile(p);
        return true;
    }
    if (directory.empty()) return true;
    Record record;
    LocateSong(p, record);
    const std::string song = SongFileBytes(p);
    const std::string sounds = SongSoundsBytes(p);
    std::string kept = RecordText(record) + song + sounds;
    if (kept == p.RecoveryKept) return true;
    // A copy that cannot be written is tried again after the next change.
    p.RecoveryKept = std::move(kept);
    if (!host::MakeDirectories(directory)) return false;
    record.time = host::WallClockText();
    record.program = host::ThisProcess();
    // The sounds, then the copy, then its record: a copy that lacks its
    // record is still found, by the id in its name.
    const std::string soundsName = SoundsName(directory, record.program.pid);
    if (sounds.empty() ? !host::RemoveFile(soundsName) : !host::WriteStateFile(soundsName, sounds)) return false;
    if (!host::WriteStateFile(CopyName(directory, record.program.pid), song)) return false;
    host::WriteStateFile(RecordName(directory, record.program.pid), RecordText(record));
    return true;
}

void RemoveRecoveryFile(Program& p) {
    if (p.RecoveryKept.empty()) return;
    p.RecoveryKept.clear();
    const std::string directory = p.host.StateDirectory();
    if (directory.empty()) return;
    const long pid = host::ThisProcess().pid;
    Forget({CopyName(directory, pid), RecordName(directory, pid), SoundsName(directory, pid), {}});
}

bool OfferRecovery(Program& p) {
    WorkingDirectory(p);  // known from the start, should it be removed later
    const std::string directory = p.host.StateDirectory();
    if (directory.empty()) return false;
    for (const Orphan& o : Orphans(directory)) {
        SaveWholeScreen(p);
        const char answer = YesNoQuestion(p, "Unsaved Song Found! Recover (Y/N) ");
        RestoreWholeScreen(p);
        if (answer == 'Y' && Recover(p, o)) {
            // The old copy goes once the song is safe in this program's own,
            // and not at all when that took its very name (a recycled id).
            if (KeepRecoveryFile(p) && o.copy != CopyName(directory, host::ThisProcess().pid)) Forget(o);
            return true;
        }
        Forget(o);
    }
    return false;
}
