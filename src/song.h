// The song as one value: everything a song is, apart from where the editor
// stands in it. Plain data with no program object, so undo copies it in one
// assignment and the file formats, the conversion and the import take it on
// its own. Indexes for voices, measures and instrument slots are 1-based;
// element 0 is unused.
#pragma once

#include <cstdint>
#include <string>

constexpr int kVoices = 9;
constexpr int kMeasures = 60;
constexpr int kSlots = 23;
constexpr int kMeasureTextLength = 92;

// Key-signature letters, index into KeySharp / KeyFlat.
enum Letter { LetterC = 0, LetterD, LetterE, LetterF, LetterG, LetterA, LetterB };

// A note code's last two digits are its index, 12 x (class - 1) + semitone
// + 1: the sixteenths of its duration class, 0 for indexes outside 1-96.
inline int NoteDuration(int index) {
    constexpr int kSixteenths[] = {16, 12, 8, 6, 4, 3, 2, 1};
    return index < 1 || index > 96 ? 0 : kSixteenths[(index - 1) / 12];
}

struct Song {
    Song() {
        for (int v = 1; v <= kVoices; ++v) VoiceVelocity[v] = 100;
    }

    // Notes: one text of 23 four-character slots per voice and measure,
    // empty while nothing was written there; its sixteenths written.
    std::string MeasureNotes[kVoices + 1][kMeasures + 1];
    int MeasureFill[kVoices + 1][kMeasures + 1] = {};
    int VoicesUsed = 1;
    int MeasureCount = 0;
    bool KeySharp[7] = {};
    bool KeyFlat[7] = {};
    int SignatureIndex = 1;
    std::string SignatureText = "4/4";
    int MeasureLength = 16;
    int Tempo = 120;
    int DurationScale = 120;
    int SequenceCount = 0;
    int SequenceFrom[13] = {};
    int SequenceTo[13] = {};
    // The sounds the song is played with: the instrument cache (slots 1-16)
    // and its names, each voice's slot, the slot's name and the velocity.
    uint8_t InstrumentCache[17][16] = {};
    std::string InstrumentNames[17];
    // The built-in instrument a slot's sound was edited from under a name of
    // its own, whose General MIDI program it keeps in MIDI and MusicXML
    // files; empty: its own name's.
    std::string InstrumentOrigins[17];
    int VoiceInstrument[kVoices + 1] = {};
    std::string VoiceInstrumentName[kVoices + 1];
    int VoiceVelocity[kVoices + 1] = {};
};
