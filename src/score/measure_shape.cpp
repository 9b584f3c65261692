#include "score/measure_shape.h"

#include <algorithm>
#include <string>
#include <utility>

#include "cmf/tempo_sequence.h"
#include "program.h"
#include "score/measure_block.h"
#include "score/song_model.h"
#include "screen/keyboard_mouse.h"

namespace {

// The measures Ins and Del act on: the selection's, or the cursor's; none
// (first 0) off the song's measures.
struct MeasureRange {
    int first = 0, last = 0;
};

MeasureRange ActedOn(const Program& p) {
    const MeasureBlock b = EditedBlock(p);
    if (b.firstMeasure == 0 || b.firstMeasure > p.song.MeasureCount) return {};
    return {b.firstMeasure, b.lastMeasure};
}

void MoveMeasure(Song& s, int voice, int from, int to) {
    s.MeasureNotes[voice][to] = std::move(s.MeasureNotes[voice][from]);
    s.MeasureFill[voice][to] = s.MeasureFill[voice][from];
}

void EmptyOut(Song& s, int voice, int measure) {
    s.MeasureNotes[voice][measure].clear();
    s.MeasureFill[voice][measure] = 0;
}

}  // namespace

void InsertMeasures(Program& p) {
    const MeasureRange r = ActedOn(p);
    if (r.first == 0) return Beep(p);
    const int count = r.last - r.first + 1;
    if (p.song.MeasureCount + count > kMeasures) return RefuseWithNotice(p, "The song would pass 60 measures");
    EndSelection(p);
    Song& s = p.song;
    for (int v = 1; v <= kVoices; ++v) {
        for (int m = s.MeasureCount; m >= r.first; --m) MoveMeasure(s, v, m, m + count);
        for (int m = r.first; m <= r.last; ++m) EmptyOut(s, v, m);
    }
    s.MeasureCount += count;
    SequenceAfterInsert(s, r.first, count);
    p.SongSaved = false;
    RedrawKeepingCursor(p);
}

void DeleteMeasures(Program& p) {
    MeasureRange r = ActedOn(p);
    if (r.first == 0) return Beep(p);
    r.last = std::min(r.last, p.song.MeasureCount);
    const int count = r.last - r.first + 1;
    EndSelection(p);
    Song& s = p.song;
    for (int v = 1; v <= kVoices; ++v) {
        for (int m = r.first; m + count <= kMeasures; ++m) MoveMeasure(s, v, m + count, m);
        for (int m = kMeasures - count + 1; m <= kMeasures; ++m) EmptyOut(s, v, m);
    }
    s.MeasureCount -= count;
    SequenceAfterDelete(s, r.first, r.last);
    TrimEmptyEnd(s);
    p.SongSaved = false;
    RedrawKeepingCursor(p);
}
