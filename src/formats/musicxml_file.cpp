/*
 * Writes a score as partwise MusicXML text and reads such text back into a score. Writing appends
 * elements straight to one string, in the order the schema wants. Reading parses the text with
 * pugixml, finds one count of divisions that suits the parts, and then runs one reader per part, a
 * measure of each in turn, so that measures start together. The readers fill the shared key, time
 * and tempo lists, where the first entry at a position stays, and each moves its own position as
 * notes, backups and forwards pass. Pitches and keys of transposing parts are stored as they
 * sound.
 */
#include "formats/musicxml_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <sstream>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

namespace {

// A step is an index into this string, 0 for C to 6 for B; StepOf, the writer and the semitone
// table below share that numbering.
constexpr char kSteps[] = "CDEFGAB";
constexpr int kNaturalSemitone[7] = {0, 2, 4, 5, 7, 9, 11};

// --- Writing -------------------------------------------------------------

// A number with at most four decimals, no trailing zeros: 78.7402, 120.
std::string Decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    // The point stops the stripping of zeros: 120.0000 becomes "120." and then "120", and the zero
    // that belongs to the number is not reached.
    if (s.back() == '.') s.pop_back();
    return s;
}

// The score's text, element by element, indented. A large score is written
// many times faster so than through a document tree; what it writes is
// checked against the schema, and read back by pugixml, in the tests.
struct XmlText {
    std::string out;
    // The number of open elements. Start adds one unless the element is empty and End takes one
    // away, so calls must pair up, innermost first; End does not check the name.
    int depth = 0;

    // Serves attribute values and element text alike, so the quote is escaped in both. Other bytes
    // go out unchanged: the text must already be UTF-8, as the declaration says.
    void Escaped(std::string_view text) {
        for (char c : text) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                default: out += c;
            }
        }
    }
    void Indent() { out.append(size_t(2 * depth), ' '); }
    // <name a="v" ...> (or <name .../> when empty).
    void Start(const char* name, std::initializer_list<std::pair<const char*, std::string_view>> attributes = {},
               bool empty = false) {
        Indent();
        out += '<';
        out += name;
        for (const auto& [key, value] : attributes) {
            out += ' ';
            out += key;
            out += "=\"";
            Escaped(value);
            out += '"';
        }
        out += empty ? "/>\n" : ">\n";
        if (!empty) ++depth;
    }
    void End(const char* name) {
        --depth;
        Indent();
        out += "</";
        out += name;
        out += ">\n";
    }
    void Leaf(const char* name, std::string_view text) {
        Indent();
        out += '<';
        out += name;
        out += '>';
        Escaped(text);
        out += "</";
        out += name;
        out += ">\n";
    }
    void Leaf(const char* name, long long value) {
        // Room for the longest value, a minus sign and 19 digits. to_chars writes no closing zero,
        // hence the length worked out from its end pointer.
        char text[24];
        Leaf(name, std::string_view(text, size_t(std::to_chars(text, text + sizeof text, value).ptr - text)));
    }
    void Empty(const char* name, std::initializer_list<std::pair<const char*, std::string_view>> attributes = {}) {
        Start(name, attributes, true);
    }
};

// The id made here ties the MIDI settings to the instrument: part P1 has P1-I1 in both elements. A
// channel or program of 0 and a volume below 0 mean "not given" and are left out, while a volume
// of 0 is a real value and is written.
void WritePartList(XmlText& x, const ScorePart& part) {
    x.Start("score-part", {{"id", part.id}});
    x.Leaf("part-name", part.name);
    const std::string instrument = part.id + "-I1";
    x.Start("score-instrument", {{"id", instrument}});
    x.Leaf("instrument-name", part.instrumentName.empty() ? part.name : part.instrumentName);
    if (!part.instrumentSound.empty()) x.Leaf("instrument-sound", part.instrumentSound);
    x.End("score-instrument");
    x.Start("midi-instrument", {{"id", instrument}});
    if (part.midiChannel > 0) x.Leaf("midi-channel", part.midiChannel);
    if (part.midiProgram > 0) x.Leaf("midi-program", part.midiProgram);
    if (part.volume >= 0) x.Leaf("volume", Decimal(part.volume));
    x.End("midi-instrument");
    x.End("score-part");
}

// Called for a part's first measure. It takes the first key and time of the score; without any,
// the key has no accidentals and the time is a default ScoreTime.
void WriteAttributes(XmlText& x, const Score& score, const ScorePart& part) {
    x.Start("attributes");
    x.Leaf("divisions", score.divisions);
    x.Start("key");
    x.Leaf("fifths", score.keys.empty() ? 0 : score.keys[0].fifths);
    x.End("key");
    const ScoreTime time = score.times.empty() ? ScoreTime{} : score.times[0];
    x.Start("time");
    x.Leaf("beats", time.beats);
    x.Leaf("beat-type", time.beatType);
    x.End("time");
    x.Start("clef");
    // As a string, because a bare char would pick the numeric Leaf and G would be written as 71.
    x.Leaf("sign", std::string(1, part.clefSign));
    x.Leaf("line", part.clefLine);
    x.End("clef");
    x.End("attributes");
}

void WriteTempo(XmlText& x, const ScoreTempo& tempo) {
    x.Start("direction", {{"placement", "above"}});
    x.Start("direction-type");
    x.Start("metronome");
    x.Leaf("beat-unit", "quarter");
    // The printed mark is whole, the sound element below keeps the decimals: 92.5 shows as 93 and
    // plays as 92.5. Direction prefers the sound's tempo, so reading back does not pick up the
    // rounding.
    x.Leaf("per-minute", std::lround(tempo.perMinute));
    x.End("metronome");
    x.End("direction-type");
    x.Empty("sound", {{"tempo", Decimal(tempo.perMinute)}});
    x.End("direction");
}

// The schema fixes the order of a note's children: pitch or rest, duration, ties, voice, type,
// dots, accidental, notations. A new element has to go into its place in that order.
void WriteNote(XmlText& x, const ScoreNote& n) {
    x.Start("note");
    if (n.rest) {
        // A named list, since an initializer_list does not own its items: these live as long as
        // whole does, past the calls that use it.
        const std::initializer_list<std::pair<const char*, std::string_view>> whole = {{"measure", "yes"}};
        // A rest with a step is shown at that height on the staff; with -1 its place is left to
        // the program that reads the file.
        if (n.step >= 0) {
            x.Start("rest", n.measureRest ? whole : std::initializer_list<std::pair<const char*, std::string_view>>{});
            x.Leaf("display-step", std::string_view(&kSteps[n.step], 1));
            x.Leaf("display-octave", n.octave);
            x.End("rest");
        } else {
            x.Empty("rest", n.measureRest ? whole : std::initializer_list<std::pair<const char*, std::string_view>>{});
        }
    } else {
        x.Start("pitch");
        // Held to the table: a step of -1, which means no step, would read before its start. It is
        // written as C.
        x.Leaf("step", std::string_view(&kSteps[std::clamp(n.step, 0, 6)], 1));
        if (n.alter) x.Leaf("alter", n.alter);
        x.Leaf("octave", n.octave);
        x.End("pitch");
    }
    x.Leaf("duration", n.duration);
    // The tie elements are for playback, the tied ones in the notations below for the drawn curve.
    // A note in the middle of a chain has both, the stop first.
    if (n.tieStop) x.Empty("tie", {{"type", "stop"}});
    if (n.tieStart) x.Empty("tie", {{"type", "start"}});
    x.Leaf("voice", n.voice);
    if (!n.type.empty()) x.Leaf("type", n.type);
    for (int d = 0; d < n.dots; ++d) x.Empty("dot");
    if (!n.accidental.empty()) x.Leaf("accidental", n.accidental);
    if (n.tieStop || n.tieStart) {
        x.Start("notations");
        if (n.tieStop) x.Empty("tied", {{"type", "stop"}});
        if (n.tieStart) x.Empty("tied", {{"type", "start"}});
        x.End("notations");
    }
    x.End("note");
}

// --- Reading -------------------------------------------------------------

// The number at the start of a text, as a file writes it: blanks first,
// "c. 120" and "120.5" both count. fallback when there is none.
double NumberOf(const char* text, double fallback) {
    while (*text && !std::isdigit(static_cast<unsigned char>(*text)) && *text != '-' && *text != '.') ++text;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // strtod leaves end at text when it reads no number. A number too large for a double comes
    // back as infinity and gives the fallback too.
    return end == text || !std::isfinite(v) ? fallback : v;
}
// The nearest whole number in the node. A missing node gives the fallback, as does one without a
// number. The clamp keeps the value within what llround can return.
long long WholeOf(pugi::xml_node node, long long fallback) {
    const double v = NumberOf(node.child_value(), double(fallback));
    return node ? std::llround(std::clamp(v, -1e15, 1e15)) : fallback;
}

int StepOf(const char* text) {
    // strchr also finds the string's closing zero, so an empty text would come out as step 7; the
    // test of text[0] below rules that out.
    const char* at = std::strchr(kSteps, std::toupper(static_cast<unsigned char>(text[0])));
    return text[0] && at ? int(at - kSteps) : -1;
}

// A length given only by its type and dots, in quarter notes.
double TypeQuarters(const std::string& type, int dots) {
    static const struct {
        const char* name;
        double quarters;
    } kTypes[] = {{"maxima", 32}, {"long", 16},        {"breve", 8},         {"whole", 4},        {"half", 2},
                  {"quarter", 1}, {"eighth", 0.5},     {"16th", 0.25},       {"32nd", 0.125},     {"64th", 0.0625},
                  {"128th", 1.0 / 32}, {"256th", 1.0 / 64}, {"512th", 1.0 / 128}, {"1024th", 1.0 / 256}};
    // Each dot adds half of what the one before it added, so the factor is 2 - 0.5^dots: 1.5 for
    // one dot, 1.75 for two. A dotted half is 2 * 1.5 = 3 quarters. An unknown type gives 0.
    for (const auto& t : kTypes)
        if (type == t.name) return t.quarters * (2 - std::pow(0.5, dots));
    return 0;
}

// A transposing part's written pitches and keys into sounding ones.
struct Transposition {
    // Letter steps, semitones and whole octaves; the octaves count on top of both others.
    int diatonic = 0, chromatic = 0, octaves = 0;
    bool Any() const { return diatonic || chromatic || octaves; }
    // The letter moves by the diatonic steps, the sound by the semitones, and alter takes up the
    // difference. A written C4 with diatonic -1 and chromatic -2 is semitone 60; the letter
    // becomes B of octave 3, which is 59, the sound is 58, so alter is -1: B flat 3.
    void Pitch(int& step, int& alter, int& octave) const {
        const int written = 12 * (octave + 1) + kNaturalSemitone[step] + alter;
        const int steps = step + diatonic + 7 * octaves;
        // Division rounded down. Plain division would take -1 / 7 to 0 and leave step at -1,
        // outside the semitone table; this gives -1 and step 6.
        const int octaveShift = steps >= 0 ? steps / 7 : -((6 - steps) / 7);
        step = steps - 7 * octaveShift;
        octave += octaveShift;
        alter = written + chromatic + 12 * octaves - (12 * (octave + 1) + kNaturalSemitone[step]);
    }
    // Each semitone is seven fifths, each letter step twelve back.
    int Fifths(int fifths) const {
        // For the same transposition C major gives 7 * -2 - 12 * -1 = -2, two flats. The loops
        // below then swap a key past seven accidentals for the one that sounds the same: 9 sharps
        // become 3 flats.
        int f = fifths + 7 * chromatic - 12 * diatonic;
        while (f > 7) f -= 12;
        while (f < -7) f += 12;
        return f;
    }
};

// Every divisions value of the file: the score's count is their least
// common multiple, so that every length stays whole (held at a million, past
// which lengths are rounded).
long long CommonDivisions(const pugi::xml_node root) {
    constexpr long long kMost = 1000000;
    long long common = 1;
    // Searched in the whole document before any measure is read, because a length in the first
    // measure must already be in the final unit. Parts with 4 and 6 divisions give 12.
    for (pugi::xpath_node d : root.select_nodes("//attributes/divisions")) {
        const long long v = WholeOf(d.node(), 1);
        if (v <= 0 || v > kMost) continue;
        const long long next = std::lcm(common, v);
        // Stops at the multiple found so far. Lengths in divisions that do not go into it are
        // rounded by PartReader::Length.
        if (next > kMost) return common;
        common = next;
    }
    return common;
}

// Reads one part, a measure per call. The reader lives as long as the part is read, since
// divisions, transposition and dynamics hold from one measure to the next. It keeps references to
// the score and to its part, so neither may move while it is in use.
struct PartReader {
    PartReader(Score& s, ScorePart& p, long long c) : score(s), part(p), common(c) {}
    Score& score;
    ScorePart& part;
    long long common;
    long long divisions = 1;  // the part's own, as its attributes give them
    Transposition transposition;
    bool clefSeen = false;
    // The last value a sound element gave, for notes without their own; -1 while there is none.
    double dynamics = -1;
    // Where the next element takes effect, counted from the start of the score in common
    // divisions.
    long long position = 0;
    // Why the part cannot be read. Once set it stays, and ReadMusicXml refuses the score after the
    // measure in which it was set.
    std::string damaged;

    long long Length(pugi::xml_node durationNode) {
        const long long d = WholeOf(durationNode, 0);
        // A length beyond a million quarter notes is no music.
        if (d < 0 || d > 1000000LL * divisions) {
            damaged = "a length out of range";
            return 0;
        }
        // From the part's own divisions to the common ones: 3 at 2 divisions a quarter, with 12 in
        // common, is 3 * 6 = 18. The rounded branch is for divisions the cut-off common multiple
        // does not contain.
        return common % divisions == 0 ? d * (common / divisions)
                                       : std::llround(double(d) * double(common) / double(divisions));
    }

    void Key(long long at, int fifths) {
        fifths = transposition.Fifths(fifths);
        auto& keys = score.keys;
        // The first key after at, so inserting there keeps the list sorted; the entry before it is
        // the one that may already stand at the same position.
        auto where = std::find_if(keys.begin(), keys.end(), [&](const ScoreKey& k) { return k.at > at; });
        if (where != keys.begin() && (where - 1)->at == at) return;  // another part gave it
        keys.insert(where, {at, fifths});
    }
    // The same sorted insert as Key: the first part to give a time at a position settles it.
    void Time(long long at, int beats, int beatType) {
        auto& times = score.times;
        auto where = std::find_if(times.begin(), times.end(), [&](const ScoreTime& t) { return t.at > at; });
        if (where != times.begin() && (where - 1)->at == at) return;
        times.insert(where, {at, beats, beatType});
    }
    void Tempo(long long at, double perMinute) {
        // Written as a negation so that a NaN is refused along with zero and negative tempos.
        // Sound passes 0 when the attribute holds no number.
        if (!(perMinute > 0)) return;
        auto& tempos = score.tempos;
        auto where = std::find_if(tempos.begin(), tempos.end(), [&](const ScoreTempo& t) { return t.at > at; });
        if (where != tempos.begin() && (where - 1)->at == at) return;
        tempos.insert(where, {at, perMinute});
    }

    void Attributes(pugi::xml_node a) {
        if (pugi::xml_node d = a.child("divisions")) {
            const long long v = WholeOf(d, 0);
            // Zero would be a division by zero in Length; a value out of range leaves the earlier
            // one in force.
            if (v > 0 && v <= 1000000) divisions = v;
        }
        // transpose comes after key in the file but holds for it
        if (pugi::xml_node t = a.child("transpose")) {
            // Each transpose replaces the one before it as a whole: a child that is missing counts
            // as 0. This has to come before the keys below, which Key converts with it.
            transposition.diatonic = int(std::clamp<long long>(WholeOf(t.child("diatonic"), 0), -50, 50));
            transposition.chromatic = int(std::clamp<long long>(WholeOf(t.child("chromatic"), 0), -100, 100));
            transposition.octaves = int(std::clamp<long long>(WholeOf(t.child("octave-change"), 0), -10, 10));
            // The part is doubled an octave down; the lower octave is the one taken.
            if (t.child("double")) --transposition.octaves;
        }
        for (pugi::xml_node key : a.children("key"))
            if (pugi::xml_node f = key.child("fifths"))
                Key(position, int(std::clamp<long long>(WholeOf(f, 0), -99, 99)));
        for (pugi::xml_node time : a.children("time")) {
            if (time.child("senza-misura")) {
                // 0 beats stands for music without a metre.
                Time(position, 0, 4);
                continue;
            }
            // "3+2" counts five beats
            int beats = 0;
            std::stringstream parts(time.child_value("beats"));
            for (std::string piece; std::getline(parts, piece, '+');)
                beats += int(std::clamp(NumberOf(piece.c_str(), 0), 0.0, 99.0));
            // At least 1, so that a beat type of 0 in the file cannot end up as a divisor.
            const int beatType = int(std::clamp(NumberOf(time.child_value("beat-type"), 4), 1.0, 99.0));
            Time(position, beats, beatType);
        }
        // A part has a single clef in the score: the first one given for staff 1, where a clef
        // without a number counts as staff 1. Later changes are passed over.
        if (!clefSeen)
            for (pugi::xml_node clef : a.children("clef"))
                if (clef.attribute("number").as_int(1) == 1) {
                    const char* sign = clef.child_value("sign");
                    part.clefSign = sign[0] ? sign[0] : 'G';
                    part.clefLine = int(WholeOf(clef.child("line"), 2));
                    clefSeen = true;
                }
    }

    void Sound(pugi::xml_node sound) {
        if (pugi::xml_attribute t = sound.attribute("tempo")) Tempo(position, NumberOf(t.value(), 0));
        // Holds for the notes that follow. A value without a number sets -1, which is "not given"
        // again.
        if (pugi::xml_attribute d = sound.attribute("dynamics")) dynamics = std::max(NumberOf(d.value(), -1), -1.0);
    }

    void Direction(pugi::xml_node d) {
        pugi::xml_node sound = d.child("sound");
        if (sound) Sound(sound);
        // The sound's tempo is already in the list. A sound that gives dynamics alone does not
        // stop the metronome mark from being read.
        if (sound && sound.attribute("tempo")) return;
        // A metronome mark without a sound tempo still says how fast.
        for (pugi::xml_node type : d.children("direction-type"))
            if (pugi::xml_node m = type.child("metronome")) {
                const int dots = int(std::distance(m.children("beat-unit-dot").begin(), m.children("beat-unit-dot").end()));
                const double unit = TypeQuarters(m.child_value("beat-unit"), dots);
                const double perMinute = NumberOf(m.child_value("per-minute"), 0);
                // Tempos are in quarters a minute: a dotted quarter at 80 is 80 * 1.5 = 120.
                if (unit > 0 && perMinute > 0) Tempo(position, perMinute * unit);
            }
    }

    // One pass over the note's children: a score has thousands of notes.
    ScoreNote Note(pugi::xml_node n, long long& lastStart) {
        ScoreNote note;
        // Kept until the loop is done, because the pitch, the length and the tuplet are worked out
        // from several children together.
        pugi::xml_node pitch, rest, unpitched, duration, timeModification;
        for (pugi::xml_node c : n.children()) {
            const char* name = c.name();
            // The first letter picks the few names worth comparing, which saves most string
            // comparisons.
            switch (name[0]) {
                case 'a': if (!std::strcmp(name, "accidental")) note.accidental = c.child_value(); break;
                case 'c':
                    if (!std::strcmp(name, "chord")) note.chord = true;
                    else if (!std::strcmp(name, "cue")) note.cue = true;
                    break;
                case 'd':
                    if (!std::strcmp(name, "duration")) duration = c;
                    else if (!std::strcmp(name, "dot")) ++note.dots;
                    break;
                case 'g': if (!std::strcmp(name, "grace")) note.grace = true; break;
                case 'n':
                    if (!std::strcmp(name, "notations"))
                        for (pugi::xml_node tied : c.children("tied")) Tie(note, tied);
                    break;
                case 'p': if (!std::strcmp(name, "pitch")) pitch = c; break;
                case 'r': if (!std::strcmp(name, "rest")) rest = c; break;
                case 's':
                    if (!std::strcmp(name, "staff")) note.staff = int(std::clamp<long long>(WholeOf(c, 1), 1, 99));
                    break;
                case 't':
                    if (!std::strcmp(name, "type")) note.type = c.child_value();
                    else if (!std::strcmp(name, "tie")) Tie(note, c);
                    else if (!std::strcmp(name, "time-modification")) timeModification = c;
                    break;
                case 'u': if (!std::strcmp(name, "unpitched")) unpitched = c; break;
                case 'v': if (!std::strcmp(name, "voice")) note.voice = int(std::clamp<long long>(WholeOf(c, 1), 0, 99)); break;
                default: break;
            }
        }
        if (pitch) {
            // An unreadable letter counts as C: the step is used as an index into the semitone
            // table by Transposition::Pitch, so -1 must not reach it.
            note.step = std::max(StepOf(pitch.child_value("step")), 0);
            note.alter = int(std::lround(std::clamp(NumberOf(pitch.child_value("alter"), 0), -9.0, 9.0)));
            note.octave = int(std::clamp<long long>(WholeOf(pitch.child("octave"), 4), -1, 10));
            if (transposition.Any()) transposition.Pitch(note.step, note.alter, note.octave);
        } else if (rest) {
            note.rest = true;
            note.measureRest = std::strcmp(rest.attribute("measure").value(), "yes") == 0;
            note.step = StepOf(rest.child_value("display-step"));
            note.octave = int(std::clamp<long long>(WholeOf(rest.child("display-octave"), 4), -1, 10));
        } else {
            // A note with neither pitch nor rest lands here even without an unpitched element;
            // then it has no display step from the file.
            note.unpitched = true;
            if (unpitched) {
                note.step = StepOf(unpitched.child_value("display-step"));
                note.octave = int(std::clamp<long long>(WholeOf(unpitched.child("display-octave"), 4), -1, 10));
            }
        }
        if (timeModification) {
            // 0 where the file leaves a count out; the length below applies the ratio when both
            // counts are above 0.
            note.actualNotes = int(std::clamp<long long>(WholeOf(timeModification.child("actual-notes"), 0), 0, 999));
            note.normalNotes = int(std::clamp<long long>(WholeOf(timeModification.child("normal-notes"), 0), 0, 999));
        }
        if (duration) {
            note.duration = Length(duration);
        } else if (!note.grace) {
            // A length from its type alone, as a file without durations gives it.
            double quarters = TypeQuarters(note.type, note.dots);
            // A triplet eighth, 3 in the time of 2, is 0.5 * 2 / 3 of a quarter: 4 when the common
            // count is 12.
            if (note.actualNotes > 0 && note.normalNotes > 0) quarters *= double(note.normalNotes) / note.actualNotes;
            note.duration = std::llround(quarters * double(common));
        }
        // Also when the file gives a grace note a duration, so that it cannot move position.
        if (note.grace) note.duration = 0;
        const pugi::xml_attribute d = n.attribute("dynamics");
        note.dynamics = d ? std::max(NumberOf(d.value(), -1), -1.0) : dynamics;
        // A chord note begins with the note before it and takes no time of
        // its own; a grace note takes none either.
        if (note.chord) {
            // position has already moved past the chord's first note, so its start is remembered
            // in lastStart. The chord note keeps its own duration.
            note.start = lastStart;
        } else {
            note.start = position;
            lastStart = position;
            position += note.duration;
        }
        return note;
    }

    static void Tie(ScoreNote& note, pugi::xml_node tie) {
        const char* type = tie.attribute("type").value();
        // Added to the flags, not set: a note can have a stop and a start in separate elements,
        // and both tie and tied report here.
        note.tieStart |= std::strcmp(type, "start") == 0;
        note.tieStop |= std::strcmp(type, "stop") == 0;
    }

    void Measure(pugi::xml_node m, long long start) {
        ScoreMeasure measure;
        measure.number = m.attribute("number").value();
        measure.implicit = std::strcmp(m.attribute("implicit").value(), "yes") == 0;
        measure.start = start;
        position = start;
        long long end = start, lastStart = start;
        for (pugi::xml_node c : m.children()) {
            const char* name = c.name();
            // In file order, since each child takes effect at the position the ones before it
            // left. A backup goes no further than the start of the measure.
            if (!std::strcmp(name, "note")) measure.notes.push_back(Note(c, lastStart));
            else if (!std::strcmp(name, "backup")) position = std::max(start, position - Length(c.child("duration")));
            else if (!std::strcmp(name, "forward")) position += Length(c.child("duration"));
            else if (!std::strcmp(name, "attributes")) Attributes(c);
            else if (!std::strcmp(name, "direction")) Direction(c);
            else if (!std::strcmp(name, "sound")) Sound(c);
            // The furthest point reached, not the last one. After four quarters, a backup of four
            // and a second voice of two, position stands at 2 but the measure is 4 long.
            end = std::max(end, position);
        }
        measure.length = end - start;
        // Stored even when damaged is set: the refusal takes the measure's number from here.
        part.measures.push_back(std::move(measure));
    }
};

ScoreRead Refused(const std::string& reason) {
    ScoreRead r;
    r.reason = reason;
    return r;
}

// Takes the first score-instrument and the first midi-instrument of each part. pugixml answers a
// missing element with an empty node and empty text, so the names need no checks.
void ReadPartList(pugi::xml_node list, std::vector<ScorePart>& parts) {
    for (pugi::xml_node sp : list.children("score-part")) {
        ScorePart part;
        part.id = sp.attribute("id").value();
        part.name = sp.child_value("part-name");
        pugi::xml_node si = sp.child("score-instrument");
        part.instrumentName = si.child_value("instrument-name");
        part.instrumentSound = si.child_value("instrument-sound");
        if (pugi::xml_node mi = sp.child("midi-instrument")) {
            // 0 where the file gives no channel or program, which WritePartList leaves out again.
            part.midiChannel = int(std::clamp<long long>(WholeOf(mi.child("midi-channel"), 0), 0, 16));
            part.midiProgram = int(std::clamp<long long>(WholeOf(mi.child("midi-program"), 0), 0, 128));
            part.midiUnpitched = bool(mi.child("midi-unpitched"));
            // Set just when the element is there, so that ScorePart's default still tells a part
            // without a volume from one at 0.
            if (mi.child("volume")) part.volume = std::clamp(NumberOf(mi.child_value("volume"), 100), 0.0, 100.0);
        }
        parts.push_back(std::move(part));
    }
}

}  // namespace

std::string MusicXmlText(const Score& score) {
    XmlText x;
    x.out.reserve(256 * 1024);
    x.out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n";
    x.Start("score-partwise", {{"version", "4.0"}});
    if (!score.title.empty()) {
        x.Start("work");
        x.Leaf("work-title", score.title);
        x.End("work");
    }
    if (!score.software.empty()) {
        x.Start("identification");
        x.Start("encoding");
        x.Leaf("software", score.software);
        x.End("encoding");
        x.End("identification");
    }
    x.Start("part-list");
    for (const ScorePart& part : score.parts) WritePartList(x, part);
    x.End("part-list");
    for (size_t i = 0; i < score.parts.size(); ++i) {
        const ScorePart& part = score.parts[i];
        x.Start("part", {{"id", part.id}});
        for (size_t m = 0; m < part.measures.size(); ++m) {
            const ScoreMeasure& measure = part.measures[m];
            x.Start("measure", {{"number", measure.number}});
            // Every part needs its own attributes, but the tempo belongs to the score and is
            // written once, in the first part.
            if (m == 0) {
                WriteAttributes(x, score, part);
                if (i == 0 && !score.tempos.empty()) WriteTempo(x, score.tempos[0]);
            }
            for (const ScoreNote& n : measure.notes) WriteNote(x, n);
            if (measure.finalBar) {
                x.Start("barline", {{"location", "right"}});
                x.Leaf("bar-style", "light-heavy");
                x.End("barline");
            }
            x.End("measure");
        }
        x.End("part");
    }
    x.End("score-partwise");
    // A member of a local is not moved by itself on return; without the move the whole text would
    // be copied.
    return std::move(x.out);
}

ScoreRead ReadMusicXml(const std::string& text) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed)
        return Refused(std::string("the file is no XML: ") + parsed.description() + " at byte " +
                       std::to_string(parsed.offset));
    const pugi::xml_node root = doc.document_element();
    const std::string kind = root.name();
    // In that layout the measures hold the parts, while the code below looks for parts that hold
    // measures.
    if (kind == "score-timewise") return Refused("score-timewise MusicXML is not read (only score-partwise)");
    if (kind != "score-partwise") return Refused("not a MusicXML score (its root is <" + kind + ">)");
    ScoreRead read;
    Score& score = read.score;
    score.title = root.child("work").child_value("work-title");
    if (score.title.empty()) score.title = root.child_value("movement-title");
    score.software = root.child("identification").child("encoding").child_value("software");
    const long long common = CommonDivisions(root);
    // Fits an int, as CommonDivisions stays at or below a million.
    score.divisions = int(common);
    std::vector<ScorePart> listed;
    ReadPartList(root.child("part-list"), listed);
    // Measure by measure across the parts: each starts where the longest
    // part's measure before it ended, so that the parts stay together.
    std::vector<std::vector<pugi::xml_node>> measures;
    // The order is that of the part elements, not of the part list. A part the list does not name
    // is read with default settings, and a listed one without a part element is left out.
    for (pugi::xml_node p : root.children("part")) {
        const std::string id = p.attribute("id").value();
        auto it = std::find_if(listed.begin(), listed.end(), [&](const ScorePart& s) { return s.id == id; });
        score.parts.push_back(it != listed.end() ? *it : ScorePart{});
        score.parts.back().id = id;
        measures.emplace_back(p.children("measure").begin(), p.children("measure").end());
    }
    // Filled after score.parts is complete: a reader refers to its element, and a push_back could
    // move the elements away.
    std::vector<PartReader> readers;
    size_t most = 0;
    for (size_t i = 0; i < score.parts.size(); ++i) {
        readers.emplace_back(score, score.parts[i], common);
        most = std::max(most, measures[i].size());
    }
    long long start = 0;
    for (size_t m = 0; m < most; ++m) {
        long long longest = 0;
        for (size_t i = 0; i < readers.size(); ++i) {
            // A part with fewer measures just ends; the others go on.
            if (m >= measures[i].size()) continue;
            readers[i].Measure(measures[i][m], start);
            const ScorePart& part = score.parts[i];
            if (!readers[i].damaged.empty())
                return Refused("part '" + part.id + "' measure " + part.measures.back().number + ": " +
                               readers[i].damaged);
            longest = std::max(longest, part.measures.back().length);
        }
        // With measures 48 and 36 long, the next one starts 48 later in both parts.
        start += longest;
    }
    // Without parts there were no measures either, so the loops above did nothing.
    if (score.parts.empty()) return Refused("the score has no parts");
    read.ok = true;
    return read;
}
