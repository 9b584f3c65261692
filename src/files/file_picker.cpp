#include "files/file_picker.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "program.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/message_boxes.h"
#include "screen/screen_primitives.h"

void SortNames(std::vector<std::string>& list, int count, int direction,
               std::vector<std::string>* companion) {
    auto below = [direction](const std::string& a, const std::string& b) {
        return direction == 0 ? a.compare(b) < 0 : a.compare(b) > 0;
    };
    count = std::min(count, int(list.size()) - 1);
    std::vector<std::pair<int, int>> pending;
    int lo = 1, hi = count;
    for (;;) {
        if (lo < hi) {
            const std::string pivot = list[(lo + hi) / 2];
            int i = lo, j = hi;
            while (i <= j) {
                while (below(list[i], pivot)) ++i;
                while (below(pivot, list[j])) --j;
                if (i < j) {
                    std::swap(list[i], list[j]);
                    if (companion) std::swap((*companion)[i], (*companion)[j]);
                }
                if (i <= j) {
                    ++i;
                    --j;
                }
            }
            if (i < hi) pending.push_back({i, hi});
            if (lo < j) {
                hi = j;
                continue;
            }
        }
        if (pending.empty()) return;
        std::tie(lo, hi) = pending.back();
        pending.pop_back();
    }
}

// --- The picker ---------------------------------------------------------------

namespace {

constexpr int kMaxFiles = 500, kPerPage = 100, kPerColumn = 20, kEntryWidth = 15;

struct Picker {
    std::vector<std::string> list;  // entries 1..n, as shown
    std::vector<std::string> systemNames;  // each entry's name on the system
    int n = 1;
    int current = 1;
    int page = 1;
};

int FirstOfPage(int page) { return kPerPage * (page - 1) + 1; }
int LastOfPage(const Picker& k) { return std::min(kPerPage * k.page, k.n); }
int PageOf(int entry) { return (entry - 1) / kPerPage + 1; }
int ColumnIndex(const Picker& k) { return (k.current - FirstOfPage(k.page)) / kPerColumn; }
int EntryRow(const Picker& k, int i) { return 3 + (i - FirstOfPage(k.page)) % kPerColumn; }
int EntryColumn(const Picker& k, int i) { return 5 + kEntryWidth * ((i - FirstOfPage(k.page)) / kPerColumn); }

void PrintEntry(Program& p, const Picker& k, int i) {
    PrintAt(p, ShownName(k.list[i], kEntryWidth), EntryRow(k, i), EntryColumn(k, i), 111);
}

void GoToPage(Program& p, Picker& k, int page, int entry) {
    k.page = page;
    k.current = entry;
    FillRegion(p, 3, 5, 24, 79, -1);
    for (int i = FirstOfPage(page); i <= LastOfPage(k); ++i) PrintEntry(p, k, i);
}

void DrawPickerWindow(Program& p, const std::string& mask, int n) {
    FillRegion(p, 1, 1, 25, 80, 110);
    DrawBox(p, 1, 1, 25, 80, 2, 110);
    // The heading stays on row 1 inside the frame (columns 25-79).
    const std::string count = "  " + NumberText(n) + " Files";
    const size_t room = 55 - std::string("Directory of ").size() - count.size();
    PrintAt(p, "Directory of " + ShownLocation(mask, room) + count, 1, 25, 111);
    PrintAt(p,
            "[CRSR \x18\x19\x1a\x1b] [PAGE \x18\x19] [HOME/END] [CTRL HOME/END] [ENTER/Select] "
            "[<S>ort] [ESC]",
            25, 2, 111);
}

// Moves that stay on the page; returns the new current entry.
int MovedEntry(const Picker& k, const std::string& key) {
    const int first = FirstOfPage(k.page), last = LastOfPage(k), column = ColumnIndex(k);
    if (key == keys::Down && k.current != last) return k.current + 1;
    if (key == keys::Up && k.current != first) return k.current - 1;
    if (key == keys::Right && k.current + kPerColumn <= k.n && column != 4) return k.current + kPerColumn;
    if (key == keys::Left && column != 0) return k.current - kPerColumn;
    if (key == keys::Home) return first;
    if (key == keys::End) return last;
    return k.current;
}

}  // namespace

void FilePicker(Program& p, const FileName& mask, std::string& result) {
    Picker k;
    k.n = FileCount(p, mask);
    if (DosErrorPending(p)) return DosErrorBox(p, DosErrorNumber(p));
    k.n = std::clamp(k.n, 1, kMaxFiles);
    k.list.assign(k.n + 1, std::string(kEntryWidth, ' '));
    k.list[0] = mask.text;
    ReadDirectory(p, mask, k.list, &k.systemNames);
    k.systemNames.resize(k.list.size());

    DrawPickerWindow(p, mask.text, k.n);
    GoToPage(p, k, 1, 1);
    const int lastPage = PageOf(k.n);
    for (;;) {
        const int row = EntryRow(k, k.current), column = EntryColumn(k, k.current);
        RecolourRegion(p, row, column, row, column + 12, 112);
        const std::string key = PollKey(p);
        if (key.empty()) continue;
        if (key == keys::Enter) {
            result = Trim(k.list[k.current]);
            // The entry opens under its own name, not one rebuilt from what is shown.
            if (!result.empty() && size_t(k.current) < k.systemNames.size())
                RememberListedName(p, mask, result, k.systemNames[k.current]);
            return;
        }
        if (key == keys::Esc) return;
        PrintEntry(p, k, k.current);
        if (key == keys::PgDn && k.page != lastPage) {
            GoToPage(p, k, k.page + 1, FirstOfPage(k.page + 1));
        } else if (key == keys::PgUp && k.page != 1) {
            GoToPage(p, k, k.page - 1, FirstOfPage(k.page - 1));
        } else if (key == keys::CtrlHome) {
            GoToPage(p, k, 1, 1);
        } else if (key == keys::CtrlEnd) {
            GoToPage(p, k, lastPage, k.n);
        } else if (key == "S" || key == "s") {
            SortNames(k.list, k.n, 0, &k.systemNames);
            GoToPage(p, k, 1, 1);
        } else {
            k.current = MovedEntry(k, key);
        }
    }
}
