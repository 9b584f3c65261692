/*
 * Moves a block's notes in two passes: each measure text is transposed as a copy, and the song is
 * written only after every copy has succeeded, so a refused move leaves its notes untouched. Each
 * note is turned into a MIDI key, shifted and spelled afresh for the key signature.
 */
#include "score/transpose.h"

#include <string>
#include <string_view>
#include <vector>

#include "program.h"
#include "score/measure_block.h"
#include "score/song_model.h"
#include "screen/keyboard_mouse.h"

namespace {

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
        // Index 58 gives back class 57 / 12 + 1 = 5; the new code has four characters too, so
        // later slots stay in place.
        text.replace(at, 4, SpelledCode(n, (index - 1) / 12 + 1, IsTiedModifier(code[0])));
    }
    return true;
}

}  // namespace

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
    // k follows the order in which the copies were pushed, so both loop pairs must match.
    size_t k = 0;
    for (int v = b.firstVoice; v <= b.lastVoice; ++v)
        for (int m = b.firstMeasure; m <= b.lastMeasure; ++m, ++k) {
            // A text left equal, such as one of rests only, does not mark the song unsaved.
            if (texts[k] == p.song.MeasureNotes[v][m]) continue;
            p.song.MeasureNotes[v][m] = std::move(texts[k]);
            p.SongSaved = false;
        }
    RedrawKeepingCursor(p);
}
