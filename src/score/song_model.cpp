/*
 * Converts between the forms a note takes: its four-character code, its length in sixteenths, its
 * index of duration class and semitone, and its measure, slot and screen column. Most functions
 * are plain arithmetic on their arguments; a few read or tidy the song's measures. Voices,
 * measures, slots, pages and note indexes count from 1, and several results use 0 for "none",
 * which callers must test.
 */
#include "score/song_model.h"

#include <algorithm>

#include "program.h"

// Twelve indexes per class, 1 to 96 in all: class 5 with semitone 1 gives 50. Undone by (index -
// 1) / 12 + 1 and (index - 1) % 12.
int NoteIndexOf(int durationClass, int semitone) { return 12 * (durationClass - 1) + semitone + 1; }

int DurationClassOf(int noteLength) {
    switch (noteLength) {
        case 16: return 1;
        case 12: return 2;
        case 8: return 3;
        case 6: return 4;
        case 4: return 5;
        case 3: return 6;
        case 2: return 7;
        case 1: return 8;
        default: return 0;
    }
}

// The duration class drops out in the remainder: octave 4 with index 49 is key 60, middle C.
int NoteMidiKey(int octave, int index) { return 12 * (octave + 1) + (index - 1) % 12; }

bool IsDottedClass(int durationClass) {
    return durationClass == 2 || durationClass == 4 || durationClass == 6;
}

// Blank or malformed codes give 0, which no note has.
int CodeIndex(const std::string& code) {
    if (code.size() != 4 || code[2] < '0' || code[2] > '9' || code[3] < '0' || code[3] > '9') return 0;
    return (code[2] - '0') * 10 + (code[3] - '0');
}

// The text must reach the slot's start, or substr throws.
std::string SlotCode(const std::string& text, int slot) { return text.substr(4 * slot - 4, 4); }

int NaturalSemitone(int letter) {
    static const int kSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
    return kSemitones[letter];
}

// Takes the longest value that fits, again and again: 7 gives 6 and 1. Zero or less gives an empty
// list.
std::vector<int> NoteValues(int sixteenths) {
    static const int kValues[] = {16, 12, 8, 6, 4, 3, 2, 1};
    std::vector<int> out;
    for (int value : kValues)
        while (sixteenths >= value) {
            out.push_back(value);
            sixteenths -= value;
        }
    return out;
}

// Multiplies before dividing to keep the fraction: with 23 slots, 8 of 16 sixteenths gives 2 + 176
// / 16 = 13. A full measure gives 24, past the last slot, so callers must check.
int ProportionalSlot(int sixteenthsBefore, int measureLength) {
    return 2 + sixteenthsBefore * (kSlots - 1) / measureLength;
}

// Page 2, column 31 is measure 5, slot 1. Measure 0 means the column lies in no measure.
SlotPosition ColumnSlot(int page, int column) {
    if (column >= 7 && column <= 29) return {3 * page - 2, column - 6};
    if (column >= 31 && column <= 54) return {3 * page - 1, column - 30};
    if (column >= 56 && column <= 79) return {3 * page, column - 55};
    return {};
}

// Both tests are needed, since a code may count no time.
bool EmptyMeasure(const Song& s, int voice, int measure) {
    return s.MeasureFill[voice][measure] == 0 &&
           s.MeasureNotes[voice][measure].find_first_not_of(' ') == std::string::npos;
}

// Only the end is cut; an empty measure with music after it stays.
void TrimEmptyEnd(Song& s) {
    const int voices = std::clamp(s.VoicesUsed, 1, kVoices);
    auto empty = [&](int m) {
        for (int v = 1; v <= voices; ++v)
            if (!EmptyMeasure(s, v, m)) return false;
        return true;
    };
    // Clamped first, because the count is used as an array index below.
    s.MeasureCount = std::clamp(s.MeasureCount, 0, kMeasures);
    while (s.MeasureCount > 0 && empty(s.MeasureCount)) --s.MeasureCount;
}

int LastMusicPage(const Song& s) { return std::max(1, (s.MeasureCount + 2) / 3); }

// The reverse of ColumnSlot within a page: measure 5, slot 1 is column 31.
int SlotColumn(int measure, int slot) {
    static const int kFirstColumns[] = {7, 31, 56};
    return kFirstColumns[(measure - 1) % 3] + slot - 1;
}

int PageOfMeasure(int measure) { return (measure + 2) / 3; }

// Goes by the fill alone, so a measure that already holds time keeps its text.
void StartMeasure(Program& p, int voice, int measure) {
    if (p.song.MeasureFill[voice][measure] == 0)
        p.song.MeasureNotes[voice][measure] = std::string(kMeasureTextLength, ' ');
}

std::string MeasureText(const Program& p, int voice, int measure) {
    const std::string& text = p.song.MeasureNotes[voice][measure];
    return text.empty() ? std::string(kMeasureTextLength, ' ') : text;
}

// An index outside 1 to 4 goes to the nearer end. 3/4 and 6/8 share the length 12, so the length
// does not tell them apart.
void SetSignature(Song& song, int index) {
    static const char* kTexts[] = {"4/4", "3/4", "6/8", "2/4"};
    static const int kLengths[] = {16, 12, 12, 8};
    if (index < 1) index = 1;
    if (index > 4) index = 4;
    song.SignatureIndex = index;
    song.SignatureText = kTexts[index - 1];
    song.MeasureLength = kLengths[index - 1];
}

std::string NoteLengthTextOf(int noteLength) {
    switch (noteLength) {
        case 1: return "1/16";
        case 2: return "1/8";
        case 3: return "1/8.";
        case 4: return "1/4";
        case 6: return "1/4.";
        case 8: return "1/2";
        case 12: return "1/2.";
        case 16: return "1";
        default: return "";
    }
}

// The range test comes first to keep the array index valid; a voice outside it counts as heard.
bool VoiceHeard(const Program& p, int voice) { return voice < 1 || voice > kVoices || !p.VoiceMuted[voice]; }

// 0 means either that no voice is heard or that more than one is.
int SoloVoice(const Program& p) {
    int heard = 0;
    for (int v = 1; v <= kVoices; ++v) {
        if (!VoiceHeard(p, v)) continue;
        if (heard) return 0;
        heard = v;
    }
    return heard;
}

int VoiceColourOf(int voice) {
    static const int kColours[] = {112, 116, 113, 114, 117, 118, 126, 120, 124};
    if (voice < 1 || voice > 9) return 112;
    return kColours[voice - 1];
}
