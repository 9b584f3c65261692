// Undo must feel instant on the largest song (nine voices of sixty full
// measures), and a long history must stay small: it keeps changes, never
// copies of the song.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "host/script/script_host.h"
#include "largest_song.h"
#include "program.h"
#include "score/note_entry.h"
#include "score/staff_display.h"
#include "score/undo.h"

namespace {

// One pass of the main loop around an operation.
template <class F>
void Pass(Program& p, F operation) {
    p.SavedRow = p.CursorRow;
    p.SavedColumn = p.CursorColumn;
    operation();
    RecordStep(p);
}

// A measure cleared on the largest song, then undone and redone: each
// iteration is one undo and one redo, the staff redrawn by both.
void BM_UndoRedoLargestSong(benchmark::State& state) {
    host::ScriptHost h;
    Program p{h};
    FillWithSixteenths(p, 1);  // 4/4: sixteen a measure
    DrawStaff(p);
    StartHistory(p);
    Pass(p, [&] {
        p.CursorRow = 13;
        p.CursorColumn = 10;
        p.ClearMeasureRequest = true;
        StaffAction(p);
    });
    for (auto _ : state) {
        Pass(p, [&] { Undo(p); });
        Pass(p, [&] { Redo(p); });
    }
}
BENCHMARK(BM_UndoRedoLargestSong);

// What every pass of the main loop adds: the song compared with the last
// step's copy, when nothing changed.
void BM_PassWithoutChangeLargestSong(benchmark::State& state) {
    host::ScriptHost h;
    Program p{h};
    FillWithSixteenths(p, 1);  // 4/4: sixteen a measure
    StartHistory(p);
    for (auto _ : state) RecordStep(p);
}
BENCHMARK(BM_PassWithoutChangeLargestSong);

size_t HeapInUse() { return mallinfo2().uordblks; }

// The memory of 1,000 steps on the largest song: notes written and deleted
// in turn along the page's three measures, one step each.
void BM_MemoryOf1000Steps(benchmark::State& state) {
    for (auto _ : state) {
        host::ScriptHost h;
        Program p{h};
        FillWithSixteenths(p, 1);  // 4/4: sixteen a measure
        for (int m = 1; m <= 3; ++m) {  // room on the page for voice 1's notes
            p.song.MeasureNotes[1][m] = std::string(kMeasureTextLength, ' ');
            p.song.MeasureFill[1][m] = 0;
        }
        DrawStaff(p);
        StartHistory(p);
        static const int kColumns[] = {10, 35, 60};
        const size_t before = HeapInUse();
        for (int k = 0; k < 1000; ++k)
            Pass(p, [&] {
                p.CursorRow = 13;
                p.CursorColumn = kColumns[(k / 2) % 3];
                p.DeleteRequest = k % 2 == 1;
                StaffAction(p);
            });
        const size_t bytes = HeapInUse() - before;
        state.counters["steps"] = double(p.Undo.steps.size());
        state.counters["bytes"] = double(bytes);
        state.counters["bytes_per_step"] = double(bytes) / double(p.Undo.steps.size());
    }
}
BENCHMARK(BM_MemoryOf1000Steps)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
