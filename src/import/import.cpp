/*
 * Brings a music file in as the song in memory and shows the user what became of it. The name's
 * extension picks a reader, which turns the file's bytes into one form, MusicRead, and the song is
 * built from that. Each check that can refuse a file comes before the old song is emptied, so that
 * order must stay. In the editor the same import is followed by the title, the drawn song, a new
 * undo history and the report box.
 */
#include "import/import.h"

#include <algorithm>

#include "cmf/title_text.h"
#include "import/music_events.h"
#include "files/song_file.h"
#include "import/score_import.h"
#include "import/song_import.h"
#include "program.h"
#include "score/staff_display.h"
#include "score/undo.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/message_boxes.h"
#include "screen/screen_primitives.h"

namespace {

// Far more than any song takes: 8 MB of MIDI is over two million notes; a
// score says the same in many more bytes.
constexpr long kMostBytes = 8L << 20;
constexpr long kMostScoreBytes = 64L << 20;
constexpr size_t kLongestBaseName = 16;

}  // namespace

ImportKind ImportKindOfName(const std::string& name) {
    const std::string upper = UpperCase(name);
    if (EndsWith(upper, ".MID") || EndsWith(upper, ".MIDI")) return ImportKind::Midi;
    if (EndsWith(upper, ".CMF")) return ImportKind::Cmf;
    // ".MUSICXML" needs its own test: it does not end in ".XML", as a C and not a full stop stands
    // before the X.
    if (EndsWith(upper, ".MUSICXML") || EndsWith(upper, ".XML")) return ImportKind::MusicXml;
    if (EndsWith(upper, ".MXL")) return ImportKind::Mxl;
    return ImportKind::None;
}

bool ImportedAlways(ImportKind kind) {
    return kind == ImportKind::Midi || kind == ImportKind::MusicXml || kind == ImportKind::Mxl;
}

ImportResult ImportFile(Program& p, const FileName& name, ImportKind kind) {
    ImportResult result;
    const long size = FileSize(p, name);
    if (DosErrorPending(p)) {
        result.dosError = DosErrorNumber(p);
        return result;
    }
    const bool score = kind == ImportKind::MusicXml || kind == ImportKind::Mxl;
    const long most = score ? kMostScoreBytes : kMostBytes;
    // Tested before reading, so an oversized file is never loaded; one of exactly the limit
    // passes.
    if (size > most) {
        result.refusal = "the file is too large to import";
        return result;
    }
    const std::string bytes = ReadFileText(p, name, most);
    if (DosErrorPending(p)) {
        result.dosError = DosErrorNumber(p);
        return result;
    }
    // Kept apart because MakeSong's report is assigned later; these lines are then added after it.
    std::vector<std::string> scoreReport;  // what reading a score left out
    // Any other kind, None included, is read as MIDI.
    const MusicRead read = kind == ImportKind::Cmf ? ReadCmfImageMusic(bytes)
                           : score ? ReadScoreMusic(bytes, kind == ImportKind::Mxl, scoreReport)
                               : ReadMidiMusic(bytes);
    if (!read.ok) {
        result.refusal = read.reason;
        return result;
    }
    // One note outside percussion is enough. An empty list gives false too, so the refusal below
    // tells the two cases apart.
    const bool tuned = std::any_of(read.music.notes.begin(), read.music.notes.end(),
                                   [&](const ImportedNote& n) { return !read.music.parts[size_t(n.part)].percussion; });
    if (!tuned) {
        result.refusal = read.music.notes.empty() ? "the file holds no notes" : "the file holds only percussion";
        return result;
    }
    EmptySong(p);
    result.report = MakeSong(p.song, read.music);
    // Three measures to a page, rounded up: 6 measures give 2 pages, 7 give 3.
    p.LastPage = (p.song.MeasureCount + 2) / 3;
    SettleSong(p);
    result.report.insert(result.report.end(), scoreReport.begin(), scoreReport.end());
    return result;
}

// "songs/my.tune.mid" becomes "MY_TUNE.SVT". Without a slash, npos + 1 wraps to 0 and the whole
// name is taken.
std::string ImportedTitle(const std::string& fileName) {
    std::string base = fileName.substr(fileName.find_last_of('/') + 1);
    base = UpperCase(base.substr(0, base.find_last_of('.')));
    // A full stop inside would read as the name's extension.
    std::replace(base.begin(), base.end(), '.', '_');
    // A name such as ".mid" has nothing before its extension.
    if (base.empty()) base = "UNTITLED";
    return base.substr(0, kLongestBaseName) + ".SVT";
}

bool ImportInEditor(Program& p, const FileName& name, ImportKind kind) {
    const ImportResult result = ImportFile(p, name, kind);
    if (result.dosError) {
        DosErrorBox(p, result.dosError);
        return false;
    }
    if (!result.refusal.empty()) {
        LoadErrorBox(p, result.refusal);
        return false;
    }
    p.SongTitle = ImportedTitle(name.text);
    p.SongSaved = false;  // made here, in no song file yet
    // Comes before the report box, which saves the screen as it finds it and puts that back on
    // closing.
    ShowSong(p);
    StartHistory(p);
    ShowImportReport(p, result.report);
    return true;
}

namespace {

// A line longer than the box goes on below, broken between words and
// indented.
std::vector<std::string> Wrapped(const std::vector<std::string>& report, size_t width) {
    constexpr size_t kIndent = 2;
    std::vector<std::string> lines;
    for (std::string line : report) {
        while (line.size() > width) {
            // The search includes the position just past the width, so words that fill the line
            // exactly stay whole. At width 10, "one two three four" gives "one two", "  three", "
            // four".
            size_t cut = line.rfind(' ', width);
            // A cut inside the indent would rebuild the same line for ever; cutting at the width
            // always shortens it, since the width is at least 30.
            if (cut == std::string::npos || cut <= kIndent) cut = width;  // one word fills the line
            lines.push_back(line.substr(0, cut));
            const size_t rest = line.find_first_not_of(' ', cut);
            line = rest == std::string::npos ? "" : std::string(kIndent, ' ') + line.substr(rest);
        }
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace

void ShowImportReport(Program& p, const std::vector<std::string>& report) {
    constexpr size_t kWidest = 74;  // the text inside the frame and its margins
    constexpr int kMostLines = 20;  // rows 2-25: a MIDI file can need 19
    size_t longest = 30;
    for (const std::string& line : report) longest = std::max(longest, line.size());
    const int width = int(std::min(longest, kWidest));
    const std::vector<std::string> text = Wrapped(report, size_t(width));
    const int lines = std::min(int(text.size()), kMostLines);
    const int left = (80 - width - 4) / 2, right = left + width + 3;
    // Centred on row 12, but no higher than row 2: 5 lines give rows 8 to 16, 20 lines give 2 to
    // 25.
    const int top = std::max(2, 12 - (lines + 3) / 2);
    int bottom = top + lines + 3;
    ScreenBuffer own{};
    SaveScreen(p, 1, 1, 25, 80, own.data() + 1);
    DialogFrame(p, top, left, bottom, right, 31, 31, "Import Report", "Press Any Key");
    for (int i = 0; i < lines; ++i) PrintAt(p, text[size_t(i)], top + 2 + i, left + 2, 31);
    while (PollKey(p).empty()) {
    }
    RestoreScreen(p, 1, 1, 25, 80, own.data() + 1);
}
