// Conversion must feel instant even for the largest song that fits: nine
// voices of sixty measures of sixteenth notes (3/4), and the same song in 4/4,
// which is refused once the buffer is full.
#include <benchmark/benchmark.h>

#include <string>

#include "cmf/conversion.h"
#include "host/script/script_host.h"
#include "program.h"
#include "score/song_model.h"
#include "sound/instrument_bank.h"

namespace {

void FillWithSixteenths(Program& p, int signature) {
    SetSignature(p, signature);
    p.VoicesUsed = kVoices;
    p.MeasureCount = kMeasures;
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= kMeasures; ++m) {
            std::string text(kMeasureTextLength, ' ');
            for (int i = 0; i < p.MeasureLength; ++i)
                text.replace(4 * i, 4, " 4" + std::to_string(85 + i % 12));
            p.MeasureNotes[v][m] = text;
            p.MeasureFill[v][m] = p.MeasureLength;
        }
}

void BuildLargestSong(benchmark::State& state) {
    host::ScriptHost h;
    Program p{h};
    LoadResidentBank(p);
    FillWithSixteenths(p, int(state.range(0)));
    for (auto _ : state) {
        CmfBuildResult r = BuildCmfImage(p, p.CmfImage);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BuildLargestSong)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
