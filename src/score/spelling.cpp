/*
 * Picks the modifier, octave and semitone that store a MIDI key under a key signature, and works
 * out the letter such a note is drawn on. SpellWritten checks one against the other: it spells the
 * key, then tries modifiers until WrittenPitchOf gives the wanted letter. SpelledCode packs a
 * spelled note into its four characters, folding the tie into the modifier.
 */
#include "score/spelling.h"

#include "score/song_model.h"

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
    // Adding 11 steps down without going negative: C flat is (0 + 11) % 12 = 11.
    if (keyFlat[letter]) return (natural + 11) % 12;
    if (keySharp[letter]) return (natural + 1) % 12;
    return natural;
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
    // Key -1 gives octaveFromC -1 and semitone -1 + 12 = 11.
    n.semitone = midiKey - 12 * octaveFromC;
    n.octave = octaveFromC - 1;
    for (int letter = 0; letter < 7; ++letter)
        if (KeySemitone(letter, keySharp, keyFlat) == n.semitone) return n;
    // Reached when no letter sounds this semitone under the signature: with only F sharp set, key
    // 65 (semitone 5) finds F's natural here.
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
    // The order matters when both rules fit: semitone 1 with '#' and D flat in the key is C raised
    // by default, but D lowered with flatFirst.
    if (flatFirst ? (flatRule() || sharpRule()) : (sharpRule() || flatRule())) return w;
    return {LetterOfSemitone(semitone), 0, octave};
}

bool SpellWritten(int midiKey, int letter, int alter, bool shown, const bool (&keySharp)[7],
                  const bool (&keyFlat)[7], SpelledNote& out) {
    if (letter < 0 || letter > 6 || alter < -1 || alter > 1) return false;
    // Its modifier is replaced below: key 66 wanted on G with alter -1, in a key without flags,
    // comes back with '#' but is stored with 'b'.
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
        // Expects an untied modifier: 'Z' passed in again would give 'T' and lose the sharp.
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
    // Class 5 and semitone 9 give index 12 x 4 + 9 + 1 = 58, so a plain untied note in octave 4 is
    // ' 458'.
    return std::string{tied ? TiedModifier(note.modifier) : note.modifier, char('0' + note.octave),
                       char('0' + index / 10), char('0' + index % 10)};
}
