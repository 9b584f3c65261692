// Shared pieces of the fuzz targets: a working directory of the process's
// own, emptied before every input, and the check that stops the run when a
// rule of the program is broken (the fuzzer then keeps the input).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/song_file.h"
#include "host/script/script_host.h"
#include "program.h"
#include "score/song_model.h"
#include "screen/keyboard_mouse.h"
#include "shell/startup.h"

#define FUZZ_CHECK(rule) ((rule) ? void(0) : fuzz::Broken(#rule, __FILE__, __LINE__))

namespace fuzz {

namespace fs = std::filesystem;

// Where the process started: the fuzzer's corpus and crash files are named
// from there.
inline const fs::path& StartDirectory() {
    static const fs::path start = fs::current_path();
    return start;
}

[[noreturn]] inline void Broken(const char* rule, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, rule);
    std::error_code ignored;
    fs::current_path(StartDirectory(), ignored);
    std::abort();
}

struct WorkDirectory {
    fs::path path;
    WorkDirectory() {
        // In memory where there is such a place: every save syncs its file.
        std::error_code ignored;
        const fs::path base = fs::is_directory("/dev/shm", ignored) ? "/dev/shm" : fs::temp_directory_path();
        std::string pattern = (base / "stavit-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) Broken("mkdtemp", __FILE__, __LINE__);
        path = pattern;
    }
    ~WorkDirectory() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The program works in the current directory, as it does for a user: each
// input runs in an empty directory of the process's own, and the fuzzer
// goes on where it started.
struct InEmptyDirectory {
    InEmptyDirectory() {
        StartDirectory();
        static WorkDirectory directory;
        std::error_code ignored;
        for (const fs::directory_entry& e : fs::directory_iterator(directory.path, ignored))
            fs::remove_all(e.path(), ignored);
        fs::current_path(directory.path);
    }
    ~InEmptyDirectory() { fs::current_path(StartDirectory()); }
};

inline void WriteFile(const char* name, const uint8_t* data, size_t size) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out) Broken("the input could not be written", __FILE__, __LINE__);
}

// A song file of one voice and one measure of 4/4 that holds the codes
// (a quarter's worth of sixteenths, fill 4).
inline std::string QuarterSongFile(const std::string& codes) {
    std::string out = "1\r\n1\r\n1\r\n4\r\n1\r\n120\r\n120\r\n0\r\n100\r\n";
    for (int v = 1; v <= kVoices; ++v) out += " 1 \r\n";
    for (int k = 0; k < 14; ++k) out += "0\r\n";
    std::string measure = codes;
    measure.resize(kMeasureTextLength, ' ');
    return out + " 4 \r\n" + measure + "\r\n";
}

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program started in an empty directory that holds the input under the
// given name, as a user starts it where their files are.
struct StartedWithFile {
    InEmptyDirectory directory;
    host::ScriptHost h;
    Program p{h};
    StartedWithFile(const char* name, const uint8_t* data, size_t size) {
        WriteFile(name, data, size);
        Startup(p);
    }
};

// Runs one of the program's operations to its end; a run-time error counts
// as the operation's own way of failing, and so does a key wait the script
// did not foresee. False in either case.
template <typename Operation>
bool Completes(Operation operation) {
    try {
        operation();
        return true;
    } catch (const RunTimeError&) {
    } catch (const host::ScriptEnded&) {
    }
    return false;
}

// File > Load with the only song file there; true when the song came in (a
// refusal waits in its error box for a key the script does not have).
inline bool LoadOnlySongFile(Program& p, host::ScriptHost& h, const std::string& title) {
    h.Key(keys::Enter);
    return Completes([&] { LoadSongFile(p); }) && p.SongTitle == title;
}

// File > Save under the name typed; true when the save ended by itself.
inline bool SaveSongAs(Program& p, host::ScriptHost& h, const std::string& name) {
    h.Key(keys::CtrlY);
    h.Type(name);
    h.Key(keys::Enter);
    return Completes([&] { SaveSongFile(p); });
}

}  // namespace fuzz
