// The main loop must feel instant: an idle pass, a key that moves the cursor,
// and a menu opened and closed again.
#include <benchmark/benchmark.h>

#include "host/script/script_host.h"
#include "program.h"
#include "screen/keyboard_mouse.h"
#include "shell/main_loop.h"
#include "shell/startup.h"

namespace {

constexpr int kBatch = 1000;

// Passes until the queued script is used up.
void RunBatch(Program& p) {
    try {
        for (;;) MainLoopPass(p);
    } catch (const host::ScriptEnded&) {
    }
}

void BM_IdlePass(benchmark::State& state) {
    host::ScriptHost h;
    Program p{h};
    Startup(p);
    for (auto _ : state) {
        state.PauseTiming();
        h.Idle(kBatch);
        state.ResumeTiming();
        RunBatch(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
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

}  // namespace
