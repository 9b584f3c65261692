#include "score/transpose.h"

#include <string>
#include <string_view>
#include <vector>

#include "program.h"
#include "score/measure_block.h"
#include "score/song_model.h"
#include "screen/keyboard_mouse.h"

namespace {

int LetterOfSemitone(int semitone) {
    for (int l = 0; l < 7; ++l)
        if (NaturalSemitone(l) == semitone) return l;
    return -1;
}

// The semitone a letter sounds at under the key signature. A letter with
// both flags sounds flat, as note entry gives it on the staff.
int KeySemitone(int letter, const bool (&keySharp)[7], const bool (&keyFlat)[7]) {
    int natural = NaturalSemitone(letter);
    if (keyFlat[letter]) return (natural + 11) % 12;
    if (keySharp[letter]) return (natural + 1) % 12;
    return natural;
}

// The tied and untied modifiers of notes; a rest, a blank slot or anything
// else is left as it is.
bool IsNoteModifier(char c) {
    return std::string_view(" #b%TZYX").find(c) != std::string_view::npos;
}

// A measure text with its notes moved; false when a note leaves octaves 1-7.
bool TransposedText(std::string& text, int semitones, const bool (&keySharp)[7], const bool (&keyFlat)[7]) {
    for (size_t at = 0; at + 4 <= text.size(); at += 4) {
        const std::string code = text.substr(at, 4);
        const int index = CodeIndex(code);
        if (!IsNoteModifier(code[0]) || code[1] < '1' || code[1] > '7' || index < 1 || index > 96) continue;
        SpelledNote n = SpellMidiKey(NoteMidiKey(code[1] - '0', index) + semitones, keySharp, keyFlat);
        if (n.octave < 1 || n.octave > 7) return false;
        text.replace(at, 4, SpelledCode(n, (index - 1) / 12 + 1, IsTiedModifier(code[0])));
    }
    return true;
}

bool FlatSide(const bool (&keySharp)[7], const bool (&keyFlat)[7]) {
    int sharps = 0, flats = 0;
    for (int letter = 0; letter < 7; ++letter) {
        sharps += keySharp[letter];
        flats += keyFlat[letter];
    }
    return flats > sharps;
}

}  // namespace

SpelledNote SpellMidiKey(int midiKey, const bool (&keySharp)[7], const bool (&keyFlat)[7]) {
    SpelledNote n;
    // Floor division, so that keys below 0 still give a semitone 0-11.
    int octaveFromC = midiKey >= 0 ? midiKey / 12 : -((11 - midiKey) / 12);
    n.semitone = midiKey - 12 * octaveFromC;
    n.octave = octaveFromC - 1;
    for (int letter = 0; letter < 7; ++letter)
        if (KeySemitone(letter, keySharp, keyFlat) == n.semitone) return n;
    for (int letter = 0; letter < 7; ++letter)
        if (NaturalSemitone(letter) == n.semitone && (keySharp[letter] || keyFlat[letter])) {
            n.modifier = '%';
            return n;
        }
    n.modifier = FlatSide(keySharp, keyFlat) ? 'b' : '#';
    return n;
}

WrittenPitch WrittenPitchOf(int octave, int semitone, char modifier, const bool (&keySharp)[7],
                            const bool (&keyFlat)[7], bool flatFirst) {
    const bool sharp = modifier == '#' || modifier == 'Z';
    const bool flat = modifier == 'b' || modifier == 'Y';
    const int below = LetterOfSemitone((semitone + 11) % 12);
    const int above = LetterOfSemitone((semitone + 1) % 12);
    WrittenPitch w;
    auto sharpRule = [&] {
        if (below < 0 || !(sharp || keySharp[below])) return false;
        w = {below, 1, semitone == 0 ? octave - 1 : octave};  // B sharp: the octave below's B
        return true;
    };
    auto flatRule = [&] {
        if (above < 0 || !(flat || keyFlat[above])) return false;
        w = {above, -1, semitone == 11 ? octave + 1 : octave};  // C flat: the octave above's C
        return true;
    };
    if (flatFirst ? (flatRule() || sharpRule()) : (sharpRule() || flatRule())) return w;
    return {LetterOfSemitone(semitone), 0, octave};
}

bool SpellWritten(int midiKey, int letter, int alter, bool shown, const bool (&keySharp)[7],
                  const bool (&keyFlat)[7], SpelledNote& out) {
    if (letter < 0 || letter > 6 || alter < -1 || alter > 1) return false;
    SpelledNote n = SpellMidiKey(midiKey, keySharp, keyFlat);
    const bool keyGives = alter == 1    ? keySharp[letter]
                          : alter == -1 ? keyFlat[letter] && !keySharp[letter]
                                        : !keySharp[letter] && !keyFlat[letter];
    const char sign = alter == 1 ? '#' : alter == -1 ? 'b' : '%';
    // Plain first where the key gives it; the sign whenever plain does not
    // put it on its letter.
    for (char modifier : {keyGives && !shown ? ' ' : sign, sign}) {
        const WrittenPitch w = WrittenPitchOf(n.octave, n.semitone, modifier, keySharp, keyFlat);
        if (w.letter == letter && w.alter == alter) {
            n.modifier = modifier;
            out = n;
            return true;
        }
    }
    return false;
}

char TiedModifier(char modifier) {
    switch (modifier) {
        case '#': return 'Z';
        case 'b': return 'Y';
        case '%': return 'X';
        default: return 'T';
    }
}

char UntiedModifier(char modifier) {
    switch (modifier) {
        case 'T': return ' ';
        case 'Z': return '#';
        case 'Y': return 'b';
        case 'X': return '%';
        default: return modifier;
    }
}

bool IsTiedModifier(char c) { return c == 'T' || c == 'Z' || c == 'Y' || c == 'X'; }

std::string SpelledCode(const SpelledNote& note, int durationClass, bool tied) {
    int index = NoteIndexOf(durationClass, note.semitone);
    return std::string{tied ? TiedModifier(note.modifier) : note.modifier, char('0' + note.octave),
                       char('0' + index / 10), char('0' + index % 10)};
}

void TransposeBlock(Program& p, int semitones) {
    const MeasureBlock b = EditedBlock(p);
    if (b.firstMeasure == 0) return Beep(p);
    std::vector<std::string> texts;
    for (int v = b.firstVoice; v <= b.lastVoice; ++v)
        for (int m = b.firstMeasure; m <= b.lastMeasure; ++m) {
            texts.push_back(p.song.MeasureNotes[v][m]);
            if (!TransposedText(texts.back(), semitones, p.song.KeySharp, p.song.KeyFlat))
                return RefuseWithNotice(p, "A note would leave octaves 1-7");
        }
    size_t k = 0;
    for (int v = b.firstVoice; v <= b.lastVoice; ++v)
        for (int m = b.firstMeasure; m <= b.lastMeasure; ++m, ++k) {
            if (texts[k] == p.song.MeasureNotes[v][m]) continue;
            p.song.MeasureNotes[v][m] = std::move(texts[k]);
            p.SongSaved = false;
        }
    RedrawKeepingCursor(p);
}
