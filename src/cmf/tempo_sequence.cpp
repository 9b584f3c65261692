/*
 * Two keyboard dialogs edit the song's tempo and its list of From-To measure ranges, and two
 * functions renumber that list after measures are inserted or deleted. Both dialogs save the whole
 * screen first and put it back on each way out. The tempo stays in a local until Enter, while a
 * sequence entry goes into the song as soon as it is accepted. Rows count from 1 to at most 12,
 * and SequenceCount says how many are in use.
 */
#include "cmf/tempo_sequence.h"

#include <algorithm>
#include <string>

#include "program.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"

namespace {

void SaveOwnScreen(Program& p, ScreenBuffer& saved) { SaveScreen(p, 1, 1, 25, 80, &saved[1]); }
void RestoreOwnScreen(Program& p, const ScreenBuffer& saved) {
    RestoreScreen(p, 1, 1, 25, 80, &saved[1]);
}

// One entry column of the sequence dialog. Returns false on Esc; otherwise
// value holds the typed number (empty entries are asked again silently).
bool AskMeasureNumber(Program& p, int row, int column, double& value) {
    for (;;) {
        PlaceCursor(p, row, column);
        std::string text = "   ";
        int result = kFieldAccepted;
        InputField(p, text, result, 31);
        if (result == kFieldCancelled) return false;
        if (Trim(text).empty()) continue;
        value = NumberValue(text);
        return true;
    }
}

// Asks until a valid number comes: refused ones beep. Returns false on Esc.
bool AskFrom(Program& p, int q, int& from) {
    double v = 0;
    for (;;) {
        if (!AskMeasureNumber(p, q + 7, 41, v)) return false;
        // The upper limit is tested before rounding: with 8 measures 8.4 is refused, though it
        // would round to 8. A fraction such as 0.4 passes the first two tests and is caught by the
        // third.
        if (v == 0 || v > p.song.MeasureCount || RoundHalfEven(v) < 1) {
            Beep(p);
            continue;
        }
        from = RoundHalfEven(v);
        return true;
    }
}

bool AskTo(Program& p, int q, int from, int& to) {
    double v = 0;
    for (;;) {
        if (!AskMeasureNumber(p, q + 7, 54, v)) return false;
        // The typed number must lie between two whole limits, so rounding it cannot carry it below
        // From or past the last measure.
        if (v == 0 || v > p.song.MeasureCount || v < from) {
            Beep(p);
            continue;
        }
        to = RoundHalfEven(v);
        return true;
    }
}

// Keeps the stored sequence (false) or clears it for a new entry (true).
bool AskChangeSequence(Program& p) {
    for (int s = 1; s <= p.song.SequenceCount && s <= 12; ++s) {
        PrintAt(p, NumberText(p.song.SequenceFrom[s]), s + 7, 41, 31);
        PrintAt(p, NumberText(p.song.SequenceTo[s]), s + 7, 54, 31);
    }
    PrintAt(p, " Change Sequence ? (Y/N) ", 13, 28, 15);
    for (;;) {
        std::string key = PollKey(p);
        if (key == "n" || key == "N") return false;
        if (key == "y" || key == "Y") break;
    }
    for (int s = 1; s <= 12; ++s) p.song.SequenceFrom[s] = p.song.SequenceTo[s] = 0;
    // Takes the question away with the old numbers; it starts at column 25 so that the row numbers
    // at column 22 stay. SequenceCount is reset by EnterSequence.
    FillRegion(p, 8, 25, 20, 59, 31);
    return true;
}

void EnterSequence(Program& p) {
    p.song.SequenceCount = 0;
    int complete = 0;
    for (int q = 1;;) {
        // A row entered again (the twelfth) keeps its old entry when left by Esc.
        const int oldFrom = p.song.SequenceFrom[q];
        int from = 0, to = 0;
        bool ok = AskFrom(p, q, from);
        if (ok) {
            p.song.SequenceFrom[q] = from;
            ok = AskTo(p, q, from, to);
        }
        if (!ok) {
            // From was stored before To was asked, so Esc at To must undo it: left in row 4 with
            // three rows complete, From goes back to 0 and the count is 3.
            p.song.SequenceFrom[q] = q <= complete ? oldFrom : 0;
            p.song.SequenceCount = complete;
            return;
        }
        p.song.SequenceTo[q] = to;
        if (q > complete) complete = q;
        if (++q > 12) {
            q = 12;
            Beep(p);
        }
    }
}

}  // namespace

void SetTempo(Program& p) {
    int tempo = p.song.Tempo;
    ScreenBuffer saved;
    SaveOwnScreen(p, saved);
    FillRegion(p, 12, 20, 16, 60, 31);
    DrawBox(p, 12, 20, 16, 60, 2, 31);
    PrintAt(p, "<CRSR UP> <CRSR DWN>", 12, 31, 31);
    PrintAt(p, "<ENTER>  <ESC>", 16, 33, 31);
    PrintAt(p, std::string(1, char(24)) + " Tempo = ", 14, 33, 31);
    std::string shown = std::to_string(tempo);
    shown.resize(std::max<size_t>(shown.size(), 3), ' ');
    PrintAt(p, shown + " " + char(25), 14, 43, 31);
    for (;;) {
        std::string key = PollKey(p);
        if (key == keys::Up || key == keys::Down) {
            tempo = key == keys::Up ? std::min(tempo + 10, 230) : std::max(tempo - 10, 10);
            // Blanks first, because 90 printed over 100 would read 900. Four of them end just
            // before the arrow at column 47.
            PrintAt(p, "    ", 14, 43, 31);
            PrintAt(p, std::to_string(tempo), 14, 43, 31);
        } else if (key == keys::Esc) {
            RestoreOwnScreen(p, saved);
            return;
        } else if (key == keys::Enter) {
            break;
        }
    }
    p.song.Tempo = tempo;
    // Goes with Tempo and must be set with it: a faster tempo gives a smaller scale, and the top
    // of 230 still leaves 10.
    p.song.DurationScale = 240 - tempo;
    RestoreOwnScreen(p, saved);
}

void SetSequence(Program& p) {
    ScreenBuffer saved;
    SaveOwnScreen(p, saved);
    int bottom = 21;
    DialogFrame(p, 5, 20, bottom, 60, 31, 31, "Set Sequence", "<ESC> to Exit <ENTER> to Accept");
    PrintAt(p, "Sequence        Measure#     Measure#", 6, 22, 31);
    PrintAt(p, "  #               From          To   ", 7, 22, 31);
    for (int q = 1; q <= 12; ++q) PrintAt(p, NumberText(q), q + 7, 22, 31);
    if (p.song.SequenceCount > 0 && !AskChangeSequence(p)) {
        RestoreOwnScreen(p, saved);
        return;
    }
    EnterSequence(p);
    RestoreOwnScreen(p, saved);
}

void SequenceAfterInsert(Song& s, int first, int count) {
    // Inserting 2 measures at 5 turns 3-6 into 3-8 and 5-6 into 7-8, and leaves 1-4 alone.
    auto moved = [&](int m) { return m >= first ? m + count : m; };
    for (int q = 1; q <= std::min(s.SequenceCount, 12); ++q) {
        s.SequenceFrom[q] = moved(s.SequenceFrom[q]);
        s.SequenceTo[q] = moved(s.SequenceTo[q]);
    }
}

void SequenceAfterDelete(Song& s, int first, int last) {
    // Deleting 4-6 takes 3 away: 2-8 becomes 2-5 and 5-8 becomes 4-5, while 5-6 becomes 4-3, which
    // is empty and is dropped below.
    const int count = last - first + 1;
    // A deleted measure as a From is the one after the deletion, as a To the
    // one before it.
    auto from = [&](int m) { return m < first ? m : m > last ? m - count : first; };
    auto to = [&](int m) { return m < first ? m : m > last ? m - count : first - 1; };
    const int rows = std::min(s.SequenceCount, 12);
    int kept = 0;
    for (int q = 1; q <= rows; ++q) {
        const int f = s.SequenceFrom[q], t = s.SequenceTo[q];
        // A range that played something and plays nothing now was deleted.
        if (f <= t && from(f) > to(t)) continue;
        // kept never runs ahead of q, so closing up writes only over rows already read.
        ++kept;
        s.SequenceFrom[kept] = from(f);
        s.SequenceTo[kept] = to(t);
    }
    for (int q = kept + 1; q <= rows; ++q) s.SequenceFrom[q] = s.SequenceTo[q] = 0;
    s.SequenceCount = kept;
}
