#include "formats/svt_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// Sixteenths of the longest measure (4/4). Note entry never fills a measure
// beyond its signature's length, so no song holds a fuller one.
constexpr int kLongestMeasure = 16;

// Key-signature flags in the file's order: C#, Db, D#, Eb, E#, Fb, F#, Gb,
// G#, Ab, A#, Bb, B#, Cb.
struct KeyFlag {
    bool sharp;
    Letter letter;
};
const KeyFlag kKeyFlagOrder[14] = {
    {true, LetterC},  {false, LetterD}, {true, LetterD},  {false, LetterE}, {true, LetterE},
    {false, LetterF}, {true, LetterF},  {false, LetterG}, {true, LetterG},  {false, LetterA},
    {true, LetterA},  {false, LetterB}, {true, LetterB},  {false, LetterC},
};

// --- Writing ---------------------------------------------------------------

void Plain(std::string& out, int value) { out += std::to_string(value) + "\r\n"; }

void Padded(std::string& out, int value) {
    out += (value < 0 ? "" : " ") + std::to_string(value) + " \r\n";
}

// --- Reading -----------------------------------------------------------------

// The text and where reading stands; the first failure to read stays, and
// every value after it reads as an empty line.
struct SongReader {
    const std::string& text;
    size_t end;
    size_t pos = 0;
    SvtError error = SvtError::None;
};

// The next line without its CR LF (or LF).
std::string NextLine(SongReader& r) {
    if (r.error != SvtError::None) return "";
    if (r.pos >= r.end) {
        r.error = SvtError::EndsEarly;
        return "";
    }
    size_t end = std::min(r.text.find('\n', r.pos), r.end);
    std::string line = r.text.substr(r.pos, end - r.pos);
    r.pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

struct Value {
    int number = 0;
    bool empty = true;
};

// A numeric line: leading blanks skipped, the value ends at a comma, the
// decimal number at its start (0 when there is none) rounded to an integer,
// which must fit in 16 bits.
Value NumericValue(SongReader& r) {
    const std::string line = NextLine(r);
    std::string field = line.substr(0, line.find(','));
    size_t start = field.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    field.erase(0, start);
    size_t i = (field[0] == '+' || field[0] == '-') ? 1 : 0;
    const size_t digitsFrom = i;
    bool point = false;
    while (i < field.size() && (std::isdigit((unsigned char)field[i]) || (field[i] == '.' && !point))) {
        point = point || field[i] == '.';
        ++i;
    }
    const bool hasDigits = i > digitsFrom && !(i == digitsFrom + 1 && field[digitsFrom] == '.');
    double v = hasDigits ? std::strtod(field.substr(0, i).c_str(), nullptr) : 0;
    double rounded = std::nearbyint(v);  // halves to even
    if (!std::isfinite(rounded) || rounded < -32768 || rounded > 32767) {
        r.error = SvtError::NumberTooLarge;
        return {};
    }
    return {int(rounded), false};
}

int Number(SongReader& r) { return NumericValue(r).number; }

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// Sixteenths of a measure text, or -1 when a slot holds no valid note code.
int MeasureSixteenths(const std::string& text) {
    int sum = 0;
    for (size_t at = 0; at < text.size(); at += 4) {
        const std::string code = text.substr(at, 4);
        if (code == "    ") continue;
        const char modifier = code[0], octave = code[1];
        if (std::string(" #b%TZYXR").find(modifier) == std::string::npos) return -1;
        if (octave < '1' || octave > '7') return -1;
        if (!std::isdigit((unsigned char)code[2]) || !std::isdigit((unsigned char)code[3])) return -1;
        const int duration = NoteDuration((code[2] - '0') * 10 + (code[3] - '0'));
        if (duration == 0) return -1;
        sum += duration;
    }
    return sum;
}

// Reads the file in the layout's order. False when the file holds a song the
// model cannot: an empty first or second value, or any value outside the
// model's ranges.
bool ReadSong(SongReader& r, SvtFile& f) {
    Song& s = f.song;
    const Value voices = NumericValue(r);
    if (voices.empty) return false;
    const Value measures = NumericValue(r);
    if (measures.empty) return false;
    s.VoicesUsed = voices.number;
    s.MeasureCount = measures.number;
    if (!InRange(s.VoicesUsed, 1, kVoices) || !InRange(s.MeasureCount, 0, kMeasures)) return false;
    f.LastPage = std::clamp(Number(r), 1, 20);
    f.CurrentOctave = Number(r);
    s.SignatureIndex = std::min(Number(r), 4);
    s.Tempo = Number(r);
    s.DurationScale = Number(r);
    s.SequenceCount = Number(r);
    if (!InRange(f.CurrentOctave, 1, 7) || s.SignatureIndex < 1 || !InRange(s.Tempo, 10, 230) ||
        !InRange(s.DurationScale, 10, 230) || !InRange(s.SequenceCount, 0, 12))
        return false;
    for (int q = 1; q <= 12; ++q) s.SequenceFrom[q] = s.SequenceTo[q] = 0;
    for (int q = 1; q <= s.SequenceCount; ++q) {
        s.SequenceFrom[q] = Number(r);
        s.SequenceTo[q] = Number(r);
        if (!InRange(s.SequenceFrom[q], 0, kMeasures) || !InRange(s.SequenceTo[q], 0, kMeasures)) return false;
    }
    for (int v = 1; v <= s.VoicesUsed; ++v)
        if (!InRange(s.VoiceVelocity[v] = Number(r), 0, 127)) return false;
    for (int v = 1; v <= kVoices; ++v)
        if (!InRange(s.VoiceInstrument[v] = Number(r), 1, 16)) return false;
    for (const KeyFlag& k : kKeyFlagOrder) {
        const int flag = Number(r);
        if (!InRange(flag, 0, 1)) return false;
        (k.sharp ? s.KeySharp : s.KeyFlat)[k.letter] = flag == 1;
    }
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= kMeasures; ++m) {
            s.MeasureNotes[v][m].clear();
            s.MeasureFill[v][m] = 0;
        }
    for (int v = 1; v <= s.VoicesUsed; ++v)
        for (int m = 1; m <= s.MeasureCount; ++m) s.MeasureFill[v][m] = Number(r);
    for (int v = 1; v <= s.VoicesUsed; ++v)
        for (int m = 1; m <= s.MeasureCount; ++m) {
            std::string text = NextLine(r);
            if (text.size() > size_t(kMeasureTextLength)) return false;
            text.resize(kMeasureTextLength, ' ');  // an editor may have cut trailing blanks
            // (-1, a text with a slot that holds no note code, is no fill either)
            const int fill = s.MeasureFill[v][m];
            if (MeasureSixteenths(text) != fill || fill < 0 || fill > kLongestMeasure) return false;
            s.MeasureNotes[v][m] = std::move(text);
        }
    return true;
}

}  // namespace

SvtError ReadSvt(const std::string& text, SvtFile& file) {
    // A DOS end-of-file mark ends the text.
    SongReader reader{text, std::min(text.size(), text.find('\x1a'))};
    const bool read = ReadSong(reader, file);
    // A failure to read comes before any value read after it.
    if (reader.error != SvtError::None) return reader.error;
    return read ? SvtError::None : SvtError::NotASong;
}

std::string SvtBytes(const Song& song, int lastPage, int currentOctave) {
    std::string out;
    for (int value : {song.VoicesUsed, song.MeasureCount, std::min(lastPage, 20), currentOctave,
                      song.SignatureIndex, song.Tempo, song.DurationScale, song.SequenceCount})
        Plain(out, value);
    for (int s = 1; s <= song.SequenceCount; ++s) {
        Plain(out, song.SequenceFrom[s]);
        Plain(out, song.SequenceTo[s]);
    }
    for (int v = 1; v <= song.VoicesUsed; ++v) Plain(out, song.VoiceVelocity[v]);
    for (int v = 1; v <= kVoices; ++v) Padded(out, song.VoiceInstrument[v]);
    for (const KeyFlag& k : kKeyFlagOrder) Plain(out, (k.sharp ? song.KeySharp : song.KeyFlat)[k.letter] ? 1 : 0);
    for (int v = 1; v <= song.VoicesUsed; ++v)
        for (int m = 1; m <= song.MeasureCount; ++m) Padded(out, song.MeasureFill[v][m]);
    for (int v = 1; v <= song.VoicesUsed; ++v)
        for (int m = 1; m <= song.MeasureCount; ++m) {
            const std::string& text = song.MeasureNotes[v][m];
            out += (text.empty() ? std::string(kMeasureTextLength, ' ') : text) + "\r\n";
        }
    return out;
}
