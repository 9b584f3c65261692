#include "shell/play_position.h"

#include "program.h"
#include "score/measure_block.h"
#include "score/note_entry.h"
#include "score/note_input.h"
#include "score/song_model.h"
#include "score/staff_display.h"
#include "screen/screen_primitives.h"
#include "shell/startup.h"
#include "sound/listening.h"
#include "sound/sound_driver.h"

namespace {

constexpr int kTitleColumn = 27;
constexpr int kTitleWidth = 28;
// Staff lines of the measure being heard: a foreground no staff cell has
// (light blue), on cells that hold no note; the background stays, so a
// selection's shows through.
constexpr int kHeardLines = 9;
constexpr int kLineRows[] = {3, 5, 7, 9, 11, 15, 17, 19, 21, 23};

struct ColumnRange {
    int first, last;
};
constexpr ColumnRange kMeasureColumns[] = {{7, 29}, {31, 54}, {56, 79}};


// Line cells of the page turn to the mark's foreground in the heard measure
// and back to black elsewhere, whatever their background.
void MarkHeardMeasure(Program& p, int measure) {
    if (measure == 0 && p.MarkedMeasure == 0) return;
    const bool shown = measure > 0 && PageOfMeasure(measure) == p.CurrentPage;
    const ColumnRange* heard = shown ? &kMeasureColumns[(measure - 1) % 3] : nullptr;
    for (int row : kLineRows)
        for (const ColumnRange& range : kMeasureColumns)
            for (int column = range.first; column <= range.last; ++column) {
                if (ReadCell(p, row, column, 0) != 196) continue;
                int colour = ReadCell(p, row, column, 1);
                int foreground = colour & 0x0F;
                if (foreground != 0 && foreground != kHeardLines) continue;
                int want = &range == heard ? kHeardLines : 0;
                if (foreground != want) RecolourRegion(p, row, column, row, column, (colour & 0xF0) | want);
            }
    p.MarkedMeasure = shown ? measure : 0;
}

}  // namespace

int MeasureOfColumn(const Program& p) {
    for (int i = 0; i < 3; ++i)
        if (p.CursorColumn >= kMeasureColumns[i].first && p.CursorColumn <= kMeasureColumns[i].last)
            return 3 * p.CurrentPage - 2 + i;
    return 0;
}

std::string TitleAreaText(const Program& p) {
    const MusicPlaying& m = p.Music;
    if (!m.on) {
        for (const std::string& text : {SelectionText(p), NoteInputText(p), ListeningText(p)})
            if (!text.empty()) return text;
        return kProgramTitle;
    }
    if (!m.fromSong || m.heard == 0) return m.paused ? "Paused" : "Playing";
    if (m.paused) return "Paused at measure " + std::to_string(m.heard);
    if (m.loopFirst > 0) return "Looping measures " + std::to_string(m.loopFirst) + "-" + std::to_string(m.loopLast);
    return "Playing measure " + std::to_string(m.heard) + " of " + std::to_string(m.measureCount);
}

void ShowTitleArea(Program& p) {
    std::string text = TitleAreaText(p).substr(0, size_t(kTitleWidth));
    size_t left = (kTitleWidth - text.size()) / 2;
    text = std::string(left, ' ') + text + std::string(kTitleWidth - left - text.size(), ' ');
    for (int i = 0; i < kTitleWidth; ++i)
        if (ReadCell(p, 1, kTitleColumn + i, 0) != (unsigned char)text[i]) {
            // Characters only: the area keeps its colours (yellow, or light
            // grey once the menu bar was left with Esc).
            PrintAt(p, text, 1, kTitleColumn, -1);
            return;
        }
}

void ShowPlayPosition(Program& p) {
    MusicPlaying& m = p.Music;
    m.heard = m.on && m.fromSong ? MeasureHeard(m, MusicTick(p)) : 0;
    if (m.follow && m.heard > 0 && PageOfMeasure(m.heard) != p.CurrentPage)
        TurnPage(p, PageOfMeasure(m.heard));
    MarkHeardMeasure(p, m.heard);
    ShowTitleArea(p);
}
