// Shared pieces of the song-file tests: a temporary working directory, a
// script host that remembers every screen it was shown, and file helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/script/script_host.h"
#include "program.h"
#include "screen/screen_primitives.h"
#include "shell/startup.h"

namespace fs = std::filesystem;

// Runs the test inside a fresh directory and goes back afterwards.
struct TempDir {
    fs::path path;
    fs::path previous;
    TempDir() {
        char pattern[] = "/tmp/stavit-files-XXXXXX";
        path = mkdtemp(pattern);
        previous = fs::current_path();
        fs::current_path(path);
    }
    ~TempDir() {
        fs::current_path(previous);
        std::error_code ignored;
        for (auto& e : fs::recursive_directory_iterator(path, ignored))
            if (!e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path, ignored);
    }
};

// Remembers the screen at every flush, so a test can ask what was shown
// while the program waited, after it has restored the screen.
struct WatchingHost : host::ScriptHost {
    std::vector<std::string> screens;  // 2000 characters each
    std::vector<std::string> colours;
    void Present(const uint16_t* cells, const HardwareCursor& cursor, bool shown) override {
        ScriptHost::Present(cells, cursor, shown);
        std::string chars(2000, ' '), attrs(2000, ' ');
        for (int i = 0; i < 2000; ++i) {
            chars[i] = char(cells[i] & 0xFF);
            attrs[i] = char(cells[i] >> 8);
        }
        if (screens.empty() || screens.back() != chars || colours.back() != attrs) {
            screens.push_back(chars);
            colours.push_back(attrs);
        }
    }
    // How many separate times text appeared at (row, column).
    int TimesShown(const std::string& text, int row, int column) const {
        int times = 0;
        bool before = false;
        for (const std::string& s : screens) {
            bool now = s.compare((row - 1) * 80 + column - 1, text.size(), text) == 0;
            times += now && !before;
            before = now;
        }
        return times;
    }
    bool Shown(const std::string& text, int row, int column) const { return TimesShown(text, row, column) > 0; }
    // Colour of a cell on the last screen where text stood at (row, column).
    int ColourWhenShown(const std::string& text, int row, int column) const {
        for (size_t i = screens.size(); i-- > 0;)
            if (screens[i].compare((row - 1) * 80 + column - 1, text.size(), text) == 0)
                return (unsigned char)colours[i][(row - 1) * 80 + column - 1];
        return -1;
    }
};

struct FilesTest : ::testing::Test {
    TempDir dir;
    WatchingHost h;
    Program p{h};
    void SetUp() override { Startup(p); }
};

inline void WriteText(const fs::path& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

inline std::string ReadText(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> Listing(const fs::path& directory = ".") {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(directory)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Mounts a small tmpfs for the duration of a test; mounted is false where the
// test may not mount (then the test skips).
struct SmallDisk {
    fs::path path;
    bool mounted = false;
    SmallDisk(const fs::path& where, const std::string& options) : path(where) {
        fs::create_directory(path);
        std::string command = "mount -t tmpfs -o " + options + " tmpfs '" + path.string() + "' 2>/dev/null";
        mounted = geteuid() == 0 && std::system(command.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted) std::system(("umount '" + path.string() + "'").c_str());
    }
};
