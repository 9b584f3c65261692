// FileSong files written by hand, the real program run as a shell would run it
// (stdin from /dev/null, stdout and stderr into pipes: no terminal), and
// files read back.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "score/song_model.h"

namespace exporttest {

namespace fs = std::filesystem;

// A fresh directory for one test, removed afterwards.
struct WorkDir {
    fs::path path;
    WorkDir() {
        char pattern[] = "/tmp/stavit-export-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~WorkDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

inline std::string Drain(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(fd);
    return text;
}

// The program with these arguments, in directory dir.
inline Outcome RunStavit(const std::vector<std::string>& args, const std::string& dir = ".") {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]), close(err[0]), close(out[1]), close(err[1]);
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(STAVIT_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(STAVIT_BINARY, argv.data());
        _exit(127);
    }
    close(out[1]), close(err[1]);
    Outcome r;
    // stderr is small; stdout is read first, so neither pipe can fill up.
    r.out = Drain(out[0]);
    r.err = Drain(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// One song as its file holds it. Notes are 4-character codes per measure,
// voice by voice; a measure's fill is the sum of its lengths.
struct FileSong {
    int voices = 1;
    int signature = 1;
    int tempo = 120;
    int scale = 120;
    std::vector<std::pair<int, int>> sequence;
    std::vector<int> velocity;    // per voice, 100 when not given
    std::vector<int> instrument;  // per voice, 1 when not given
    // The key signature's flags in the file's order: C# Db D# Eb E# Fb F# Gb G# Ab A# Bb B# Cb.
    std::string keys = std::string(14, '0');
    std::vector<std::vector<std::string>> measures;  // [voice][measure]: the codes
};

inline int Fill(const std::string& codes) {
    int sum = 0;
    for (size_t i = 0; i + 4 <= codes.size(); i += 4)
        if (codes.substr(i, 4) != "    ") sum += NoteDuration(std::stoi(codes.substr(i + 2, 2)));
    return sum;
}

inline std::string SongText(const FileSong& s) {
    const int measures = s.measures.empty() ? 0 : int(s.measures[0].size());
    std::string t;
    auto plain = [&](int v) { t += std::to_string(v) + "\r\n"; };
    auto padded = [&](int v) { t += " " + std::to_string(v) + " \r\n"; };
    for (int v : {s.voices, measures, 1, 4, s.signature, s.tempo, s.scale, int(s.sequence.size())}) plain(v);
    for (auto [from, to] : s.sequence) plain(from), plain(to);
    for (int v = 0; v < s.voices; ++v) plain(v < int(s.velocity.size()) ? s.velocity[v] : 100);
    for (int v = 0; v < 9; ++v) padded(v < int(s.instrument.size()) ? s.instrument[v] : 1);
    for (char k : s.keys) plain(k - '0');
    for (const auto& voice : s.measures)
        for (const std::string& m : voice) padded(Fill(m));
    for (const auto& voice : s.measures)
        for (std::string m : voice) {
            m.resize(92, ' ');
            t += m + "\r\n";
        }
    return t;
}

// One voice, one 4/4 measure: quarter notes C4 D4 E4 F4.
inline FileSong FourQuarters() {
    FileSong s;
    s.measures = {{" 449 451 453 454"}};
    return s;
}

// A CMF image of one sustained sine instrument and the given music block.
inline std::string SineCmf(const std::string& music) {
    std::string image = std::string("CTMF\x01\x01\x28\x00\x48\x00\x30\x00\x60\x00", 14) + std::string(6, '\0');
    image += std::string("\x01", 1) + std::string(15, '\0');
    image += std::string("\x01\x00\x78\x00", 4);
    image += std::string("\x21\x21\x3F\x00\xF0\xF0\x0F\x07\x00\x00\x00", 11) + std::string(5 + 16, '\0');
    return image + music;
}

// Two quarter notes A4 and B4 of the sine instrument: a song made of it keeps
// that instrument in a bank beside it.
inline std::string TwoSineNotes() {
    return SineCmf(std::string("\x00\xC0\x00\x00\x90\x45\x7F\x30\x80\x45\x00\x00\x90\x47\x7F\x30\x80\x47\x00"
                               "\x00\xFF\x2F\x00",
                               23));
}

// One note that sounds, held, for about 48 days.
inline std::string EndlessCmf(bool sounding) {
    return SineCmf(std::string("\x00\xC0\x00\x00\x90\x45", 6) + std::string(1, sounding ? '\x7F' : '\x00') +
                   std::string("\xFF\xFF\xFF\x7F\x80\x45\x00\x00\xFF\x2F", 10));
}

}  // namespace exporttest
