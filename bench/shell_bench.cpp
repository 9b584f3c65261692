// The main loop must feel instant: an idle pass, a key that moves the cursor,
// and a menu opened and closed again. While music plays the terminal host
// makes a pass every 20 ms; the play position must keep that pass under
// 1 ms (5 % of one core, the budget for playing) with the longest playing
// order, and in fact far below it.
#include <benchmark/benchmark.h>

#include "host/script/script_host.h"
#include "program.h"
#include "script_passes.h"
#include "score/song_model.h"
#include "screen/keyboard_mouse.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "sound/playback.h"

namespace {

constexpr int kBatch = 1000;

// Batches of main-loop passes with no input, the idle polls set up untimed.
void TimeIdlePasses(benchmark::State& state, host::ScriptHost& h, Program& p) {
    for (auto _ : state) {
        state.PauseTiming();
        h.Idle(kBatch);
        state.ResumeTiming();
        RunBatch(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_IdlePass(benchmark::State& state) {
    host::ScriptHost h;
    Program p{h};
    Startup(p);
    TimeIdlePasses(state, h, p);
}
BENCHMARK(BM_IdlePass);

void BM_CursorKey(benchmark::State& state) {
    host::ScriptHost h;
    Program p{h};
    Startup(p);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kBatch / 2; ++i) {
            h.Key(keys::Tab);
            h.Key(keys::ShiftTab);
        }
        state.ResumeTiming();
        RunBatch(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_CursorKey);

void BM_OpenAndCloseMenu(benchmark::State& state) {
    host::ScriptHost h;
    h.mousePresent = false;
    Program p{h};
    Startup(p);
    for (auto _ : state) {
        state.PauseTiming();
        h.Key("f");
        h.Key(keys::Enter);
        h.Key(keys::Esc);
        state.ResumeTiming();
        RunBatch(p);
    }
}
BENCHMARK(BM_OpenAndCloseMenu);

// The worst place to be: every one of the 720 places of twelve sequence
// entries of sixty measures lies behind the tick, so the search runs through
// them all, and the page shown holds the measure heard, whose lines are
// looked at in every pass.
void BM_PlayingPass(benchmark::State& state) {
    host::ScriptHost h;
    Program p{h};
    Startup(p);
    // Sixty measures of sixteenths in nine voices would not fit the image
    // twelve times over: one voice of a dotted half note a measure does.
    p.song.MeasureCount = kMeasures;
    SetSignature(p.song, 2);
    for (int m = 1; m <= kMeasures; ++m) {
        p.song.MeasureNotes[1][m] = " 413" + std::string(kMeasureTextLength - 4, ' ');
        p.song.MeasureFill[1][m] = 12;
    }
    p.song.SequenceCount = 12;
    for (int s = 1; s <= 12; ++s) p.song.SequenceFrom[s] = 1, p.song.SequenceTo[s] = kMeasures;
    Play(p);
    if (p.Music.map.measures.size() != 720) state.SkipWithError("the song did not convert");
    for (MeasureStart& m : p.Music.map.measures) m.tick = 0;
    TimeIdlePasses(state, h, p);
}
BENCHMARK(BM_PlayingPass);

}  // namespace
