#include "import/score_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

#include "formats/musicxml_file.h"
#include "formats/mxl_file.h"
#include "host/files/posix_files.h"

namespace {

constexpr int kNaturalSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kPercussionChannel = 10;

std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

MusicRead Refused(const std::string& reason) {
    MusicRead r;
    r.reason = reason;
    return r;
}

// Words of instrument names, the more particular first, and the General
// MIDI program each names.
struct NamedProgram {
    const char* word;
    int program;
};
constexpr NamedProgram kNamedPrograms[] = {
    {"harpsichord", 7}, {"celesta", 9},      {"glockenspiel", 10}, {"vibraphone", 12}, {"marimba", 13},
    {"xylophone", 14},  {"accordion", 22},   {"harmonica", 23},    {"organ", 20},      {"piano", 1},
    {"keyboard", 1},    {"banjo", 106},      {"mandolin", 26},     {"ukulele", 25},    {"electric guitar", 28},
    {"guitar", 25},     {"contrabass", 44},  {"double bass", 44},  {"electric bass", 34}, {"bass guitar", 34},
    {"violoncello", 43}, {"cello", 43},      {"viola", 42},        {"violin", 41},     {"fiddle", 41},
    {"harp", 47},       {"timpani", 48},     {"strings", 49},      {"string", 49},     {"choir", 53},
    {"voice", 53},      {"vocal", 53},       {"soprano", 53},      {"mezzo", 53},      {"tenor sax", 67},
    {"baritone sax", 68}, {"soprano sax", 65}, {"sax", 66},        {"trumpet", 57},    {"cornet", 57},
    {"flugelhorn", 57}, {"trombone", 58},    {"tuba", 59},         {"euphonium", 59},  {"horn", 61},
    {"oboe", 69},       {"english horn", 70}, {"cor anglais", 70}, {"bassoon", 71},    {"clarinet", 72},
    {"piccolo", 73},    {"flute", 74},       {"recorder", 75},     {"pan flute", 76},  {"whistle", 79},
    {"alto", 53},       {"tenor", 53},       {"baritone", 53},     {"bass", 33},       {"synth", 81},
};

// The velocity a note plays at: its dynamics (percent of forte, velocity
// 90), else its part's volume (percent of the loudest), else the editor's
// 100.
int VelocityOf(const ScoreNote& n, const ScorePart& part) {
    double v = 100;
    if (n.dynamics >= 0) v = n.dynamics * 0.9;
    else if (part.volume >= 0) v = part.volume * 1.27;
    return int(std::clamp<long>(std::lround(v), 1, 127));
}

// The accidental a note shows, where it agrees with its alteration.
bool ShowsItsAccidental(const ScoreNote& n) {
    return (n.accidental == "sharp" && n.alter == 1) || (n.accidental == "flat" && n.alter == -1) ||
           (n.accidental == "natural" && n.alter == 0);
}

// What a reader takes a letter to be without a sign: the key signature's,
// or the sign before it on that letter and octave in the measure (on its
// staff). A sign shown where it says nothing new is a courtesy sign, which
// the song keeps; one the reader needs is the song's too where its key
// signature does not give the note.
struct SignsInForce {
    const Score& score;
    std::map<std::tuple<int, int, int>, int> carried;  // (staff, letter, octave) -> alteration

    int KeyAlter(int letter, long long at) const {
        int fifths = 0;
        for (const ScoreKey& k : score.keys)
            if (k.at <= at) fifths = k.fifths;
        static constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
        for (int i = 0; i < std::min(fifths, 7); ++i)
            if (kSharpOrder[i] == letter) return 1;
        for (int i = 0; i < std::min(-fifths, 7); ++i)
            if (kSharpOrder[6 - i] == letter) return -1;
        return 0;
    }
    // Whether the note's sign is a courtesy one; it holds for what follows.
    bool Courtesy(const ScoreNote& n) {
        const auto at = std::make_tuple(n.staff, n.step, n.octave);
        const auto was = carried.find(at);
        const int expected = was != carried.end() ? was->second : KeyAlter(n.step, n.start);
        carried[at] = n.alter;
        return ShowsItsAccidental(n) && n.alter == expected;
    }
};

bool PercussionPart(const ScorePart& part) {
    return part.midiChannel == kPercussionChannel || part.midiUnpitched || part.clefSign == 'p';
}

int ProgramOf(const ScorePart& part) {
    if (part.midiProgram > 0) return part.midiProgram;
    for (const std::string& name : {part.name, part.instrumentName, part.instrumentSound})
        if (int program = ProgramOfInstrumentName(name)) return program;
    return 0;
}

// The parts of the events: one for each voice on each staff of each part of
// the score, in the order they first appear; percussion apart.
struct Parts {
    MusicEvents& music;
    std::map<std::tuple<size_t, int, int, bool>, int> index;

    int Of(size_t scorePart, const ScorePart& part, const ScoreNote& n, bool percussion) {
        auto [at, added] = index.try_emplace({scorePart, n.staff, n.voice, percussion}, int(music.parts.size()));
        if (added) {
            ImportedPart p;
            p.track = int(scorePart) + 1;
            p.channel = part.midiChannel > 0 ? part.midiChannel - 1 : int(scorePart % 16);
            p.program = ProgramOf(part) - 1;
            p.percussion = percussion;
            p.name = host::ShownText(part.name);
            music.parts.push_back(p);
        }
        return at->second;
    }
};

// The first key, time and tempo; the later ones that change them counted.
void TakeSettings(const Score& score, MusicEvents& m) {
    for (size_t i = 0; i < score.tempos.size(); ++i) {
        if (i == 0) {
            m.hasTempo = true;
            m.microsPerQuarter = uint32_t(std::clamp(std::lround(60e6 / score.tempos[0].perMinute), 1L, 0xFFFFFFL));
        } else if (score.tempos[i].perMinute != score.tempos[i - 1].perMinute) {
            ++m.laterTempos;
        }
    }
    for (size_t i = 0; i < score.times.size(); ++i) {
        const ScoreTime& t = score.times[i];
        if (i == 0) {
            m.hasTimeSignature = t.beats > 0;
            m.numerator = t.beats, m.denominator = t.beatType;
        } else if (t.beats != score.times[i - 1].beats || t.beatType != score.times[i - 1].beatType) {
            ++m.laterTimeSignatures;
        }
    }
    for (size_t i = 0; i < score.keys.size(); ++i) {
        const int fifths = score.keys[i].fifths;
        if (i == 0) {
            m.hasKeySignature = fifths >= -7 && fifths <= 7;
            m.sharps = fifths;
        } else if (fifths != score.keys[i - 1].fifths) {
            ++m.laterKeySignatures;
        }
    }
}

// A pickup measure lasts less than its time signature: the score is moved
// on by the time it lacks, so that bar lines fall where they are written.
long long PickupShift(const Score& score) {
    if (score.parts.empty() || score.parts[0].measures.size() < 2) return 0;
    const ScoreMeasure& first = score.parts[0].measures[0];
    const ScoreTime time = score.times.empty() ? ScoreTime{} : score.times[0];
    if (!first.implicit || time.beats <= 0) return 0;
    const long long full = 4LL * score.divisions * time.beats / time.beatType;
    return first.length > 0 && first.length < full ? full - first.length : 0;
}

}  // namespace

int ProgramOfInstrumentName(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::replace(lower.begin(), lower.end(), '.', ' ');
    for (const NamedProgram& n : kNamedPrograms)
        if (lower.find(n.word) != std::string::npos) return n.program;
    return 0;
}

MusicRead ReadScoreMusic(const std::string& bytes, bool compressed, std::vector<std::string>& report) {
    std::string text = bytes;
    if (compressed) {
        const MxlRead mxl = ReadMxlFile(bytes);
        if (!mxl.ok) return Refused(mxl.reason);
        text = mxl.scoreText;
    }
    const ScoreRead read = ReadMusicXml(text);
    if (!read.ok) return Refused(read.reason);
    const Score& score = read.score;
    MusicRead out;
    MusicEvents& m = out.music;
    m.ticksPerQuarter = std::max(score.divisions, 1);
    TakeSettings(score, m);
    const long long shift = PickupShift(score);
    Parts parts{m, {}};
    int grace = 0, cue = 0;
    for (size_t i = 0; i < score.parts.size(); ++i) {
        const ScorePart& part = score.parts[i];
        const bool percussionPart = PercussionPart(part);
        for (const ScoreMeasure& measure : part.measures) {
            SignsInForce signs{score, {}};
            for (const ScoreNote& n : measure.notes) {
                if (n.grace) {
                    ++grace;
                    continue;
                }
                if (n.cue) {
                    ++cue;
                    continue;
                }
                const bool percussion = percussionPart || n.unpitched;
                const int at = parts.Of(i, part, n, percussion);
                const uint64_t start = uint64_t(n.start + shift), end = start + uint64_t(std::max(n.duration, 0LL));
                if (n.rest) {
                    if (end > start) m.parts[size_t(at)].rests.push_back({start, end, n.step, n.octave});
                    continue;
                }
                if (end <= start) {
                    ++m.emptyNotes;
                    continue;
                }
                ImportedNote note;
                note.start = start, note.end = end, note.part = at;
                note.velocity = VelocityOf(n, part);
                const int step = std::clamp(n.step, 0, 6);
                int key = 12 * (n.octave + 1) + kNaturalSemitone[step] + n.alter;
                while (key < 0) key += 12;
                while (key > 127) key -= 12;
                note.key = key;
                if (n.alter >= -2 && n.alter <= 2) note.letter = step, note.alter = n.alter;
                note.accidentalShown = signs.Courtesy(n);
                note.tiedToNext = n.tieStart;
                m.notes.push_back(note);
            }
        }
    }
    if (shift) report.push_back("The first measure, a pickup, begins after rests");
    if (grace) report.push_back(Count(grace, "grace note", "grace notes") + " left out");
    if (cue) report.push_back(Count(cue, "cue note", "cue notes") + " left out");
    out.ok = true;
    return out;
}
