// Editing must feel instant: a full page redrawn with nine voices of sixteenths,
// and a note entered and deleted again.
#include <benchmark/benchmark.h>

#include <string>

#include "host/script/script_host.h"
#include "program.h"
#include "score/note_entry.h"
#include "score/staff_display.h"

namespace {

// Every voice of the first page full of sixteenths spread over the rows.
void FillPage(Program& p) {
    p.song.VoicesUsed = kVoices;
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= 3; ++m) {
            std::string text(kMeasureTextLength, ' ');
            for (int s = 0; s < 16; ++s) {
                int semitone = (s + v) % 12;
                text.replace(4 * s, 4, std::string(" 4") + std::to_string(85 + semitone));
            }
            p.song.MeasureNotes[v][m] = text;
            p.song.MeasureFill[v][m] = 16;
        }
}

void BM_RedrawFullPage(benchmark::State& state) {
    host::ScriptHost h;
    Program p{h};
    FillPage(p);
    for (auto _ : state) {
        RedrawPage(p);
        ShowInfoLine(p);
        benchmark::DoNotOptimize(p.Video);
    }
}
BENCHMARK(BM_RedrawFullPage);

void BM_EnterAndDeleteNote(benchmark::State& state) {
    host::ScriptHost h;
    Program p{h};
    DrawStaff(p);
    for (auto _ : state) {
        p.CursorRow = 13;
        p.CursorColumn = 10;
        NoteOperation(p);
        p.DeleteRequest = true;
        NoteOperation(p);
    }
}
BENCHMARK(BM_EnterAndDeleteNote);

}  // namespace
