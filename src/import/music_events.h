// Music from outside the program, a Standard MIDI File or a CMF file, read
// as one list of notes in parts, with the first tempo, time signature and
// key signature and a count of what came after them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ImportedNote {
    uint64_t start = 0, end = 0;  // ticks
    int part = 0;                 // index into MusicEvents::parts
    int key = 0;                  // 0-127
    int velocity = 0;             // 1-127
    // A written note (a score's): its letter 0-6 (C-B) and the semitones
    // that raise it, -1 for a note that is only heard; an accidental
    // shown; tied to the part's next note of its key.
    int letter = -1, alter = 0;
    bool accidentalShown = false;
    bool tiedToNext = false;
};

// A rest a score writes, and the staff place it stands on (letter -1: none).
struct ImportedRest {
    uint64_t start = 0, end = 0;  // ticks
    int letter = -1, octave = 4;
};

// The notes of one track on one channel.
struct ImportedPart {
    int track = 1;      // 1-based, in file order
    int channel = 0;    // 0-15
    int program = -1;   // the first program change (0-127), -1 for none
    int laterPrograms = 0;
    bool percussion = false;  // MIDI channel 10, or rhythm mode's channels of a CMF file
    std::string name;         // a score's part name: a cache slot of that name plays it
    std::vector<ImportedRest> rests;  // a score's: kept as written where they fit
};

struct MusicEvents {
    int ticksPerQuarter = 48;
    std::vector<ImportedPart> parts;
    std::vector<ImportedNote> notes;  // of every part, percussion included
    int emptyNotes = 0;               // note-ons ended where they began, not kept

    bool hasTempo = false;
    uint32_t microsPerQuarter = 500000;
    int laterTempos = 0;  // tempo events that change the first

    bool hasTimeSignature = false;
    int numerator = 4, denominator = 4;
    int laterTimeSignatures = 0;

    bool hasKeySignature = false;
    int sharps = 0;  // -7 (seven flats) to 7
    int laterKeySignatures = 0;

    // A CMF file's programs number its own instruments, given here.
    bool cmf = false;
    std::vector<std::array<uint8_t, 16>> instruments;
};

struct MusicRead {
    bool ok = false;
    std::string reason;  // one line, when refused
    MusicEvents music;
};

// A Standard MIDI File of format 0 or 1. Format 2, SMPTE time and damaged
// files are refused with their reason.
MusicRead ReadMidiMusic(const std::string& bytes);
// The music block of a CMF image as the music driver plays it.
MusicRead ReadCmfImageMusic(const std::string& bytes);
