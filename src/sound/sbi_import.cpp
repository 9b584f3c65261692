#include <cstring>
#include <string>
#include <vector>

#include "disk/dos_files.h"
#include "files/file_picker.h"
#include "files/settings.h"
#include "formats/instrument_record.h"
#include "formats/sbi_file.h"
#include "program.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/message_boxes.h"
#include "screen/screen_primitives.h"
#include "sound/instrument_bank.h"

namespace {

// The slot's name from the chosen file: without its extension, trimmed.
std::string SlotName(const std::string& chosen) {
    std::string base = BlankControlBytes(chosen.size() >= 4 ? chosen.substr(0, chosen.size() - 4) : chosen);
    return Trim(Trim(base).substr(0, kInstrumentNameLength));
}

}  // namespace

void ImportSbi(Program& p, int slot) {
    if (slot < 1 || slot > 16) return;
    // Its own buffer: the instrument dialog under it keeps the shared one.
    ScreenBuffer saved;
    SaveScreen(p, 1, 1, 25, 80, &saved[1]);
    for (;;) {
        std::string chosen;
        FilePicker(p, LocatedFiles(p, &Program::SbiPath), chosen);
        if (chosen.empty()) break;
        // The whole file or the error box: a file shorter than this fails to read.
        std::vector<uint8_t> file(kSbiFileSize);
        ReadFileBlock(p, LocatedFile(p, &Program::SbiPath, chosen), file.data(), 2, kSbiFileSize / 2);
        if (DosErrorPending(p)) {
            DosErrorBox(p, DosErrorNumber(p));
            break;
        }
        BankInstrument sbi;
        if (ReadSbiFile(file, sbi) == InstrumentFileError::NoMark) {
            // Shown where the picker left the text output, long enough to be
            // read before the picker opens again.
            PrintAt(p, "Not SBI Instrument File.", 1, 1, 110);
            WaitKeyOrTimeout(p, 3);
            continue;
        }
        // Any fourth byte is taken here, as this dialog always has; the
        // record is the file's as stored (not the editor's drum halves).
        std::memcpy(p.song.InstrumentCache[slot], sbi.record, 16);
        p.song.InstrumentNames[slot] = SlotName(chosen);
        break;
    }
    RestoreScreen(p, 1, 1, 25, 80, &saved[1]);
}

void InstrumentCacheDialog(Program& p) {
    SaveWholeScreen(p);
    int bottom = 24;
    DialogFrame(p, 4, 20, bottom, 60, 31, 31, "Load Instruments", "<ESC> to Exit");
    PrintAt(p, "Instrument #             Name", 5, 22, 31);
    for (int k = 1; k <= 16; ++k) {
        PrintAt(p, NumberText(k), k + 5, 22, 31);
        PrintAt(p, p.song.InstrumentNames[k], k + 5, 47, 31);
    }
    PrintAt(p, "Enter Inst # to Load    ", 23, 27, 15);
    for (;;) {
        PlaceCursor(p, 23, 49);
        std::string text = "  ";
        int result = kFieldAccepted;
        InputField(p, text, result, 15);
        if (result == kFieldCancelled || Trim(text).empty()) break;
        double v = NumberValue(text);
        if (v < 1 || v > 16) {
            Beep(p);
            continue;
        }
        int slot = RoundHalfEven(v);
        ImportSbi(p, slot);
        PrintAt(p, std::string(8, ' '), slot + 5, 47, 31);
        PrintAt(p, p.song.InstrumentNames[slot], slot + 5, 47, 31);
    }
    RestoreWholeScreen(p);
}
