#include "sound/sound_files.h"

#include <algorithm>

#include "cmf/title_text.h"
#include "disk/dos_files.h"
#include "files/file_picker.h"
#include "files/own_files.h"
#include "files/settings.h"
#include "files/song_file.h"
#include "formats/instrument_banks.h"
#include "formats/instrument_record.h"
#include "formats/sbi_file.h"
#include "program.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/message_boxes.h"
#include "screen/screen_primitives.h"
#include "sound/editor_slot.h"

namespace {

constexpr long kMostBytes = 1 << 20;  // no instrument file comes near this
constexpr int kPerColumn = 20, kColumns = 4, kPerPage = kPerColumn * kColumns, kEntryWidth = 18;

// A file name without its location and extension, for a name the file does not give.
std::string BaseName(const std::string& chosen) {
    std::string base = BlankControlBytes(chosen.substr(0, chosen.find_last_of('.')));
    return Trim(Trim(base).substr(0, kInstrumentNameLength));
}

struct Screen {
    Program& p;
    ScreenBuffer saved;
    explicit Screen(Program& p) : p(p) { SaveScreen(p, 1, 1, 25, 80, &saved[1]); }
    ~Screen() { RestoreScreen(p, 1, 1, 25, 80, &saved[1]); }
};

std::string EntryText(const std::vector<BankInstrument>& bank, int i) {
    std::string text = NumberText(i + 1);
    text.insert(0, 4 - std::min<size_t>(4, text.size()), ' ');
    text += " " + bank[size_t(i)].name;
    if (PercussionVoice(bank[size_t(i)].record)) text += " \x0e";  // a drum
    text.resize(kEntryWidth, ' ');
    return text;
}

void DrawPage(Program& p, const std::vector<BankInstrument>& bank, int page, int current) {
    FillRegion(p, 3, 3, 22, 78, 31);
    for (int i = page * kPerPage; i < std::min<int>(int(bank.size()), (page + 1) * kPerPage); ++i) {
        const int row = 3 + (i % kPerPage) % kPerColumn, column = 4 + kEntryWidth * ((i % kPerPage) / kPerColumn);
        PrintAt(p, EntryText(bank, i), row, column, i == current ? 112 : 31);
    }
}

}  // namespace

void SaveSbiFile(Program& p, InstrumentEditorState& e) {
    Screen screen(p);
    std::string name = UpperCase(p.song.InstrumentNames[e.slot]);
    for (;;) {
        if (!AskFileName(p, name, "SAVE SBI FILE", ".SBI")) return;
        const FileName file = LocatedFile(p, &Program::SbiPath, name);
        if (!ConfirmOverwrite(p, file)) continue;
        const std::vector<uint8_t> bytes = SbiFileBytes(p.song.InstrumentCache[e.slot], p.song.InstrumentNames[e.slot]);
        WriteFileBlock(p, file, bytes.data(), 1, int(bytes.size()));
        if (DosErrorPending(p)) {
            DosErrorBox(p, DosErrorNumber(p));
            continue;
        }
        e.message = "Saved " + name;
        return;
    }
}

void LoadSoundFile(Program& p, InstrumentEditorState& e) {
    std::vector<uint8_t> bytes;
    std::string chosen;
    {
        Screen screen(p);
        FilePicker(p, LocatedFile(p, &Program::SbiPath, "*.*"), chosen);
        if (chosen.empty()) return;
        const std::string text = ReadFileText(p, LocatedFile(p, &Program::SbiPath, chosen), kMostBytes);
        if (DosErrorPending(p)) return DosErrorBox(p, DosErrorNumber(p));
        bytes.assign(text.begin(), text.end());
        BankInstrument one;
        if (ReadSbiFile(bytes, one) == InstrumentFileError::None) {
            SetPercussionHalves(one.record);
            EditorSetSlot(p, e, one.record, one.name.empty() ? BaseName(chosen) : one.name);
            e.message = "Loaded " + chosen;
            return;
        }
    }
    std::vector<BankInstrument> bank;
    if (ReadInstrumentBank(bytes, bank) != InstrumentFileError::None) {
        Screen screen(p);
        return ShowLoadError(p);
    }
    BankList(p, e, bank, chosen);
}

void BankList(Program& p, InstrumentEditorState& e, const std::vector<BankInstrument>& bank,
              const std::string& title) {
    Screen screen(p);
    int bottom = 24;
    DialogFrame(p, 2, 2, bottom, 79, 31, 31, " " + ShownName(title, 40) + " ",
                " <ENTER> Play  <INS> Take  <ESC> ");
    const int count = int(bank.size()), pages = (count + kPerPage - 1) / kPerPage;
    int current = 0;
    for (;;) {
        DrawPage(p, bank, current / kPerPage, current);
        PrintAt(p, std::string(74, ' '), 23, 4, 31);
        PrintAt(p, e.message.substr(0, 74), 23, 4, 30);
        const std::string key = PollKey(p);
        if (key.empty()) continue;
        e.message.clear();
        int to = current;
        if (key == keys::Esc) return;
        if (key == keys::Ins) {
            const BankInstrument& b = bank[size_t(current)];
            EditorSetSlot(p, e, b.record, b.name.empty() ? "#" + std::to_string(current + 1) : b.name);
            e.message = "Took " + std::to_string(current + 1) + " " + b.name;
            return;
        }
        if (key == keys::Enter) EditorPlayRecord(p, e, bank[size_t(current)].record);
        else if (key == keys::Down) to = current + 1;
        else if (key == keys::Up) to = current - 1;
        else if (key == keys::Right) to = current + kPerColumn;
        else if (key == keys::Left) to = current - kPerColumn;
        else if (key == keys::PgDn) to = std::min(current / kPerPage + 1, pages - 1) * kPerPage;
        else if (key == keys::PgUp) to = std::max(current / kPerPage - 1, 0) * kPerPage;
        else if (key == keys::Home) to = 0;
        else if (key == keys::End) to = count - 1;
        if (to >= 0 && to < count) current = to;
    }
}
