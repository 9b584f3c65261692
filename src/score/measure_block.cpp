#include "score/measure_block.h"

#include <algorithm>
#include <string>

#include "program.h"
#include "score/note_entry.h"
#include "score/song_model.h"
#include "score/staff_display.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"

namespace {

constexpr int kStaffBackground = 7;      // light grey
constexpr int kSelectionBackground = 3;  // cyan: nothing on the staff uses it

// First and last column of each measure of a page.
constexpr int kMeasureFirstColumn[3] = {7, 31, 56};
constexpr int kMeasureLastColumn[3] = {29, 54, 79};

int MeasureUnderCursor(const Program& p) {
    if (p.CursorRow < 3 || p.CursorRow > 23) return 0;
    return ColumnSlot(p.CurrentPage, p.CursorColumn).measure;
}

MeasureBlock Selected(const Program& p) {
    return {std::min(p.SelectionAnchorMeasure, p.SelectionHeadMeasure),
            std::max(p.SelectionAnchorMeasure, p.SelectionHeadMeasure),
            std::min(p.SelectionAnchorVoice, p.SelectionHeadVoice),
            std::max(p.SelectionAnchorVoice, p.SelectionHeadVoice)};
}

// The block's measures of the page on a background.
void ColourBlock(Program& p, const MeasureBlock& b, int background) {
    const int first = 3 * p.CurrentPage - 2;
    for (int k = 0; k < 3; ++k)
        if (first + k >= b.firstMeasure && first + k <= b.lastMeasure)
            SetBackground(p, 3, kMeasureFirstColumn[k], 23, kMeasureLastColumn[k], background);
}

void ClearBlock(Program& p, const MeasureBlock& b) {
    for (int v = b.firstVoice; v <= b.lastVoice; ++v)
        for (int m = b.firstMeasure; m <= b.lastMeasure; ++m) {
            if (EmptyMeasure(p.song, v, m)) continue;
            p.song.MeasureNotes[v][m] = std::string(kMeasureTextLength, ' ');
            p.song.MeasureFill[v][m] = 0;
            p.SongSaved = false;
        }
}

void Keep(Program& p, const MeasureBlock& b) {
    p.MeasureCopied = true;
    p.CopiedVoices = b.lastVoice - b.firstVoice + 1;
    p.CopiedMeasures = b.lastMeasure - b.firstMeasure + 1;
    p.CopiedNotes.clear();
    p.CopiedFill.clear();
    for (int v = b.firstVoice; v <= b.lastVoice; ++v)
        for (int m = b.firstMeasure; m <= b.lastMeasure; ++m) {
            p.CopiedNotes.push_back(MeasureText(p, v, m));
            p.CopiedFill.push_back(p.song.MeasureFill[v][m]);
        }
}

// The cursor into the selection's head measure, on its slot of the measure
// it left and its row, turning the page when that measure is on another.
void CursorToHead(Program& p) {
    const int measure = p.SelectionHeadMeasure;
    const int row = p.CursorRow;
    const SlotPosition at = ColumnSlot(p.CurrentPage, p.CursorColumn);
    const int slot = at.measure ? std::min(at.slot, kSlots) : 1;
    if (PageOfMeasure(measure) != p.CurrentPage) TurnPage(p, PageOfMeasure(measure));
    p.CursorRow = row;
    p.CursorColumn = kMeasureFirstColumn[(measure - 1) % 3] + slot - 1;
    p.CurrentMeasure = measure;
    PlaceCursor(p, p.CursorRow, p.CursorColumn);
}

// The selection's far corner to a measure and voice, the cursor and the page
// following it; outside the song's grid a beep and nothing moves.
void MoveHead(Program& p, int measure, int voice) {
    if (measure < 1 || measure > kMeasures || voice < 1 || voice > kVoices) {
        MarkSelection(p);
        return Beep(p);
    }
    ColourBlock(p, Selected(p), kStaffBackground);
    p.SelectionHeadMeasure = measure;
    p.SelectionHeadVoice = voice;
    CursorToHead(p);
    MarkSelection(p);
}

// A selection begun, if there is none, at the cursor's measure of the
// current voice; false when the cursor stands off the staff.
bool BeginSelection(Program& p) {
    if (p.CursorRow < 3 || p.CursorRow > 23) return false;
    if (p.SelectionOn) return true;
    const int measure = MeasureUnderCursor(p);
    p.SelectionAnchorMeasure = p.SelectionHeadMeasure = measure ? measure : p.CurrentMeasure;
    p.SelectionAnchorVoice = p.SelectionHeadVoice = p.CurrentVoice;
    p.SelectionOn = true;
    return true;
}

}  // namespace

MeasureBlock EditedBlock(const Program& p) {
    if (p.SelectionOn) return Selected(p);
    const int measure = MeasureUnderCursor(p);
    if (measure == 0) return {};
    return {measure, measure, p.CurrentVoice, p.CurrentVoice};
}

void ExtendSelection(Program& p, int measures, int voices) {
    const bool begun = !p.SelectionOn;
    if (!BeginSelection(p)) return Beep(p);
    // The cursor's measure is the first one selected.
    if (begun) measures = 0;
    MoveHead(p, p.SelectionHeadMeasure + measures, p.SelectionHeadVoice + voices);
}

void SelectToMeasure(Program& p, int measure) {
    if (!BeginSelection(p)) return Beep(p);
    MoveHead(p, measure, p.SelectionHeadVoice);
}

void MarkSelection(Program& p) {
    if (p.SelectionOn) ColourBlock(p, Selected(p), kSelectionBackground);
}

void EndSelection(Program& p) {
    if (!p.SelectionOn) return;
    ColourBlock(p, Selected(p), kStaffBackground);
    p.SelectionOn = false;
}

std::string SelectionText(const Program& p) {
    if (!p.SelectionOn) return "";
    const MeasureBlock b = Selected(p);
    return "Measures " + std::to_string(b.firstMeasure) + "-" + std::to_string(b.lastMeasure) + ", voices " +
           std::to_string(b.firstVoice) + "-" + std::to_string(b.lastVoice);
}

void CopyMeasure(Program& p) {
    const MeasureBlock b = EditedBlock(p);
    if (b.firstMeasure == 0) return Beep(p);
    Keep(p, b);
}

void CutMeasures(Program& p) {
    const MeasureBlock b = EditedBlock(p);
    if (b.firstMeasure == 0) return Beep(p);
    Keep(p, b);
    EndSelection(p);
    ClearBlock(p, b);
    RedrawKeepingCursor(p);
}

void PasteMeasure(Program& p) {
    const int measure = MeasureUnderCursor(p);
    if (!p.MeasureCopied || measure == 0) return Beep(p);
    const int lastMeasure = measure + p.CopiedMeasures - 1;
    const int lastVoice = p.CurrentVoice + p.CopiedVoices - 1;
    if (lastMeasure > kMeasures) return RefuseWithNotice(p, "The copy would run past measure 60");
    if (lastVoice > kVoices) return RefuseWithNotice(p, "The copy would run past voice 9");
    EndSelection(p);
    p.song.MeasureCount = std::max(p.song.MeasureCount, lastMeasure);
    p.song.VoicesUsed = std::max(p.song.VoicesUsed, lastVoice);
    size_t k = 0;
    for (int v = p.CurrentVoice; v <= lastVoice; ++v)
        for (int m = measure; m <= lastMeasure; ++m, ++k) {
            // An empty text and 92 blanks are the same measure: no change to keep.
            if (MeasureText(p, v, m) == p.CopiedNotes[k] && p.song.MeasureFill[v][m] == p.CopiedFill[k]) continue;
            p.song.MeasureNotes[v][m] = p.CopiedNotes[k];
            p.song.MeasureFill[v][m] = p.CopiedFill[k];
            p.SongSaved = false;
        }
    RedrawKeepingCursor(p);
}

void ClearSelection(Program& p) {
    if (!p.SelectionOn) return;
    const MeasureBlock b = Selected(p);
    EndSelection(p);
    ClearBlock(p, b);
    RedrawKeepingCursor(p);
}

void RedrawKeepingCursor(Program& p) {
    // The redraw puts the cursor on the page's first note column, and the
    // information line makes the page's first measure the current one.
    const int row = p.CursorRow, column = p.CursorColumn;
    RedrawPage(p);
    ShowInfoLine(p);
    p.CursorRow = row;
    p.CursorColumn = column;
    if (SlotPosition at = ColumnSlot(p.CurrentPage, column); at.measure > 0) p.CurrentMeasure = at.measure;
    MarkSelection(p);
    PlaceCursor(p, row, column);
}

void RefuseWithNotice(Program& p, const std::string& text) {
    Beep(p);
    SaveWholeScreen(p);
    PrintAt(p, " " + text + " ", 13, 40 - int(text.size() + 2) / 2, 15);
    WaitKeyOrTimeout(p, 3);
    RestoreWholeScreen(p);
}
