// Listening must answer at once: starting a loop of the whole largest song
// (sixty measures of nine voices), conversion included, and a mute changed
// while it plays (the page redrawn and the music converted again to take
// over at the next measure) each take under 5 ms.
#include <benchmark/benchmark.h>

#include "host/script/script_host.h"
#include "largest_song.h"
#include "program.h"
#include "score/staff_display.h"
#include "screen/keyboard_mouse.h"
#include "shell/main_keys.h"
#include "sound/instrument_bank.h"
#include "sound/playback.h"

namespace {

struct ListeningBench {
    host::ScriptHost h;
    Program p{h};
    ListeningBench() {
        LoadResidentBank(p);
        FillWithSixteenths(p, 2);  // 3/4: the largest song that converts
        DrawStaff(p);
        p.CursorRow = 13;
        p.CursorColumn = 10;
    }
};

// Arg 0: the song unchanged since its last conversion (one conversion tells
// so, one makes the loop); arg 1: changed, so the Converting box comes first.
void BM_StartLoopOfTheLargestSong(benchmark::State& state) {
    ListeningBench b;
    const bool changed = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        QuitPlay(b.p);
        if (changed) b.p.song.VoiceVelocity[1] ^= 1;
        state.ResumeTiming();
        LoopOrStop(b.p, 1, kMeasures);
    }
    if (!Looping(b.p)) state.SkipWithError("the loop did not start");
}
BENCHMARK(BM_StartLoopOfTheLargestSong)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Alt+M as the key table runs it, in the loop of the whole song just
// started: the worst case, for the rest of the pass and the pass after it do
// not fit one image and the conversion is made twice.
void BM_MuteWhileTheLargestSongLoops(benchmark::State& state) {
    ListeningBench b;
    for (auto _ : state) {
        state.PauseTiming();
        QuitPlay(b.p);
        LoopOrStop(b.p, 1, kMeasures);
        b.h.card.followed.clear();
        state.ResumeTiming();
        KeyAction(b.p, keys::AltM);
    }
    if (b.h.card.followed.empty()) state.SkipWithError("the music was not converted again");
}
BENCHMARK(BM_MuteWhileTheLargestSongLoops)->Unit(benchmark::kMillisecond);

}  // namespace
