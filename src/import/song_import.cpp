#include "import/song_import.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "files/song_file.h"
#include "formats/midi_file.h"
#include "program.h"
#include "score/song_model.h"
#include "score/spelling.h"

namespace {

constexpr int kLowestKey = 24, kHighestKey = 107;  // octaves 1-7
// The conversion joins a tied note of at most three codes; a longer one
// sounds again with its fourth.
constexpr int kJoinedCodes = 3;
// The register bytes of an instrument record; the rest is not sound.
constexpr size_t kSoundBytes = 11;

// A note in sixteenths from the start of the song; a score's with its
// spelling and its tie to the next.
struct Note {
    int start = 0, end = 0, key = 0, velocity = 0;
    int letter = -1, alter = 0;
    bool shown = false, tied = false;
};

// A rest a score writes, in sixteenths.
struct Rest {
    int start = 0, end = 0, letter = -1, octave = 4;
};

struct Voice {
    int part = 0;
    std::vector<Note> notes;  // one at a time, in time order
    std::vector<Rest> rests;  // its part's written rests, in time order
};

// b goes on from a, the note before it, as one tied note.
bool TiedInto(const Note& a, const Note& b) { return a.tied && a.key == b.key && a.end == b.start; }

std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// --- Time ------------------------------------------------------------------

int SignatureIndexOf(const MusicEvents& m, std::vector<std::string>& report) {
    struct Known {
        int numerator, denominator, index;
    };
    static constexpr Known kKnown[4] = {{4, 4, 1}, {3, 4, 2}, {6, 8, 3}, {2, 4, 4}};
    int index = 1;
    if (m.hasTimeSignature) {
        index = 0;
        for (const Known& k : kKnown)
            if (k.numerator == m.numerator && k.denominator == m.denominator) index = k.index;
        if (index == 0) {
            index = 1;
            report.push_back("Time signature " + std::to_string(m.numerator) + "/" +
                             std::to_string(m.denominator) + " is none of 4/4 3/4 6/8 2/4: 4/4");
        }
    }
    if (m.laterTimeSignatures)
        report.push_back(Count(m.laterTimeSignatures, "later time signature", "later time signatures") +
                         " left out");
    return index;
}

// Tempo = 240 - 14400 / quarter notes a minute.
int TempoOf(const MusicEvents& m, std::vector<std::string>& report) {
    if (!m.hasTempo) return 120;
    const double perMinute = 60e6 / std::max<uint32_t>(m.microsPerQuarter, 1);
    const long tempo = std::lround(240 - 14400 / perMinute);
    const int held = int(std::clamp<long>(tempo, 10, 230));
    if (held != tempo) {
        char text[80];
        std::snprintf(text, sizeof text, "Tempo of %.0f quarter notes a minute held at %d", perMinute, held);
        report.push_back(text);
    }
    if (m.laterTempos) report.push_back(Count(m.laterTempos, "later tempo change", "later tempo changes") + " left out");
    return held;
}

// The nearest sixteenth, halves later.
uint64_t Sixteenth(uint64_t tick, uint64_t perQuarter) { return (8 * tick + perQuarter) / (2 * perQuarter); }

// A note shorter than half a sixteenth (an ornament, a run of 32nds) that
// lands where another note of its part starts is swallowed by it; one on its
// own sounds a sixteenth. Returns how many were swallowed.
int AddShortNotes(std::vector<std::vector<Note>>& parts, const std::vector<std::vector<Note>>& shortNotes) {
    int swallowed = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::vector<int> starts;
        for (const Note& n : parts[i]) starts.push_back(n.start);
        std::sort(starts.begin(), starts.end());
        for (const Note& n : shortNotes[i]) {
            if (std::binary_search(starts.begin(), starts.end(), n.start)) ++swallowed;
            else parts[i].push_back(n);
        }
    }
    return swallowed;
}

// The notes of the parts that are not percussion, in sixteenths, within
// octaves 1-7 and the song's measures.
std::vector<std::vector<Note>> PartNotes(const MusicEvents& m, int measureLength,
                                         std::vector<std::string>& report) {
    const uint64_t perQuarter = uint64_t(std::max(m.ticksPerQuarter, 1));
    const uint64_t songEnd = uint64_t(kMeasures * measureLength);
    std::vector<std::vector<Note>> parts(m.parts.size()), shortNotes(m.parts.size());
    int moved = 0, octaves = 0, percussion = 0, cut = 0, shortened = 0;
    uint64_t largestShift = 0;  // sixteenths x ticks per quarter
    auto shift = [&](uint64_t tick, uint64_t sixteenth) {
        const uint64_t a = 4 * tick, b = sixteenth * perQuarter, d = a > b ? a - b : b - a;
        if (d) ++moved;
        largestShift = std::max(largestShift, d);
    };
    for (const ImportedNote& n : m.notes) {
        if (m.parts[size_t(n.part)].percussion) {
            ++percussion;
            continue;
        }
        const uint64_t start = Sixteenth(n.start, perQuarter);
        uint64_t end = Sixteenth(n.end, perQuarter);
        if (start >= songEnd) {
            ++cut;
            continue;
        }
        shift(n.start, start);
        shift(n.end, end);
        const bool tooShort = end <= start;
        if (tooShort) end = start + 1;
        if (end > songEnd) {
            end = songEnd;
            ++shortened;
        }
        int key = n.key;
        if (key < kLowestKey || key > kHighestKey) ++octaves;
        while (key < kLowestKey) key += 12;
        while (key > kHighestKey) key -= 12;
        (tooShort ? shortNotes : parts)[size_t(n.part)].push_back(
            {int(start), int(end), key, n.velocity, n.letter, n.alter, n.accidentalShown, n.tiedToNext});
    }
    const int swallowed = AddShortNotes(parts, shortNotes);
    if (moved) {
        char text[96];
        std::snprintf(text, sizeof text, "%s moved to the nearest sixteenth (at most %.2f)",
                      Count(moved, "note start or end", "note starts and ends").c_str(),
                      double(largestShift) / double(perQuarter));
        report.push_back(text);
    }
    if (m.emptyNotes) report.push_back(Count(m.emptyNotes, "note", "notes") + " of no length left out");
    if (swallowed)
        report.push_back(Count(swallowed, "note", "notes") + " shorter than half a sixteenth left out, where others start");
    if (percussion) report.push_back("Percussion left out: " + Count(percussion, "note", "notes"));
    if (octaves) report.push_back(Count(octaves, "note", "notes") + " moved by octaves into octaves 1-7");
    if (cut || shortened) {
        std::string text = "Cut after 60 measures: " + Count(cut, "note", "notes") + " left out";
        if (shortened) text += ", " + std::to_string(shortened) + " shortened";
        report.push_back(text);
    }
    return parts;
}

// A score's written rests, in sixteenths, within the song's measures.
std::vector<std::vector<Rest>> PartRests(const MusicEvents& m, int measureLength) {
    const uint64_t perQuarter = uint64_t(std::max(m.ticksPerQuarter, 1));
    std::vector<std::vector<Rest>> rests(m.parts.size());
    for (size_t i = 0; i < m.parts.size(); ++i)
        for (const ImportedRest& r : m.parts[i].rests) {
            const int start = int(std::min<uint64_t>(Sixteenth(r.start, perQuarter), kMeasures * measureLength));
            const int end = int(std::min<uint64_t>(Sixteenth(r.end, perQuarter), kMeasures * measureLength));
            if (end > start) rests[i].push_back({start, end, r.letter, r.octave});
        }
    for (auto& part : rests)
        std::stable_sort(part.begin(), part.end(), [](const Rest& a, const Rest& b) { return a.start < b.start; });
    return rests;
}

// --- Voices ----------------------------------------------------------------

// A part's notes as voices of one note at a time, its highest notes first:
// each note goes to the voice free when it starts whose last note is the
// nearest in pitch (the lowest voice on a tie), so that lines stay in their
// voices, and a note tied from a voice's last note to that voice; with none
// free, to a new voice. At most nine; the notes that find
// none are counted.
std::vector<std::vector<Note>> SplitPart(std::vector<Note> notes, int& left) {
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return a.start != b.start ? a.start < b.start : a.key > b.key;
    });
    std::vector<std::vector<Note>> voices;
    for (const Note& n : notes) {
        std::vector<Note>* best = nullptr;
        for (std::vector<Note>& v : voices) {
            if (v.back().end > n.start) continue;
            if (TiedInto(v.back(), n)) {
                best = &v;
                break;
            }
            if (!best || std::abs(v.back().key - n.key) < std::abs(best->back().key - n.key)) best = &v;
        }
        if (best) best->push_back(n);
        else if (voices.size() < size_t(kVoices)) voices.push_back({n});
        else ++left;
    }
    return voices;
}

// The parts with the most notes keep their voices, up to nine; the song
// has them in the file's order.
std::vector<Voice> ChooseVoices(const std::vector<std::vector<Note>>& parts, std::vector<std::string>& report) {
    std::vector<std::vector<std::vector<Note>>> split(parts.size());
    int chordNotes = 0;
    std::vector<size_t> order;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        split[i] = SplitPart(parts[i], chordNotes);
        order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return parts[a].size() > parts[b].size(); });
    std::vector<size_t> kept(parts.size(), 0);  // voices kept of each part
    size_t room = kVoices;
    int partsLeft = 0, partNotes = 0;
    for (size_t i : order) {
        kept[i] = std::min(room, split[i].size());
        room -= kept[i];
        if (kept[i] == 0) ++partsLeft;
        for (size_t v = kept[i]; v < split[i].size(); ++v) {
            const int notes = int(split[i][v].size());
            if (kept[i] == 0) partNotes += notes;
            else chordNotes += notes;
        }
    }
    if (partsLeft)
        report.push_back(Count(partsLeft, "part", "parts") + " left out, 9 voices at most: " +
                         Count(partNotes, "note", "notes"));
    if (chordNotes) report.push_back(Count(chordNotes, "note", "notes") + " of chords left out, 9 voices at most");
    std::vector<Voice> voices;
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t v = 0; v < kept[i]; ++v) voices.push_back({int(i), split[i][v], {}});
    return voices;
}

// --- Pitch -----------------------------------------------------------------

const char* const kMajorKeys[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                    "G",  "D",  "A",  "E",  "B",  "F#", "C#"};

// The major key whose scale holds the most notes, the fewest accidentals
// first on a tie.
int LikeliestSharps(const std::vector<Voice>& voices) {
    int pitchCount[12] = {};
    for (const Voice& v : voices)
        for (const Note& n : v.notes) ++pitchCount[n.key % 12];
    static constexpr int kScale[7] = {0, 2, 4, 5, 7, 9, 11};
    int best = 0, bestCount = -1;
    for (int sharps : {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7}) {
        const int tonic = ((7 * sharps) % 12 + 12) % 12;
        int count = 0;
        for (int step : kScale) count += pitchCount[(tonic + step) % 12];
        if (count > bestCount) best = sharps, bestCount = count;
    }
    return best;
}

void SetKeySignature(Song& song, const MusicEvents& m, const std::vector<Voice>& voices,
                     std::vector<std::string>& report) {
    int sharps = m.sharps;
    if (!m.hasKeySignature) {
        sharps = LikeliestSharps(voices);
        std::string key = kMajorKeys[sharps + 7];
        report.push_back("No key signature: " + key + " major, the key of the most notes");
    }
    KeyFlagsOfSharps(sharps, song.KeySharp, song.KeyFlat);
    if (m.laterKeySignatures)
        report.push_back(Count(m.laterKeySignatures, "later key signature", "later key signatures") + " left out");
}

// --- Measures --------------------------------------------------------------

// A measure being written: codes at the slots of their place in it.
struct MeasureWriter {
    int length;  // MeasureLength
    std::string text = std::string(kMeasureTextLength, ' ');
    int fill = 0;

    void Put(const std::string& code, int sixteenths) {
        const int slot = ProportionalSlot(fill, length);
        text.replace(size_t(4 * (slot - 1)), 4, code);
        fill += sixteenths;
    }
};

// Rests stand on the middle line of the staff the voice mostly plays on.
SpelledNote RestPlace(const Voice& v) {
    std::vector<int> keys = {60};  // a voice of nothing but rests: the treble staff
    for (const Note& n : v.notes) keys.push_back(n.key);
    if (keys.size() > 1) keys.erase(keys.begin());
    std::nth_element(keys.begin(), keys.begin() + long(keys.size() / 2), keys.end());
    SpelledNote place;
    place.modifier = 'R';
    place.octave = keys[keys.size() / 2] >= 60 ? 4 : 3;
    place.semitone = place.octave == 4 ? 11 : 2;  // B4, D3
    return place;
}

// A written rest's place: the row of its letter, which the key signature
// alters as note entry does.
SpelledNote WrittenRestPlace(const Song& song, const Rest& r, const SpelledNote& otherwise) {
    if (r.letter < 0 || r.octave < 1 || r.octave > 7) return otherwise;
    SpelledNote place;
    place.modifier = 'R';
    place.octave = r.octave;
    place.semitone = NaturalSemitone(r.letter) + (song.KeyFlat[r.letter] ? -1 : song.KeySharp[r.letter] ? 1 : 0);
    if (place.semitone < 0) place.semitone += 12, --place.octave;  // C flat: B below
    if (place.semitone > 11) place.semitone -= 12, ++place.octave;  // B sharp: C above
    return place.octave >= 1 && place.octave <= 7 ? place : otherwise;
}

struct VoiceWritten {
    int restruck = 0;   // notes that sound again after three tied codes
    int respelled = 0;  // written notes the editor cannot spell as written
};

// Writes a voice into measures 1..measures. Rests fill the time between
// notes, cut where the score writes a rest and standing where it stands.
VoiceWritten WriteVoice(Song& song, int voice, const Voice& v, int measures) {
    const SpelledNote rest = RestPlace(v);
    const int length = song.MeasureLength;
    size_t next = 0;     // first note not yet ended
    size_t written = 0;  // first written rest not yet passed
    int codesOfNote = 0;
    VoiceWritten out;
    for (int m = 1; m <= measures; ++m) {
        const int from = (m - 1) * length, to = m * length;
        MeasureWriter w{length};
        int at = from;
        auto rests = [&](int until) {
            while (at < until) {
                while (written < v.rests.size() && v.rests[written].end <= at) ++written;
                int stop = until;
                SpelledNote place = rest;
                if (written < v.rests.size()) {
                    const Rest& r = v.rests[written];
                    if (r.start <= at) place = WrittenRestPlace(song, r, rest), stop = std::min(stop, r.end);
                    else stop = std::min(stop, r.start);
                }
                for (int l : NoteValues(stop - at)) w.Put(SpelledCode(place, DurationClassOf(l), false), l);
                at = stop;
            }
        };
        for (; next < v.notes.size() && v.notes[next].start < to; ++next) {
            const Note& n = v.notes[next];
            if (n.start >= at) {
                rests(n.start);
                if (next == 0 || !TiedInto(v.notes[next - 1], n)) codesOfNote = 0;
            }
            const int until = std::min(n.end, to);
            SpelledNote spelled;
            if (n.letter < 0 ||
                !SpellWritten(n.key, n.letter, n.alter, n.shown, song.KeySharp, song.KeyFlat, spelled)) {
                spelled = SpellMidiKey(n.key, song.KeySharp, song.KeyFlat);
                if (n.letter >= 0 && n.start >= at) ++out.respelled;
            }
            const bool tiedOn = next + 1 < v.notes.size() && TiedInto(n, v.notes[next + 1]);
            const std::vector<int> lengths = NoteValues(until - at);
            for (size_t i = 0; i < lengths.size(); ++i) {
                const bool tied = i + 1 < lengths.size() || n.end > to || tiedOn;
                w.Put(SpelledCode(spelled, DurationClassOf(lengths[i]), tied), lengths[i]);
                if (++codesOfNote == kJoinedCodes + 1) ++out.restruck;
            }
            at = until;
            if (n.end > to) break;  // it goes on in the next measure
        }
        rests(to);
        song.MeasureNotes[voice][m] = w.text;
        song.MeasureFill[voice][m] = w.fill;
    }
    return out;
}

// --- Instruments and velocities ------------------------------------------

int Median(std::vector<int> values) {
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}

int SlotNamed(const Song& song, const std::string& name) {
    for (int slot = 1; slot <= 16; ++slot)
        if (song.InstrumentNames[slot] == name) return slot;
    return 0;
}

// A CMF file's own instrument: the cache slot of the same sound, 0 for none.
int SlotOfRecord(const Song& song, const std::array<uint8_t, 16>& record) {
    for (int slot = 1; slot <= 16; ++slot)
        if (std::memcmp(song.InstrumentCache[slot], record.data(), kSoundBytes) == 0) return slot;
    return 0;
}

// A CMF file's instruments are its own sounds: a voice plays the cache's
// instrument of the same sound, or the file's, put into a slot no voice of
// the song plays (the highest first). Returns the slots taken.
std::vector<int> SetCmfInstruments(Song& song, const MusicEvents& m, const std::vector<Voice>& voices,
                                   int& unknown) {
    bool played[17] = {};
    std::vector<int> wanted(voices.size(), -1);  // the file's instrument, where the cache has none like it
    for (size_t i = 0; i < voices.size(); ++i) {
        const int program = std::max(m.parts[size_t(voices[i].part)].program, 0);
        int slot = 0, match;
        if (size_t(program) >= m.instruments.size()) {
            ++unknown;
            slot = InstrumentForProgram(song, 1, match);
        } else if (!(slot = SlotOfRecord(song, m.instruments[size_t(program)]))) {
            wanted[i] = program;
        }
        song.VoiceInstrument[i + 1] = slot;
        played[slot] = true;
    }
    std::vector<int> taken;
    int next = 16;
    for (size_t i = 0; i < voices.size(); ++i) {
        if (wanted[i] < 0) continue;
        int slot = SlotOfRecord(song, m.instruments[size_t(wanted[i])]);  // put in for an earlier voice
        if (!slot) {
            while (played[next]) --next;
            slot = next;
            std::memcpy(song.InstrumentCache[slot], m.instruments[size_t(wanted[i])].data(), 16);
            song.InstrumentNames[slot] = "CMF #" + std::to_string(wanted[i]);
            played[slot] = true;
            taken.push_back(slot);
        }
        song.VoiceInstrument[i + 1] = slot;
    }
    return taken;
}

void SetInstruments(Song& song, const MusicEvents& m, const std::vector<Voice>& voices,
                    std::vector<std::string>& report) {
    int family = 0, piano = 0, unknown = 0, laterPrograms = 0, velocities = 0;
    std::vector<int> taken;
    if (m.cmf) taken = SetCmfInstruments(song, m, voices, unknown);
    int lastPart = -1;
    for (size_t i = 0; i < voices.size(); ++i) {
        const int v = int(i) + 1;
        const ImportedPart& part = m.parts[size_t(voices[i].part)];
        if (voices[i].part != lastPart) laterPrograms += part.laterPrograms;
        lastPart = voices[i].part;
        // A score's part named as a slot of the cache, of its program, is that slot's sound.
        const int named = part.name.empty() ? 0 : SlotNamed(song, part.name);
        if (named && (part.program < 0 || SlotGeneralMidiProgram(song, named) == part.program + 1)) {
            song.VoiceInstrument[v] = named;
        } else if (!m.cmf) {
            int match = 0;
            song.VoiceInstrument[v] = InstrumentForProgram(song, std::max(part.program, 0) + 1, match);
            family += match == 1;
            piano += match == 2;
        }
        std::vector<int> velocity;
        for (const Note& n : voices[i].notes) velocity.push_back(n.velocity);
        song.VoiceVelocity[v] = Median(velocity);
        for (int x : velocity) velocities += x != song.VoiceVelocity[v];
    }
    if (family)
        report.push_back(Count(family, "voice plays", "voices play") + " the nearest instrument of the program's family");
    if (piano) report.push_back(Count(piano, "voice plays", "voices play") + " PIANOJ: no instrument of the program's family");
    if (!taken.empty()) {
        std::string slots;
        for (int slot : taken) slots += " " + std::to_string(slot);
        report.push_back(Count(int(taken.size()), "instrument of the file takes cache slot",
                               "instruments of the file take cache slots") + slots);
    }
    if (unknown) report.push_back(Count(unknown, "voice plays", "voices play") + " PIANOJ: the file has no such instrument");
    if (laterPrograms)
        report.push_back(Count(laterPrograms, "later program change", "later program changes") + " left out");
    if (velocities)
        report.push_back(Count(velocities, "note plays at its", "notes play at their") + " voice's median velocity");
}

}  // namespace

int InstrumentForProgram(const Song& song, int program, int& match) {
    int best = 0, bestDistance = 128;
    for (int slot = 1; slot <= 16; ++slot) {
        const int own = KnownSlotProgram(song, slot);
        if (own == program) {
            match = 0;
            return slot;
        }
        // General MIDI families are the programs 1-8, 9-16, ...
        if (own && (own - 1) / 8 == (program - 1) / 8 && std::abs(own - program) < bestDistance)
            best = slot, bestDistance = std::abs(own - program);
    }
    if (best) {
        match = 1;
        return best;
    }
    match = 2;
    const int piano = SlotNamed(song, "PIANOJ");
    return piano ? piano : 1;
}

std::vector<std::string> MakeSong(Song& song, const MusicEvents& m) {
    std::vector<std::string> report(1);  // the summary goes first
    song.SignatureIndex = SignatureIndexOf(m, report);
    SetSignature(song, song.SignatureIndex);
    song.Tempo = TempoOf(m, report);
    song.DurationScale = 240 - song.Tempo;

    const std::vector<std::vector<Note>> parts = PartNotes(m, song.MeasureLength, report);
    const std::vector<std::vector<Rest>> rests = PartRests(m, song.MeasureLength);
    std::vector<std::string> voiceReport;
    std::vector<Voice> voices = ChooseVoices(parts, voiceReport);
    for (Voice& v : voices) v.rests = rests[size_t(v.part)];
    int end = 1, notes = 0;
    for (const Voice& v : voices) {
        end = std::max(end, v.notes.back().end);
        if (!v.rests.empty()) end = std::max(end, v.rests.back().end);  // a score's last measures of rests
        notes += int(v.notes.size());
    }
    SetKeySignature(song, m, voices, report);
    report.insert(report.end(), voiceReport.begin(), voiceReport.end());

    song.VoicesUsed = std::max(int(voices.size()), 1);
    song.MeasureCount = (end + song.MeasureLength - 1) / song.MeasureLength;
    for (int v = 1; v <= kVoices; ++v) {
        song.VoiceInstrument[v] = 1;
        song.VoiceVelocity[v] = 100;
    }
    int restruck = 0, respelled = 0;
    for (size_t i = 0; i < voices.size(); ++i) {
        const VoiceWritten w = WriteVoice(song, int(i) + 1, voices[i], song.MeasureCount);
        restruck += w.restruck;
        respelled += w.respelled;
    }
    if (voices.empty()) WriteVoice(song, 1, Voice{}, song.MeasureCount);  // every note cut: one voice of rests
    if (respelled)
        report.push_back(Count(respelled, "note", "notes") +
                         " the editor cannot write as the file spells them (double sharps and flats) spelled for the key");
    if (restruck)
        report.push_back(Count(restruck, "long note sounds", "long notes sound") + " again after three tied values");
    SetInstruments(song, m, voices, report);

    report[0] = Count(notes, "note", "notes") + " in " + Count(int(voices.size()), "voice", "voices") + ", " +
                Count(song.MeasureCount, "measure", "measures") + " of " + song.SignatureText + ", Tempo " +
                std::to_string(song.Tempo);
    return report;
}
