#include "export/score_export.h"

#include <algorithm>
#include <map>
#include <utility>

#include "cmf/title_text.h"
#include "formats/midi_file.h"
#include "formats/musicxml_file.h"
#include "host/files/posix_files.h"
#include "program.h"
#include "score/song_model.h"
#include "score/spelling.h"

namespace {

constexpr int kMiddleC = 60;
constexpr int kLengths[8] = {16, 12, 8, 6, 4, 3, 2, 1};
constexpr const char* kTypes[9] = {"", "whole", "half", "half", "quarter", "quarter", "eighth", "eighth", "16th"};

// A stored code, read: nothing for a blank slot or a code of no length.
struct Code {
    bool valid = false, rest = false, tied = false;
    char modifier = ' ';
    int octave = 0, semitone = 0, durationClass = 0, key = 0;
};

Code ReadCode(const std::string& code) {
    Code c;
    const int index = CodeIndex(code);
    if (code.size() != 4 || index < 1 || index > 96 || code[1] < '1' || code[1] > '7') return c;
    if (std::string(" #b%TZYXR").find(code[0]) == std::string::npos) return c;
    c.valid = true;
    c.modifier = code[0];
    c.rest = code[0] == 'R';
    c.tied = std::string("TZYX").find(code[0]) != std::string::npos;
    c.octave = code[1] - '0';
    c.semitone = (index - 1) % 12;
    c.durationClass = (index - 1) / 12 + 1;
    c.key = NoteMidiKey(c.octave, index);
    return c;
}

// A voice's codes, measure by measure.
std::vector<std::vector<Code>> VoiceCodes(const Program& p, int voice) {
    std::vector<std::vector<Code>> measures(size_t(p.song.MeasureCount) + 1);
    for (int m = 1; m <= p.song.MeasureCount; ++m) {
        const std::string& text = p.song.MeasureNotes[voice][m];
        for (int slot = 1; slot <= kSlots && 4 * slot <= int(text.size()); ++slot) {
            const Code c = ReadCode(SlotCode(text, slot));
            if (c.valid) measures[size_t(m)].push_back(c);
        }
    }
    return measures;
}

// Treble, or bass when most of the voice's notes lie below middle C.
void SetClef(ScorePart& part, const std::vector<std::vector<Code>>& codes) {
    int below = 0, notes = 0;
    for (const auto& measure : codes)
        for (const Code& c : measure)
            if (!c.rest) ++notes, below += c.key < kMiddleC;
    if (2 * below > notes) part.clefSign = 'F', part.clefLine = 4;
}

// The letter, alteration and octave a code is written with: the staff's
// letter; a black key the staff puts on no letter is written as a sharp.
WrittenPitch Written(const Program& p, const Code& c) {
    WrittenPitch w = WrittenPitchOf(c.octave, c.semitone, c.modifier, p.song.KeySharp, p.song.KeyFlat);
    if (w.letter < 0 && !c.rest) w = WrittenPitchOf(c.octave, c.semitone, '#', p.song.KeySharp, p.song.KeyFlat);
    return w;
}

const char* AccidentalOf(int alter) { return alter > 0 ? "sharp" : alter < 0 ? "flat" : "natural"; }

ScoreNote RestOf(int sixteenths, int voice) {
    ScoreNote n;
    n.rest = true;
    n.duration = sixteenths;
    n.voice = voice;
    const int cls = DurationClassOf(sixteenths);
    n.type = kTypes[cls];
    n.dots = IsDottedClass(cls) ? 1 : 0;
    return n;
}

// The part of a voice. Within a measure a written accidental holds for its
// letter and octave, as a reader reads it: every note whose pitch differs
// from what the key and the signs before it give shows its own, besides
// those the editor shows.
ScorePart VoicePart(const Program& p, int voice, const std::vector<int>& lengths, int fifths) {
    ScorePart part;
    const int slot = std::clamp(p.song.VoiceInstrument[voice], 1, 16);
    part.id = "P" + std::to_string(voice);
    part.name = host::SystemText(p.song.InstrumentNames[slot]);
    part.midiChannel = voice;
    part.midiProgram = SlotGeneralMidiProgram(p.song, slot);
    part.volume = std::clamp(p.song.VoiceVelocity[voice], 0, 127) * 100.0 / 127.0;
    const std::vector<std::vector<Code>> codes = VoiceCodes(p, voice);
    SetClef(part, codes);
    bool keySharp[7], keyFlat[7];
    KeyFlagsOfSharps(fifths, keySharp, keyFlat);
    bool tieOpen = false;  // the note before was tied into the next
    for (int m = 1; m <= p.song.MeasureCount; ++m) {
        ScoreMeasure measure;
        measure.number = std::to_string(m);
        measure.finalBar = m == p.song.MeasureCount;
        std::map<std::pair<int, int>, int> carried;  // (letter, octave) -> alteration
        const std::vector<Code>& here = codes[size_t(m)];
        int fill = 0;
        for (size_t i = 0; i < here.size(); ++i) {
            const Code& c = here[i];
            const int sixteenths = kLengths[c.durationClass - 1];
            fill += sixteenths;
            ScoreNote n = RestOf(sixteenths, 1);
            const WrittenPitch w = Written(p, c);
            if (w.letter >= 0) n.step = w.letter, n.octave = w.octave;
            if (c.rest) {
                tieOpen = false;
                measure.notes.push_back(n);
                continue;
            }
            n.rest = false;
            n.alter = w.alter;
            const auto at = std::make_pair(w.letter, w.octave);
            const auto was = carried.find(at);
            const int expected = was != carried.end() ? was->second : keySharp[w.letter] ? 1 : keyFlat[w.letter] ? -1 : 0;
            const bool shownHere = std::string("#bZY%X").find(c.modifier) != std::string::npos;
            if (shownHere || w.alter != expected) n.accidental = AccidentalOf(w.alter);
            carried[at] = w.alter;
            // A tie holds only into the same key, as the conversion joins it.
            const Code* following = i + 1 < here.size() ? &here[i + 1] : nullptr;
            for (int k = m + 1; !following && k <= p.song.MeasureCount; ++k)
                if (!codes[size_t(k)].empty()) following = &codes[size_t(k)][0];
            n.tieStop = tieOpen;
            n.tieStart = c.tied && following && !following->rest && following->key == c.key;
            tieOpen = n.tieStart;
            measure.notes.push_back(n);
        }
        const int length = lengths[size_t(m)];
        if (here.empty()) {
            ScoreNote whole = RestOf(length, 1);
            whole.measureRest = true;
            whole.type.clear();
            whole.dots = 0;
            measure.notes.push_back(whole);
            tieOpen = false;
        } else {
            for (int rest = length - fill; rest > 0;) {
                const int l = *std::find_if(std::begin(kLengths), std::end(kLengths), [&](int x) { return x <= rest; });
                measure.notes.push_back(RestOf(l, 1));
                rest -= l;
                tieOpen = false;
            }
        }
        part.measures.push_back(std::move(measure));
    }
    return part;
}

std::string TitleOf(const std::string& songTitle) {
    std::string title = songTitle;
    const std::string upper = UpperCase(title);
    if (EndsWith(upper, ".SVT") || EndsWith(upper, ".CMF")) title.resize(title.size() - 4);
    return host::SystemText(title);
}

}  // namespace

Score SongScore(const Program& p) {
    Score score;
    score.title = TitleOf(p.SongTitle);
    score.software = "STAVIT MUSIC UTILITY";
    score.divisions = 4;  // a sixteenth is one
    const int fifths = KeySignatureSharps(p.song);
    score.keys = {{0, fifths}};
    static constexpr int kBeats[5][2] = {{4, 4}, {4, 4}, {3, 4}, {6, 8}, {2, 4}};
    const int signature = std::clamp(p.song.SignatureIndex, 1, 4);
    score.times = {{0, kBeats[signature][0], kBeats[signature][1]}};
    // A sixteenth lasts DurationScale / 10 ticks of 1/96 s.
    score.tempos = {{0, 14400.0 / std::max(p.song.DurationScale, 1)}};
    const int voices = std::clamp(p.song.VoicesUsed, 1, kVoices);
    // Each measure as long as its time signature, or as its fullest voice
    // where one holds more: the parts stay together as the staff shows them.
    std::vector<int> lengths(size_t(p.song.MeasureCount) + 1, p.song.MeasureLength);
    for (int m = 1; m <= p.song.MeasureCount; ++m)
        for (int v = 1; v <= voices; ++v) lengths[size_t(m)] = std::max(lengths[size_t(m)], p.song.MeasureFill[v][m]);
    for (int v = 1; v <= voices; ++v) score.parts.push_back(VoicePart(p, v, lengths, fifths));
    return score;
}

std::string SongMusicXml(const Program& p) { return MusicXmlText(SongScore(p)); }
