// The recovery record: any bytes as the names of a song's directory and file
// (split at the first "/"). The song is loaded from that file, changed, kept
// in its recovery file and left there as by a program that ended; the next
// program recovers it with its title and file byte for byte, and its Save
// writes where the Save of the program that loaded it would have. Then any bytes as the record itself: the copy beside it is
// still offered and comes back.
#include <map>
#include <string>

#include "disk/dos_files.h"
#include "files/recovery.h"
#include "files/settings.h"
#include "files/song_file.h"
#include "fuzz_fixture.h"
#include "host/files/state_files.h"
#include "score/song_model.h"
#include "screen/keyboard_mouse.h"

namespace {

namespace fs = std::filesystem;

// A name the system can hold: no NUL, no "/" (each stands for a byte
// of its own), not "." or "..".
bool Nameable(std::string& name) {
    for (char& c : name)
        if (c == '\0' || c == '/') c = c ? '\x02' : '\x01';
    return name.size() <= 200 && name != "." && name != "..";
}

// An id no process can have (Linux's ids end at 2^22), so that the records
// left under it belong to no running program however long the fuzzer runs
// and however many processes come and go beside it.
constexpr long kEnded = 999999999;

struct StateDirectory {
    fuzz::WorkDirectory root;
    fs::path path = root.path / "stavit";
    long me = host::ThisProcess().pid;
    StateDirectory() { fs::remove_all(path); }
    fs::path Named(long pid, const char* extension) const {
        return path / ("recovery-" + std::to_string(pid) + extension);
    }
    // What this program keeps, as a program that has ended leaves it.
    void LeaveAsEnded() const {
        for (const char* e : {".svt", ".txt"}) fs::rename(Named(me, e), Named(kEnded, e));
    }
};

// A program started with Y for the recovery question; true when it
// recovered a song.
bool Recovered(host::ScriptHost& h, Program& p, const StateDirectory& state) {
    h.stateDirectory = state.path.string();
    h.Type("y");
    bool recovered = false;
    FUZZ_CHECK(fuzz::Completes([&] { recovered = Startup(p); }));
    return recovered;
}

using Files = std::map<fs::path, std::string>;

Files FilesUnder(const fs::path& directory) {
    Files files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(directory))
        if (e.is_regular_file()) files[e.path()] = fuzz::ReadText(e.path());
    return files;
}

// The files a save wrote: those that differ from before (or are new).
Files Written(const Files& before, const Files& after) {
    Files written;
    for (const auto& [path, text] : after)
        if (!before.contains(path) || before.at(path) != text) written[path] = text;
    return written;
}

// The song loaded at start from the file; false when it is not read as the
// song the file holds. Then its note changes, unsaved.
bool LoadedAndChanged(Program& p, const std::string& path) {
    Startup(p);
    if (!fuzz::Completes([&] { LoadFileAtStart(p, path); }) || p.song.MeasureFill[1][1] != 4) return false;
    p.song.MeasureNotes[1][1].replace(0, 4, " 449");
    p.SongSaved = false;
    return true;
}

// Save with the name the dialog offers: the files it wrote, the directory
// as it was afterwards. False when the save did not end by itself (a name
// the dialog does not take, an error box).
bool SavedWithTheOfferedName(Program& p, host::ScriptHost& h, const fs::path& directory, Files& written) {
    const Files before = FilesUnder(directory);
    h.Key(keys::Enter);
    const bool saved = fuzz::Completes([&] { SaveSongFile(p); });
    written = Written(before, FilesUnder(directory));
    for (const auto& [path, text] : written) fs::remove(path);
    for (const auto& [path, text] : before) std::ofstream(path, std::ios::binary) << text;
    return saved;
}

// The song recovered from the names keeps its title and file, and its Save
// writes the file the Save of the program that loaded it would have written.
void NamesComeBack(std::string directory, std::string file) {
    if (!Nameable(directory) || !Nameable(file) || file.empty()) return;
    const fs::path here = fs::current_path();
    const fs::path folder = directory.empty() ? here : here / directory;
    std::error_code failed;
    fs::create_directory(folder, failed);
    if (failed) return;
    const std::string path = (folder / file).string();
    { std::ofstream(path, std::ios::binary) << fuzz::QuarterSongFile(" 452"); }
    if (!fs::is_regular_file(path)) return;

    // A backslash is the separator of the names the save dialog takes: the
    // name it offers for a system name that holds one may lead out of the
    // directory ("..\"), so such a song is not saved here.
    const bool saves = path.find('\\') == std::string::npos;
    Files expected;
    {
        host::ScriptHost h;
        Program p{h};
        if (!LoadedAndChanged(p, path)) return;  // not read as a song: nothing to recover
        if (saves && !SavedWithTheOfferedName(p, h, here, expected)) return;
    }
    if (saves) FUZZ_CHECK(expected.size() == 1 && expected.begin()->second == fuzz::QuarterSongFile(" 449"));

    StateDirectory state;
    std::string title;
    {
        host::ScriptHost h;
        h.stateDirectory = state.path.string();
        Program p{h};
        FUZZ_CHECK(LoadedAndChanged(p, path));
        title = p.SongTitle;
        FUZZ_CHECK(KeepRecoveryFile(p));
        state.LeaveAsEnded();
    }
    host::ScriptHost h;
    Program p{h};
    FUZZ_CHECK(Recovered(h, p, state));
    FUZZ_CHECK(p.SongTitle == title);
    FUZZ_CHECK(HostName(p, LocatedFile(p, &Program::SongPath, p.SongTitle)) == path);
    FUZZ_CHECK(p.song.MeasureNotes[1][1].compare(0, 4, " 449") == 0);
    if (!saves) return;
    Files written;
    FUZZ_CHECK(SavedWithTheOfferedName(p, h, here, written));
    FUZZ_CHECK(written == expected);
}

void AnyRecordGivesTheCopyBack(const uint8_t* data, size_t size) {
    StateDirectory state;
    fs::create_directories(state.path);
    { std::ofstream(state.Named(kEnded, ".svt"), std::ios::binary) << fuzz::QuarterSongFile(" 449"); }
    fuzz::WriteFile(state.Named(kEnded, ".txt").c_str(), data, size);
    host::ScriptHost h;
    Program p{h};
    FUZZ_CHECK(Recovered(h, p, state));
    FUZZ_CHECK(p.song.MeasureNotes[1][1].compare(0, 4, " 449") == 0);
    FUZZ_CHECK(!p.SongTitle.empty() && !p.SongSaved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InEmptyDirectory directory;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t slash = bytes.find('/');
    if (slash == std::string::npos) NamesComeBack("", bytes);
    else NamesComeBack(bytes.substr(0, slash), bytes.substr(slash + 1));
    AnyRecordGivesTheCopyBack(data, size);
    return 0;
}
