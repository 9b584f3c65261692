// A key in note input mode must take under 1 ms on the largest song (nine
// voices of sixty measures of sixteenths in 3/4), with the page drawn again,
// the cursor placed and the undo step recorded: one whole pass of the main
// loop each.
#include <benchmark/benchmark.h>

#include <string>

#include "host/script/script_host.h"
#include "largest_song.h"
#include "program.h"
#include "script_passes.h"
#include "score/note_entry.h"
#include "screen/keyboard_mouse.h"
#include "shell/main_loop.h"
#include "shell/startup.h"

namespace {

constexpr int kPairs = 250;

// The largest song with voice 1 cut short: its measure `last` holds eight of
// its twelve sixteenths and the measures after it are empty. Note input
// begins there.
struct NoteInputBench {
    host::ScriptHost h;
    Program p{h};
    explicit NoteInputBench(int last) {
        Startup(p);
        FillWithSixteenths(p, 2);
        std::string& text = p.song.MeasureNotes[1][last];
        text.replace(32, 16, std::string(16, ' '));
        p.song.MeasureFill[1][last] = 8;
        for (int m = last + 1; m <= kMeasures; ++m) {
            p.song.MeasureNotes[1][m] = std::string(kMeasureTextLength, ' ');
            p.song.MeasureFill[1][m] = 0;
        }
        TurnPage(p, (last + 2) / 3);
        p.CursorRow = 9;
        p.CursorColumn = 7 + 24 * ((last - 1) % 3) + (last - 1) % 3;
        h.Key("n");
        RunBatch(p);
    }
    // Each iteration: a batch of note-and-take-back pairs, queued untimed.
    void Time(benchmark::State& state, const std::string& length, const std::string& note) {
        h.Key(length);
        RunBatch(p);
        for (auto _ : state) {
            state.PauseTiming();
            for (int i = 0; i < kPairs; ++i) {
                h.Key(note);
                h.Key(keys::Backspace);
            }
            state.ResumeTiming();
            RunBatch(p);
        }
        state.SetItemsProcessed(state.iterations() * 2 * kPairs);
        state.counters["seconds_per_key"] = benchmark::Counter(
            double(state.iterations()) * 2 * kPairs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["undo_steps"] = double(p.Undo.steps.size());
    }
};

// A quarter note in the middle of a page, and Backspace.
void BM_NoteInputKey(benchmark::State& state) {
    NoteInputBench b(59);
    b.Time(state, "5", "c");
}
BENCHMARK(BM_NoteInputKey);

// A half note split over the bar line onto the next page (page 19 to 20),
// and Backspace back: both keys turn the page.
void BM_NoteInputKeyTurningThePage(benchmark::State& state) {
    NoteInputBench b(57);
    b.Time(state, "6", "c");
}
BENCHMARK(BM_NoteInputKeyTurningThePage);

}  // namespace
