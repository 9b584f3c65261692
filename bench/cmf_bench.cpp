// Conversion must feel instant even for the largest song that fits: nine
// voices of sixty measures of sixteenth notes (3/4), and the same song in 4/4,
// which is refused once the buffer is full.
#include <benchmark/benchmark.h>

#include <string>

#include "cmf/conversion.h"
#include "largest_song.h"
#include "host/script/script_host.h"
#include "program.h"
#include "score/song_model.h"
#include "sound/instrument_bank.h"

namespace {

void BuildLargestSong(benchmark::State& state) {
    host::ScriptHost h;
    Program p{h};
    LoadResidentBank(p);
    FillWithSixteenths(p, int(state.range(0)));
    for (auto _ : state) {
        CmfBuildResult r = BuildCmfImage(p.song, p.CmfImage);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BuildLargestSong)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
