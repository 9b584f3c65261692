// MusicXML of the largest song, nine voices of sixty measures of sixteenth
// notes in 4/4 (8,640 notes): written as a score, and the score read back
// into a song, the file's reading included. Goal: under 20 ms each.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "export/score_export.h"
#include "host/script/script_host.h"
#include "import/import.h"
#include "largest_song.h"
#include "program.h"
#include "shell/startup.h"

namespace {

namespace fs = std::filesystem;

void BM_MusicXmlExportOfTheLargestSong(benchmark::State& state) {
    host::ScriptHost h;
    auto p = std::make_unique<Program>(h);
    Startup(*p);
    FillWithSixteenths(*p, 1);
    size_t bytes = 0;
    for (auto _ : state) bytes = SongMusicXml(*p).size();
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_MusicXmlExportOfTheLargestSong)->Unit(benchmark::kMillisecond);

void BM_MusicXmlImportOfTheLargestSong(benchmark::State& state) {
    char pattern[] = "/tmp/stavit-musicxml-bench-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    const std::string path = (dir / "largest.musicxml").string();
    host::ScriptHost h;
    auto p = std::make_unique<Program>(h);
    Startup(*p);
    FillWithSixteenths(*p, 1);
    std::ofstream(path, std::ios::binary) << SongMusicXml(*p);
    for (auto _ : state)
        if (!ImportFile(*p, FileName(path), ImportKind::MusicXml).Ok()) state.SkipWithError("the import failed");
    fs::remove_all(dir);
}
BENCHMARK(BM_MusicXmlImportOfTheLargestSong)->Unit(benchmark::kMillisecond);

}  // namespace
