#include "cmf/cmf_file.h"

#include <algorithm>
#include <string>

#include "files/file_picker.h"
#include "files/settings.h"
#include "files/song_file.h"
#include "program.h"
#include "score/staff_display.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "shell/errors.h"

void SaveCmfFile(Program& p) {
    ScreenBuffer saved;
    SaveScreen(p, 1, 1, 25, 80, &saved[1]);
    std::string title = OfferedTitle(p.SongTitle);
    if (!AskFileName(p, title, "SAVE CMF FILE", ".CMF")) {
        RestoreScreen(p, 1, 1, 25, 80, &saved[1]);
        return;
    }
    bool written = false;
    if (p.CmfImage[0] == 'C') {
        // Whole words: an odd length takes the zero after the end of track too.
        const int32_t length = std::clamp<int32_t>(p.CmfLength, 0, kCmfImageSize);
        WriteFileBlock(p, LocatedName(p.CmfPath, "*.CMF", title), p.CmfImage.data(), 2,
                       (length + 1) / 2);
        written = !DosErrorPending(p);
        if (!written) DosErrorBox(p, DosErrorNumber(p));
    } else {
        PrintAt(p, "Stavit File not Converted", 13, 28, 15);
        WaitKeyOrTimeout(p, 3);
    }
    RestoreScreen(p, 1, 1, 25, 80, &saved[1]);
    if (written) {
        // The restored information line still shows the old title.
        p.SongTitle = title;
        const int measure = p.CurrentMeasure;  // drawing the line moves it to the page's first
        ShowInfoLine(p);
        p.CurrentMeasure = measure;
    }
}

namespace {

// Reads the chosen CMF file into the image. Returns the file's name when the
// image now holds a file of version 1.1 or later, otherwise an empty name.
std::string ReadChosenCmf(Program& p) {
    std::string chosen;
    FilePicker(p, LocatedMask(p.CmfPath, "*.CMF"), chosen);
    if (chosen.empty()) return "";
    RecreateCmfImage(p);
    const std::string name = LocatedName(p.CmfPath, "*.CMF", chosen);
    long size = FileSize(p, name);
    if (size == -1) return "";
    // The image holds 64 KB; a longer file is cut there.
    const int count = int(std::min<long>(size, kCmfImageSize));
    ReadFileBlock(p, name, p.CmfImage.data(), 1, count);
    if (DosErrorPending(p)) {
        // Never leave half a file behind to be played or saved.
        RecreateCmfImage(p);
        DosErrorBox(p, DosErrorNumber(p));
        return "";
    }
    // A later save writes what the image now holds.
    p.CmfLength = count;
    const int16_t version = int16_t(p.CmfImage[4] | (p.CmfImage[5] << 8));
    if (version < 0x0101) {
        PrintAt(p, "Old version not supported.", 1, 1, 110);
        WaitKeyOrTimeout(p, 3);
        return "";
    }
    return chosen;
}

}  // namespace

void LoadCmfFile(Program& p) {
    ScreenBuffer saved;
    SaveScreen(p, 1, 1, 25, 80, &saved[1]);
    const std::string chosen = ReadChosenCmf(p);
    RestoreScreen(p, 1, 1, 25, 80, &saved[1]);
    if (!chosen.empty()) p.SongTitle = chosen;
}
