#include "score/undo.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "program.h"
#include "score/song_model.h"
#include "score/staff_display.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"

namespace {

// Every song value besides the measures, the names and the sounds, in a
// fixed order (the key-signature flags as 0 or 1). The song may be const, to
// read only.
template <class S, class Visit>
void EachValue(S& s, Visit visit) {
    for (auto* value : {&s.VoicesUsed, &s.MeasureCount, &s.SignatureIndex, &s.Tempo,
                        &s.DurationScale, &s.SequenceCount})
        visit(*value);
    for (int row = 1; row <= 12; ++row) {
        visit(s.SequenceFrom[row]);
        visit(s.SequenceTo[row]);
    }
    for (int v = 1; v <= kVoices; ++v) {
        visit(s.VoiceInstrument[v]);
        visit(s.VoiceVelocity[v]);
    }
    for (int letter = 0; letter < 7; ++letter) {
        visit(s.KeySharp[letter]);
        visit(s.KeyFlat[letter]);
    }
}

std::vector<int> ValuesOf(const Song& s) {
    std::vector<int> values;
    EachValue(s, [&](const auto& value) { values.push_back(int(value)); });
    return values;
}

void SetValue(Song& s, int index, int to) {
    int i = 0;
    EachValue(s, [&](auto& value) {
        if (i++ == index) value = std::remove_reference_t<decltype(value)>(to);
    });
}

// A measure text as the song file writes it: an empty one as 92 blanks.
const std::string& FileNotes(const std::string& notes) {
    static const std::string kBlank(kMeasureTextLength, ' ');
    return notes.empty() ? kBlank : notes;
}

// The two songs give the same song file, apart from the octave and the
// furthest page: the voices, measures and sequence rows it writes, the
// instruments and the velocities of the voices it writes, the key signature,
// and the sounds saved with it.
bool SameSong(const Song& a, const Song& b) {
    if (a.VoicesUsed != b.VoicesUsed || a.MeasureCount != b.MeasureCount ||
        a.SignatureIndex != b.SignatureIndex || a.Tempo != b.Tempo ||
        a.DurationScale != b.DurationScale || a.SequenceCount != b.SequenceCount)
        return false;
    for (int row = 1; row <= std::clamp(a.SequenceCount, 0, 12); ++row)
        if (a.SequenceFrom[row] != b.SequenceFrom[row] || a.SequenceTo[row] != b.SequenceTo[row])
            return false;
    const int voices = std::clamp(a.VoicesUsed, 1, kVoices);
    for (int v = 1; v <= kVoices; ++v)
        if (a.VoiceInstrument[v] != b.VoiceInstrument[v] ||
            (v <= voices && a.VoiceVelocity[v] != b.VoiceVelocity[v]))
            return false;
    if (!std::equal(a.KeySharp, a.KeySharp + 7, b.KeySharp) || !std::equal(a.KeyFlat, a.KeyFlat + 7, b.KeyFlat))
        return false;
    for (int k = 1; k <= 16; ++k)
        if (std::memcmp(a.InstrumentCache[k], b.InstrumentCache[k], 16) != 0 ||
            a.InstrumentNames[k] != b.InstrumentNames[k])
            return false;
    const int measures = std::clamp(a.MeasureCount, 0, kMeasures);
    for (int v = 1; v <= voices; ++v)
        for (int m = 1; m <= measures; ++m)
            if (a.MeasureFill[v][m] != b.MeasureFill[v][m] ||
                FileNotes(a.MeasureNotes[v][m]) != FileNotes(b.MeasureNotes[v][m]))
                return false;
    return true;
}

// The changes of a step made to a song: back, as before the step.
void ApplyChanges(Song& song, const UndoStep& s, bool back) {
    for (const MeasureChange& c : s.measures) {
        song.MeasureNotes[c.voice][c.measure] = back ? c.notesBefore : c.notesAfter;
        song.MeasureFill[c.voice][c.measure] = back ? c.fillBefore : c.fillAfter;
    }
    for (const ValueChange& c : s.values) SetValue(song, c.index, back ? c.before : c.after);
    for (const NameChange& c : s.names) song.VoiceInstrumentName[c.voice] = back ? c.before : c.after;
    for (const SlotChange& c : s.slots) {
        const std::array<uint8_t, 16>& record = back ? c.before : c.after;
        std::copy(record.begin(), record.end(), song.InstrumentCache[c.slot]);
        song.InstrumentNames[c.slot] = back ? c.nameBefore : c.nameAfter;
    }
}

// What differs between the song and the copy, which then holds the song.
UndoStep Differences(const Song& song, Song& last) {
    UndoStep s;
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= kMeasures; ++m) {
            const std::string& notes = song.MeasureNotes[v][m];
            const int fill = song.MeasureFill[v][m];
            if (notes == last.MeasureNotes[v][m] && fill == last.MeasureFill[v][m]) continue;
            s.measures.push_back({v, m, last.MeasureNotes[v][m], notes, last.MeasureFill[v][m], fill});
        }
    const std::vector<int> before = ValuesOf(last), after = ValuesOf(song);
    for (size_t i = 0; i < after.size(); ++i)
        if (before[i] != after[i]) s.values.push_back({int(i), before[i], after[i]});
    for (int v = 1; v <= kVoices; ++v)
        if (last.VoiceInstrumentName[v] != song.VoiceInstrumentName[v])
            s.names.push_back({v, last.VoiceInstrumentName[v], song.VoiceInstrumentName[v]});
    for (int k = 1; k <= 16; ++k) {
        const uint8_t* record = last.InstrumentCache[k];
        if (std::memcmp(record, song.InstrumentCache[k], 16) == 0 &&
            last.InstrumentNames[k] == song.InstrumentNames[k])
            continue;
        SlotChange c{k, {}, {}, last.InstrumentNames[k], song.InstrumentNames[k]};
        std::copy(record, record + 16, c.before.begin());
        std::copy(song.InstrumentCache[k], song.InstrumentCache[k] + 16, c.after.begin());
        s.slots.push_back(c);
    }
    ApplyChanges(last, s, false);
    return s;
}

// The page to show after a step: the current one when it holds a measure
// the step changed, or when the step changed none; else that of the first.
int PageOfStep(const Program& p, const UndoStep& s) {
    if (s.measures.empty()) return p.CurrentPage;
    for (const MeasureChange& c : s.measures)
        if (PageOfMeasure(c.measure) == p.CurrentPage) return p.CurrentPage;
    return PageOfMeasure(s.measures.front().measure);
}

// The song, and the copy of it, as before the step (back) or after it.
void ApplyStep(Program& p, const UndoStep& s, bool back) {
    ApplyChanges(p.song, s, back);
    ApplyChanges(p.Undo.last, s, back);
    SetSignature(p.song, p.song.SignatureIndex);

    ShowPage(p, PageOfStep(p, s));
    PrintAt(p, "    ", 24, 66, 31);
    PrintAt(p, p.song.SignatureText, 24, 66, 31);
    p.CursorRow = s.row;
    p.CursorColumn = s.column;
    if (SlotPosition at = ColumnSlot(p.CurrentPage, s.column); at.measure > 0)
        p.CurrentMeasure = at.measure;
    PlaceCursor(p, p.CursorRow, p.CursorColumn);
    SetSongSaved(p);
}

}  // namespace

void SetSongSaved(Program& p) {
    const UndoHistory& u = p.Undo;
    p.SongSaved = u.savedKnown && SameSong(u.saved, p.song);
}

bool SongChangedSinceStep(const Program& p) { return p.Undo.started && !SameSong(p.Undo.last, p.song); }

void StartHistory(Program& p) {
    // Empty measures at the end are no part of the song, as after every step.
    TrimEmptyEnd(p.song);
    UndoHistory& u = p.Undo;
    u.started = true;
    u.steps.clear();
    u.done = 0;
    u.last = p.song;
    u.savedKnown = p.SongSaved;
    if (u.savedKnown) u.saved = p.song;
}

void MarkSongSaved(Program& p) {
    p.Undo.saved = p.song;
    p.Undo.savedKnown = true;
    p.SongSaved = true;
}

void RecordStep(Program& p) {
    UndoHistory& u = p.Undo;
    if (!u.started) return StartHistory(p);
    const bool changed = !SameSong(u.last, p.song);
    UndoStep s = Differences(p.song, u.last);
    if (changed) {
        s.row = p.SavedRow;
        s.column = p.SavedColumn;
        u.steps.resize(u.done);
        u.steps.push_back(std::move(s));
        if (u.steps.size() > size_t(kUndoSteps)) u.steps.pop_front();
        u.done = u.steps.size();
    }
    SetSongSaved(p);
}

void Undo(Program& p) {
    UndoHistory& u = p.Undo;
    if (u.done == 0) return Beep(p);
    ApplyStep(p, u.steps[--u.done], true);
}

void Redo(Program& p) {
    UndoHistory& u = p.Undo;
    if (u.done == u.steps.size()) return Beep(p);
    ApplyStep(p, u.steps[u.done++], false);
}
