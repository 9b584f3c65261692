// Block edits of the whole largest song (sixty measures of nine voices), each
// with its redraw and its undo step, must take under 10 ms; a step keeps
// only the measures the edit changed.
#include <benchmark/benchmark.h>

#include "host/script/script_host.h"
#include "largest_song.h"
#include "program.h"
#include "score/measure_block.h"
#include "score/staff_display.h"
#include "score/transpose.h"
#include "score/undo.h"

namespace {

struct BlockBench {
    host::ScriptHost h;
    Program p{h};
    BlockBench() {
        FillWithSixteenths(p, 2);  // 3/4: twelve a measure
        DrawStaff(p);
        StartHistory(p);
        p.CursorRow = 13;
        p.CursorColumn = 10;
    }
    void SelectAll() {
        p.SelectionOn = true;
        p.SelectionAnchorMeasure = 1;
        p.SelectionHeadMeasure = kMeasures;
        p.SelectionAnchorVoice = 1;
        p.SelectionHeadVoice = kVoices;
    }
    // One pass of the main loop around an edit: the edit, then its step.
    template <class F>
    void Pass(F edit) {
        p.SavedRow = p.CursorRow;
        p.SavedColumn = p.CursorColumn;
        edit();
        RecordStep(p);
    }
    double MeasuresInLastStep() const {
        return p.Undo.steps.empty() ? 0 : double(p.Undo.steps.back().measures.size());
    }
};

void BM_CopyWholeSong(benchmark::State& state) {
    BlockBench b;
    for (auto _ : state) {
        b.SelectAll();
        b.Pass([&] { CopyMeasure(b.p); });
    }
    state.counters["steps"] = double(b.p.Undo.steps.size());
}
BENCHMARK(BM_CopyWholeSong)->Unit(benchmark::kMillisecond);

// Each iteration: the whole song cut, then pasted back (two edits).
void BM_CutThenPasteWholeSong(benchmark::State& state) {
    BlockBench b;
    for (auto _ : state) {
        b.SelectAll();
        b.Pass([&] { CutMeasures(b.p); });
        b.Pass([&] { PasteMeasure(b.p); });
    }
    state.counters["measures_in_step"] = b.MeasuresInLastStep();
}
BENCHMARK(BM_CutThenPasteWholeSong)->Unit(benchmark::kMillisecond);

// Each iteration: the whole song a semitone up, then down (two edits).
void BM_TransposeWholeSong(benchmark::State& state) {
    BlockBench b;
    b.SelectAll();
    for (auto _ : state) {
        b.Pass([&] { TransposeBlock(b.p, 1); });
        b.Pass([&] { TransposeBlock(b.p, -1); });
    }
    state.counters["measures_in_step"] = b.MeasuresInLastStep();
}
BENCHMARK(BM_TransposeWholeSong)->Unit(benchmark::kMillisecond);

// A paste of one voice's measures over a song that differs in only one of
// them: the step keeps that one measure.
void BM_PasteChangingOneMeasure(benchmark::State& state) {
    BlockBench b;
    b.p.SelectionOn = true;
    b.p.SelectionAnchorMeasure = 1;
    b.p.SelectionHeadMeasure = kMeasures;
    b.p.SelectionAnchorVoice = b.p.SelectionHeadVoice = 1;
    CopyMeasure(b.p);
    EndSelection(b.p);
    for (auto _ : state) {
        b.Pass([&] { b.p.song.MeasureNotes[1][30].replace(0, 4, "R485"); });
        b.Pass([&] { PasteMeasure(b.p); });
    }
    state.counters["measures_in_step"] = b.MeasuresInLastStep();
}
BENCHMARK(BM_PasteChangingOneMeasure)->Unit(benchmark::kMillisecond);

}  // namespace
