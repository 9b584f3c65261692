// MusicXML 4.0 partwise scores: the text of a score and the plain score it
// holds, both ways. Times are in divisions of a quarter note, one count for
// the whole score. Nothing here touches a file or a song; errors are values.
#pragma once

#include <string>
#include <vector>

// One note, rest or grace note of a part, as written.
struct ScoreNote {
    bool rest = false;
    bool measureRest = false;  // a rest of the whole measure
    bool unpitched = false;    // a percussion note: a place on the staff, no pitch
    bool grace = false;        // takes no time
    bool cue = false;          // takes time, is not heard
    bool chord = false;        // read: begins with the note before it
    int step = -1;             // 0-6 for C-B; a rest's place on the staff, -1 for none
    int alter = 0;             // semitones
    int octave = 4;
    long long start = 0;       // read: divisions from the start of the score
    long long duration = 0;    // divisions
    std::string type;          // "whole", "half", "quarter", "eighth", "16th", ...; "" for none
    int dots = 0;
    bool tieStart = false, tieStop = false;
    std::string accidental;    // "sharp", "flat", "natural", ...: the sign shown; "" for none
    int voice = 1, staff = 1;
    int actualNotes = 0, normalNotes = 0;  // a tuplet's time modification; 0 for none
    double dynamics = -1;      // read: percent of forte (MIDI velocity 90), -1 for none
};

struct ScoreMeasure {
    std::string number;
    bool implicit = false;       // a pickup, not counted
    long long start = 0;         // read: divisions from the start of the score
    long long length = 0;        // read: the time its notes take
    bool finalBar = false;       // written: a light-heavy bar line at its end
    std::vector<ScoreNote> notes;
};

struct ScorePart {
    std::string id, name;
    std::string instrumentName;   // of its first score-instrument
    std::string instrumentSound;  // its instrument-sound, "keyboard.piano" ...
    int midiChannel = 0;          // 1-16, 0 for none
    int midiProgram = 0;          // 1-128, 0 for none
    bool midiUnpitched = false;   // its instrument is a percussion key
    double volume = -1;           // 0-100, percent of the loudest; -1 for none
    char clefSign = 'G';          // written: G or F; read: the first clef of its first staff
    int clefLine = 2;
    std::vector<ScoreMeasure> measures;
};

struct ScoreKey {
    long long at = 0;
    int fifths = 0;
};
struct ScoreTime {
    long long at = 0;
    int beats = 4, beatType = 4;  // beats 0: no count of beats (senza misura)
};
struct ScoreTempo {
    long long at = 0;
    double perMinute = 120;  // quarter notes a minute
};

struct Score {
    std::string title;     // work-title, else movement-title
    std::string software;  // the encoding software
    int divisions = 4;     // of a quarter note
    // As they change, in time order, each once however many parts give it.
    std::vector<ScoreKey> keys;
    std::vector<ScoreTime> times;
    std::vector<ScoreTempo> tempos;
    std::vector<ScorePart> parts;
};

// The score as MusicXML 4.0 score-partwise text. Each part's measures are
// written as they stand, their notes one after another in one voice; the
// first key, time and clef in every part's first measure, the first tempo
// as a metronome mark and sound in the first part's.
std::string MusicXmlText(const Score& score);

struct ScoreRead {
    bool ok = false;
    std::string reason;  // one line, when refused
    Score score;
};

// A score-partwise file. Times are laid out by each note, chord, backup and
// forward, a measure lasting as long as its longest voice; a transposing
// part's notes and keys are given as they sound. score-timewise, text that
// is no XML and a score without parts are refused.
ScoreRead ReadMusicXml(const std::string& text);
