// Saving and loading must feel instant even for the largest song (nine voices
// of sixty full measures), and the picker must list and sort 500 files at once.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "disk/dos_files.h"
#include "files/file_picker.h"
#include "files/recovery.h"
#include "files/song_file.h"
#include "host/script/script_host.h"
#include "program.h"
#include "screen/keyboard_mouse.h"
#include "shell/startup.h"

namespace {

namespace fs = std::filesystem;

struct WorkDirectory {
    fs::path previous = fs::current_path();
    fs::path path;
    WorkDirectory() {
        char pattern[] = "/tmp/stavit-bench-XXXXXX";
        path = mkdtemp(pattern);
        fs::current_path(path);
    }
    ~WorkDirectory() {
        fs::current_path(previous);
        fs::remove_all(path);
    }
};

void FillSong(Program& p) {
    p.song.VoicesUsed = kVoices;
    p.song.MeasureCount = kMeasures;
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= kMeasures; ++m) {
            std::string text(kMeasureTextLength, ' ');
            for (int s = 0; s < 16; ++s) text.replace(4 * s, 4, " 4" + std::to_string(85 + (s + v + m) % 12));
            p.song.MeasureNotes[v][m] = text;
            p.song.MeasureFill[v][m] = 16;
        }
}

void BM_SaveAndLoadLargestSong(benchmark::State& state) {
    WorkDirectory dir;
    host::ScriptHost h;
    Program p{h};
    Startup(p);
    for (auto _ : state) {
        FillSong(p);
        h.Key(keys::CtrlY);
        h.Type("big\r");
        SaveSongFile(p);
        h.Key(keys::Enter);
        LoadSongFile(p);
        benchmark::DoNotOptimize(p.song.MeasureFill);
    }
}
BENCHMARK(BM_SaveAndLoadLargestSong)->Unit(benchmark::kMillisecond);

void BM_ListAndSortFiveHundredFiles(benchmark::State& state) {
    WorkDirectory dir;
    for (int k = 500; k >= 1; --k) {
        char name[16];
        std::snprintf(name, sizeof name, "S%03d.SVT", k);
        std::FILE* f = std::fopen(name, "w");
        std::fclose(f);
    }
    host::ScriptHost h;
    Program p{h};
    for (auto _ : state) {
        int n = FileCount(p, "*.SVT");
        std::vector<std::string> list(n + 1, std::string(15, ' '));
        list[0] = "*.SVT";
        ReadDirectory(p, list);
        SortNames(list, n, 0);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_ListAndSortFiveHundredFiles)->Unit(benchmark::kMillisecond);

// The main loop looks at the recovery file before every wait, dozens of times
// a second while music plays: for an unchanged song that look must cost next
// to nothing, even for the largest song.
void BM_RecoveryLookAtAnUnchangedLargestSong(benchmark::State& state) {
    WorkDirectory dir;
    host::ScriptHost h;
    h.stateDirectory = (dir.path / "state").string();
    Program p{h};
    Startup(p);
    FillSong(p);
    p.SongSaved = false;
    KeepRecoveryFile(p);
    for (auto _ : state) {
        KeepRecoveryFile(p);
        benchmark::DoNotOptimize(p.RecoveryKept);
    }
    RemoveRecoveryFile(p);
}
BENCHMARK(BM_RecoveryLookAtAnUnchangedLargestSong)->Unit(benchmark::kMicrosecond);

}  // namespace
