#include "cmf/cmf_file.h"

#include <algorithm>
#include <string>

#include "cmf/conversion.h"
#include "disk/dos_files.h"
#include "files/file_picker.h"
#include "files/own_files.h"
#include "files/settings.h"
#include "files/song_file.h"
#include "formats/cmf_file.h"
#include "program.h"
#include "score/staff_display.h"
#include "screen/keyboard_mouse.h"
#include "screen/message_boxes.h"
#include "screen/screen_primitives.h"

void SaveCmfFile(Program& p) {
    ScreenBuffer saved;
    SaveScreen(p, 1, 1, 25, 80, &saved[1]);
    std::string title = OfferedTitle(p.SongTitle);
    do {
        if (!AskFileName(p, title, "SAVE CMF FILE", ".CMF")) {
            RestoreScreen(p, 1, 1, 25, 80, &saved[1]);
            return;
        }
        // Nothing converted writes nothing, and so asks nothing.
    } while (p.CmfImage[0] == 'C' && !ConfirmOverwrite(p, LocatedFile(p, &Program::CmfPath, title)));
    bool written = false;
    if (p.CmfImage[0] == 'C') {
        const FileName file = LocatedFile(p, &Program::CmfPath, title);
        written = WriteCmfFile(p, file);
        if (written) KeepOwnFile(p, file);
        else DosErrorBox(p, DosErrorNumber(p));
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

CmfRead ReadCmfFile(Program& p, const FileName& name) {
    RecreateCmfImage(p);
    long size = FileSize(p, name);
    if (size == -1) return CmfRead::Missing;
    // The image holds 64 KB; a longer file is cut there.
    const int count = int(std::min<long>(size, kCmfImageSize));
    ReadFileBlock(p, name, p.CmfImage.data(), 1, count);
    if (DosErrorPending(p)) {
        // Never leave half a file behind to be played or saved.
        RecreateCmfImage(p);
        return CmfRead::Failed;
    }
    // A later save writes what the image now holds.
    p.CmfLength = count;
    const int16_t version = int16_t(ReadCmfHeader(p.CmfImage.data(), p.CmfImage.size()).version);
    if (version < 0x0101) return CmfRead::OldVersion;
    // Play plays this file until the song changes.
    p.CmfImageFrom = ImageFrom::CmfFile;
    p.ImageSong = SongConversion(p.song);
    return CmfRead::Ok;
}

bool WriteCmfFile(Program& p, const FileName& name) {
    // Whole words: an odd length takes the zero after the end of track too.
    const int32_t length = std::clamp<int32_t>(p.CmfLength, 0, kCmfImageSize);
    WriteFileBlock(p, name, p.CmfImage.data(), 2, (length + 1) / 2);
    return !DosErrorPending(p);
}

bool LoadNamedCmfFile(Program& p, const std::string& chosen) {
    const FileName file = LocatedFile(p, &Program::CmfPath, chosen);
    switch (ReadCmfFile(p, file)) {
        case CmfRead::Ok:
            // A file cut to the image is not what a save would write back:
            // writing over it asks first.
            if (FileSize(p, file) <= kCmfImageSize) KeepOwnFile(p, file);
            return true;
        case CmfRead::Missing: return false;
        case CmfRead::Failed: DosErrorBox(p, DosErrorNumber(p)); return false;
        case CmfRead::OldVersion:
            PrintAt(p, "Old version not supported.", 1, 1, 110);
            WaitKeyOrTimeout(p, 3);
            return false;
    }
    return false;
}

void LoadCmfFile(Program& p) {
    ScreenBuffer saved;
    SaveScreen(p, 1, 1, 25, 80, &saved[1]);
    std::string chosen;
    FilePicker(p, LocatedFiles(p, &Program::CmfPath), chosen);
    const bool loaded = !chosen.empty() && LoadNamedCmfFile(p, chosen);
    RestoreScreen(p, 1, 1, 25, 80, &saved[1]);
    if (loaded) p.SongTitle = chosen;
}
