// MIDI files written from text by csvmidi and imported: the song each makes
// and every line of its report; files that are refused, with their reason,
// leave the song as it was.
#include <gtest/gtest.h>

#include "import_fixture.h"
#include "import/song_import.h"

namespace {

using namespace importtest;

// 96 ticks to the quarter: a sixteenth is 24 ticks, a 4/4 measure 384.
// Notes of {key, from, to} in ticks, on one channel.
TrackText Notes(std::initializer_list<std::array<long, 3>> notes, int channel = 0) {
    TrackText t;
    const std::string c = ", " + std::to_string(channel) + ", ";
    for (const auto& [key, from, to] : notes) {
        // Each note becomes two events at absolute ticks, in list order. MidiCsv sorts by time but
        // keeps equal times in that order, so for {60, 0, 96} followed by {62, 96, 192} the off at
        // 96 comes before the on at 96. The velocity is the same for every note, which keeps the
        // median velocity line out of the report.
        t.push_back(std::to_string(from) + ", Note_on_c" + c + std::to_string(key) + ", 100");
        t.push_back(std::to_string(to) + ", Note_off_c" + c + std::to_string(key) + ", 0");
    }
    return t;
}

// The first track of most cases: 500000 microseconds a quarter is 120 quarters a minute, and the
// time signature's second value is a power of two, so 4, 2 means 4/4. The key signature matters
// even to cases about something else, because a file without one gets a report line of its own.
TrackText Conductor(TrackText extra = {}, bool signatures = true) {
    TrackText t = {"0, Tempo, 500000"};
    if (signatures) {
        t.push_back("0, Time_signature, 4, 2, 24, 8");
        t.push_back("0, Key_signature, 0, \"major\"");
    }
    t.insert(t.end(), extra.begin(), extra.end());
    return t;
}

// One file and all that is expected of it. The tracks are in ticks, the expected voices in
// sixteenths from the start of the song. The signature is the model's index: 1 for 4/4, 3 for 6/8.
struct SongCase {
    const char* name;
    std::vector<TrackText> tracks;
    int signature, tempo, measures;
    std::vector<std::vector<Sounding>> voices;  // every voice's notes; empty: only counted
    int voiceCount;
    std::vector<std::string> changes;  // the report after its summary
};

// Quarter notes end to end on one key, so a part made here needs one voice only. Eleven of them
// fill two measures and three quarters, hence the 3 measures expected of the eleven parts.
TrackText ManyNotes(int count, int key) {
    TrackText t;
    for (int i = 0; i < count; ++i)
        for (const std::string& line : Notes({{key, 96L * i, 96L * i + 96}})) t.push_back(line);
    return t;
}

// Part n has n notes of key 50 + n. The differing counts leave no tie about which two parts go,
// those of 1 and 2 notes, and the key tells which part a voice came from.
std::vector<TrackText> ElevenParts() {
    std::vector<TrackText> tracks = {Conductor()};
    for (int part = 1; part <= 11; ++part) tracks.push_back(ManyNotes(part, 50 + part));
    return tracks;
}

// A half note opens each measure but the 60th, whose note lasts from 59 * 384 to 62 * 384. It has
// to be shortened at the cut, while the ten notes of measures 61 to 70 are left out. It overlaps
// the next two notes only past the cut, so one voice is still enough.
std::vector<TrackText> SeventyMeasures() {
    TrackText t;
    for (long m = 0; m < 70; ++m) {
        const long to = m == 59 ? 62 * 384 : m * 384 + 192;  // the 60th runs into measure 62
        for (const std::string& line : Notes({{m == 59 ? 62 : 60, m * 384, to}})) t.push_back(line);
    }
    return {Conductor(), t};
}

const SongCase kSongCases[] = {
    {"OverlappingNotesSplitIntoVoicesHighestFirst",
     {Conductor(), Notes({{60, 0, 192}, {64, 96, 288}, {67, 96, 192}})},
     1, 120, 1,
     {{{60, 0, 8}}, {{67, 4, 4}}, {{64, 4, 8}}},
     3, {}},
    {"LinesKeepTheirVoices",  // D4 goes on from C4, not into the free voice of G4
     {Conductor(), Notes({{67, 0, 96}, {60, 0, 96}, {62, 96, 192}, {69, 192, 288}})},
     1, 120, 1,
     {{{67, 0, 4}, {69, 8, 4}}, {{60, 0, 4}, {62, 4, 4}}},
     2, {}},
    {"TripletLandsOnTheNearestSixteenths",
     {Conductor(), Notes({{72, 0, 32}, {74, 32, 64}, {76, 64, 96}})},
     1, 120, 1,
     {{{72, 0, 1}, {74, 1, 2}, {76, 3, 1}}},
     1, {"4 note starts and ends moved to the nearest sixteenth (at most 0.33)"}},
    {"NoteAcrossTheBarLine",
     {Conductor(), Notes({{60, 288, 480}})},
     1, 120, 2,
     {{{60, 12, 8}}},
     1, {}},
    {"PercussionTrackLeftOut",
     {Conductor(), Notes({{60, 0, 96}}), Notes({{36, 0, 48}, {38, 96, 144}, {42, 192, 240}}, 9)},
     1, 120, 1,
     {{{60, 0, 4}}},
     1, {"Percussion left out: 3 notes"}},
    {"KeysTenAndHundredTwentyMoveByOctaves",
     {Conductor(), Notes({{10, 0, 96}, {120, 96, 192}})},
     1, 120, 1,
     {{{34, 0, 4}, {96, 4, 4}}},
     1, {"2 notes moved by octaves into octaves 1-7"}},
    {"RepeatedKeyOffAtItsStrikeIsTheEndedNotes",
     {Conductor(), {"0, Note_on_c, 0, 60, 100", "96, Note_on_c, 0, 60, 100", "96, Note_off_c, 0, 60, 0",
                    "192, Note_off_c, 0, 60, 0"}},
     1, 120, 1,
     {{{60, 0, 4}, {60, 4, 4}}},
     1, {}},
    {"OverlappingRepeatedKeyEndsAtTheStrike",  // the first note-off is the first note's
     {Conductor(), {"0, Note_on_c, 0, 60, 100", "96, Note_on_c, 0, 60, 100", "120, Note_off_c, 0, 60, 0",
                    "192, Note_off_c, 0, 60, 0"}},
     1, 120, 1,
     {{{60, 0, 4}, {60, 4, 4}}},
     1, {}},
    {"RepeatedKeyWithoutTheFirstNoteOff",  // the one note-off is the second note's
     {Conductor(), {"0, Note_on_c, 0, 60, 100", "96, Note_on_c, 0, 60, 100", "192, Note_off_c, 0, 60, 0",
                    "384, Note_on_c, 0, 62, 100", "480, Note_off_c, 0, 62, 0"}},
     1, 120, 2,
     {{{60, 0, 4}, {60, 4, 4}, {62, 16, 4}}},
     1, {}},
    {"ShortNotesSoundASixteenthOrAreSwallowed",
     {Conductor(), Notes({{62, 90, 96}, {64, 96, 192}, {67, 192, 200}})},  // a grace note, a staccato
     1, 120, 1,
     {{{64, 4, 4}, {67, 8, 1}}},
     1, {"2 note starts and ends moved to the nearest sixteenth (at most 0.33)",
         "1 note shorter than half a sixteenth left out, where others start"}},
    {"ElevenPartsKeepTheNineWithTheMostNotes",
     ElevenParts(), 1, 120, 3, {}, 9,
     {"2 parts left out, 9 voices at most: 3 notes"}},
    {"SeventyMeasuresAreCutAtSixty",
     SeventyMeasures(), 1, 120, 60, {}, 1,
     {"Cut after 60 measures: 10 notes left out, 1 shortened"}},
    {"LaterTempoChangesLeftOut",
     {{"0, Tempo, 400000", "384, Tempo, 300000", "768, Tempo, 400000", "768, Tempo, 400000"},
      Notes({{60, 0, 96}})},
     1, 144, 1,
     {{{60, 0, 4}}},
     1, {"2 later tempo changes left out", "No key signature: C major, the key of the most notes"}},
    {"SlowTempoHeldAtTen",
     {{"0, Tempo, 1500000", "0, Key_signature, 0, \"major\""}, Notes({{60, 0, 96}})},
     1, 10, 1, {}, 1,
     {"Tempo of 40 quarter notes a minute held at 10"}},
    {"FiveFourBecomesFourFour",
     {{"0, Time_signature, 5, 2, 24, 8", "0, Key_signature, 0, \"major\""}, Notes({{60, 0, 480}})},
     1, 120, 2,
     {{{60, 0, 20}}},
     1, {"Time signature 5/4 is none of 4/4 3/4 6/8 2/4: 4/4"}},
    {"SixEightKeepsItsMeasures",
     {{"0, Time_signature, 6, 3, 36, 8", "0, Key_signature, 0, \"major\""}, Notes({{60, 0, 288}, {62, 288, 576}})},
     3, 120, 2,
     {{{60, 0, 12}, {62, 12, 12}}},
     1, {}},
};

// The fixture is built anew for each case, so every import starts from a freshly started program
// and an empty directory of its own.
struct SongCases : ImportTest, ::testing::WithParamInterface<SongCase> {};

TEST_P(SongCases, MakeTheSongAndReportEachChange) {
    const SongCase& c = GetParam();
    const ImportResult r = Import(WriteMidi(dir, "tune.mid", MidiCsv(c.tracks)));
    ASSERT_TRUE(r.Ok()) << r.refusal;
    EXPECT_EQ(p->song.SignatureIndex, c.signature);
    EXPECT_EQ(p->song.Tempo, c.tempo);
    // The tempo field is not quarters a minute; the scale is what sets the speed. A file at 150
    // quarters a minute is expected as tempo 144, scale 96, since 96 * 150 equals 120 * 120. At 40
    // the scale would have to be 360, which is why that case is held at tempo 10, scale 230.
    EXPECT_EQ(p->song.DurationScale, 240 - c.tempo);
    EXPECT_EQ(p->song.MeasureCount, c.measures);
    EXPECT_EQ(p->song.VoicesUsed, c.voiceCount);
    // Runs over the voices the case lists, so a case with an empty list checks their number alone.
    for (size_t v = 0; v < c.voices.size(); ++v) EXPECT_EQ(SoundingNotes(*p, int(v) + 1), c.voices[v]) << "voice " << v + 1;
    EXPECT_EQ(Changes(r), c.changes);
    // This comes last because it reads the song's own file back into the program, replacing the
    // song that the checks above look at.
    ExpectSongTheModelHolds(*p);
}

// The case name becomes part of the test name, so names must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Files, SongCases, ::testing::ValuesIn(kSongCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A format 0 file of two channels gives two parts.
TEST_F(ImportTest, FormatZeroChannelsAreParts) {
    // Everything goes into one track, the conductor's events first. The parts can then be told
    // apart by channel alone, 0 and 3, and become voices 1 and 2.
    TrackText t = Conductor();
    for (auto part : {Notes({{72, 0, 384}}, 0), Notes({{48, 0, 384}}, 3)}) t.insert(t.end(), part.begin(), part.end());
    ASSERT_TRUE(Import(WriteMidi(dir, "zero.mid", MidiCsv({t}, 96, 0))).Ok());
    EXPECT_EQ(p->song.VoicesUsed, 2);
    EXPECT_EQ(SoundingNotes(*p, 1), (std::vector<Sounding>{{72, 0, 16}}));
    EXPECT_EQ(SoundingNotes(*p, 2), (std::vector<Sounding>{{48, 0, 16}}));
}

// Which parts stay is decided by their number of notes, but the voices are numbered in the order
// of the file. Were they numbered by size, the part of 11 notes would be voice 1 instead of voice
// 9.
TEST_F(ImportTest, ElevenPartsKeepTheFileOrderOfThoseKept) {
    ASSERT_TRUE(Import(WriteMidi(dir, "eleven.mid", MidiCsv(ElevenParts()))).Ok());
    // Parts of 1 and 2 notes are left out; voice 1 is the part of 3 notes.
    EXPECT_EQ(SoundingNotes(*p, 1).size(), 3u);
    EXPECT_EQ(SoundingNotes(*p, 1)[0].key, 53);
    EXPECT_EQ(SoundingNotes(*p, 9).size(), 11u);
}

// Ties across the bar line, rests for the gaps, the notes standing where
// they fall in the measure.
TEST_F(ImportTest, MeasuresAreWrittenWithTiesRestsAndLaidOutInProportion) {
    // A code is a modifier, an octave and a two-digit index made of 12 times the length class,
    // plus the semitone, plus 1. In T449 index 49 is class 4, a quarter, on semitone 0, so a C
    // tied on. In 487 the index gives class 7, a sixteenth, on semitone 2, a D.
    ASSERT_TRUE(Import(WriteMidi(dir, "bar.mid", MidiCsv({Conductor(), Notes({{60, 288, 480}, {62, 576, 600}})}))).Ok());
    // Measure 1: a dotted half rest, then C4 tied over the bar (a quarter
    // each side); measure 2: the quarter, a quarter rest, D4 a sixteenth,
    // rests to the end.
    EXPECT_EQ(SlotCode(p->song.MeasureNotes[1][1], 2), "R424");
    // A note starting p sixteenths into a 4/4 measure stands in slot 2 + p * 22 / 16, rounded
    // down: 12 gives slot 18, 4 gives slot 7 and 8 gives slot 13.
    EXPECT_EQ(SlotCode(p->song.MeasureNotes[1][1], 2 + 12 * 22 / 16), "T449");
    EXPECT_EQ(SlotCode(p->song.MeasureNotes[1][2], 2), " 449");
    EXPECT_EQ(SlotCode(p->song.MeasureNotes[1][2], 2 + 4 * 22 / 16), "R460");
    EXPECT_EQ(SlotCode(p->song.MeasureNotes[1][2], 2 + 8 * 22 / 16), " 487");
}

// The fullest measure there is: by the same proportion each sixteenth moves on by 1.375 slots, so
// no two share one. The first falls in slot 2 and the last in 2 + 15 * 22 / 16, which is 22.
TEST_F(ImportTest, SixteenSixteenthsTakeSixteenSlotsInOrder) {
    TrackText t;
    for (long i = 0; i < 16; ++i)
        for (const std::string& line : Notes({{60 + i % 12, 24 * i, 24 * i + 24}})) t.push_back(line);
    ASSERT_TRUE(Import(WriteMidi(dir, "fast.mid", MidiCsv({Conductor(), t}))).Ok());
    int codes = 0, lastSlot = 0;
    for (int slot = 1; slot <= kSlots; ++slot)
        if (SlotCode(p->song.MeasureNotes[1][1], slot) != "    ") ++codes, lastSlot = slot;
    EXPECT_EQ(codes, 16);
    EXPECT_EQ(lastSlot, 22);  // room after it for a dot or a tie
    EXPECT_EQ(SlotCode(p->song.MeasureNotes[1][1], 1), "    ");  // and before the first for an accidental
}

// A note longer than three tied values sounds again, as the conversion
// joins no more.
TEST_F(ImportTest, LongNotesOfMoreThanThreeValuesAreReported) {
    // Four whole measures are 64 sixteenths. Three tied whole notes sound as one of 48, and the
    // fourth is struck again at 48 for the remaining 16.
    const ImportResult r = Import(WriteMidi(dir, "long.mid", MidiCsv({Conductor(), Notes({{60, 0, 4 * 384}})})));
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(Changes(r), (std::vector<std::string>{"1 long note sounds again after three tied values"}));
    EXPECT_EQ(SoundingNotes(*p, 1), (std::vector<Sounding>{{60, 0, 48}, {60, 48, 16}}));
}

TEST_F(ImportTest, KeySignatureSpellsTheNotes) {
    // D major: F sharp and C sharp plain, F natural with its sign, A sharp on the sharp side.
    const std::vector<TrackText> tracks = {{"0, Key_signature, 2, \"major\"", "0, Time_signature, 4, 2, 24, 8"},
                                           Notes({{66, 0, 96}, {65, 96, 192}, {73, 192, 288}, {70, 288, 384}})};
    ASSERT_TRUE(Import(WriteMidi(dir, "d.mid", MidiCsv(tracks))).Ok());
    EXPECT_TRUE(p->song.KeySharp[LetterF] && p->song.KeySharp[LetterC]);
    // Without modifiers a code still holds the pitch that sounds: 455 is F sharp 4 and 454 is F 4,
    // both quarters. The modifier says only how the note is written, so it is checked apart.
    EXPECT_EQ(StripMeasure(p->song.MeasureNotes[1][1]), "455454550459");  // the codes' pitches
    std::string modifiers;
    // The whole code is compared with four blanks, since a plain note also has a blank as its
    // modifier and testing that character alone would skip it.
    for (int slot = 1; slot <= kSlots; ++slot)
        if (SlotCode(p->song.MeasureNotes[1][1], slot) != "    ") modifiers += SlotCode(p->song.MeasureNotes[1][1], slot)[0];
    EXPECT_EQ(modifiers, " % #");
}

TEST_F(ImportTest, WithoutKeySignatureTheKeyOfTheMostNotes) {
    // D major's notes: A major's would take G sharp, G major's C natural.
    const ImportResult r = Import(WriteMidi(
        dir, "nokey.mid",
        MidiCsv({{"0, Time_signature, 4, 2, 24, 8"},
                 Notes({{62, 0, 96}, {66, 96, 192}, {69, 192, 288}, {73, 288, 384}, {67, 384, 480}})})));
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(Changes(r), (std::vector<std::string>{"No key signature: D major, the key of the most notes"}));
    int sharps = 0, flats = 0;
    // Adds up the flags over all seven letters, so that a sharp or flat too many is found as well
    // as a missing one.
    for (int l = 0; l < 7; ++l) sharps += p->song.KeySharp[l], flats += p->song.KeyFlat[l];
    EXPECT_EQ(sharps, 2);
    EXPECT_EQ(flats, 0);
    EXPECT_TRUE(p->song.KeySharp[LetterF] && p->song.KeySharp[LetterC]);
}

// Velocities 50, 60 and 100 have the median 60 but the mean 70, so the two can't be confused. The
// two notes that differ from 60 are reported. The second program change comes when the last note
// has ended and still counts as left out.
TEST_F(ImportTest, InstrumentAndMedianVelocityPerVoice) {
    TrackText flute = {"0, Program_c, 0, 73", "0, Note_on_c, 0, 72, 50", "96, Note_off_c, 0, 72, 0",
                       "96, Note_on_c, 0, 74, 60", "192, Note_off_c, 0, 74, 0", "192, Note_on_c, 0, 76, 100",
                       "288, Note_off_c, 0, 76, 0", "288, Program_c, 0, 40"};
    const ImportResult r = Import(WriteMidi(dir, "flute.mid", MidiCsv({Conductor(), flute})));
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(p->song.InstrumentNames[p->song.VoiceInstrument[1]], "FLUTEJ");
    EXPECT_EQ(p->song.VoiceInstrumentName[1], "FLUTEJ");
    EXPECT_EQ(p->song.VoiceVelocity[1], 60);
    EXPECT_EQ(Changes(r), (std::vector<std::string>{"1 later program change left out",
                                                    "2 notes play at their voice's median velocity"}));
}

// A track of its own may set the program of a channel whose notes are in
// another.
TEST_F(ImportTest, ProgramOfTheChannelFromAnotherTrack) {
    // The program stands in the conductor's track, which has no notes; it shares only channel 0,
    // the default of Notes, with the track that plays.
    ASSERT_TRUE(Import(WriteMidi(dir, "setup.mid", MidiCsv({Conductor({"0, Program_c, 0, 73"}), Notes({{72, 0, 96}})}))).Ok());
    EXPECT_EQ(p->song.VoiceInstrumentName[1], "FLUTEJ");
}

// Programs count from 1 here but from 0 in a MIDI event: the flute is 74 in this table and 73 in
// the tests above. A match of 0 is the instrument itself, 1 the nearest of its family, 2 no
// relative at all, which gives the piano.
struct ProgramCase {
    const char* name;
    int program;
    const char* instrument;
    int match;
};

// Families are General MIDI's groups of eight. The violin, 41, is in 41 to 48, while the string
// ensembles begin at 49, so STRINGS1 serves program 50 but not the violin.
const ProgramCase kProgramCases[] = {
    {"PianoIsItself", 1, "PIANOJ", 0},
    {"ElectricPianoTheNearestPiano", 5, "PIANOJ", 1},
    {"FrenchHornTheNearestBrass", 61, "TUBA1", 1},
    {"ViolinHasNoStringOfItsFamily", 41, "PIANOJ", 2},
    {"StringEnsembleTwoTheFirst", 50, "STRINGS1", 1},
    {"FluteItself", 74, "FLUTEJ", 0},
    {"GunshotHasNoFamily", 128, "PIANOJ", 2},
    {"SteelDrumsTheNearestPercussive", 115, "BDRUM1", 1},
};

struct ProgramCases : ImportTest, ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramCases, FindTheResidentInstrument) {
    // Starts at a value that is no result, so a search that leaves it unset fails the check.
    int match = -1;
    const int slot = InstrumentForProgram(p->song, GetParam().program, match);
    EXPECT_EQ(p->song.InstrumentNames[slot], GetParam().instrument);
    EXPECT_EQ(match, GetParam().match);
}

INSTANTIATE_TEST_SUITE_P(GeneralMidi, ProgramCases, ::testing::ValuesIn(kProgramCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Refused files -------------------------------------------------------

std::string ValidMidi(const WorkDir& dir) {
    // A sound file of two tracks that the damaged cases change byte by byte. The offsets they use
    // are those of the 14-byte header: 10 and 11 hold the number of tracks, 12 and 13 the
    // division.
    return ReadBytes(WriteMidi(dir, "valid.mid", MidiCsv({Conductor(), Notes({{60, 0, 96}, {62, 96, 192}})})));
}

// The bytes come from a function because most cases need the test's directory to run csvmidi in.
// The lambdas of the table must capture nothing to fit this pointer.
struct RefusedCase {
    const char* name;
    std::string (*bytes)(const WorkDir&);
    const char* reason;
};

const RefusedCase kRefusedCases[] = {
    {"FormatTwo",
     [](const WorkDir& d) { return ReadBytes(WriteMidi(d, "two.mid", MidiCsv({Notes({{60, 0, 96}})}, 96, 2))); },
     "format 2 MIDI files are not read"},
    {"Truncated",
     [](const WorkDir& d) {
         std::string b = ValidMidi(d);
         // The length in track 2's header still counts the five bytes cut off, so the track
         // reaches past the end of the file.
         return b.substr(0, b.size() - 5);
     },
     "the file ends inside track 2"},
    {"SmpteTime",
     [](const WorkDir& d) {
         std::string b = ValidMidi(d);
         // The high bit of the division marks SMPTE time; 0xE7 is -25 as a signed byte.
         b[12] = char(0xE7), b[13] = 0x28;  // 25 frames of 40 ticks
         return b;
     },
     "SMPTE time is not read"},
    {"TracksMissing",
     [](const WorkDir& d) {
         std::string b = ValidMidi(d);
         // The header now promises three tracks where two follow.
         b[11] = 3;
         return b;
     },
     "the file ends before track 3"},
    {"DataByteWithoutStatus",
     [](const WorkDir&) {
         // The length is given because the text contains zero bytes, at the first of which a plain
         // string would end. After the delta time of 0 comes 0x3C, a data byte with no earlier
         // status it could continue.
         return std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\x3c\x40\0", 26);
     },
     "track 1 is damaged"},
    {"EventPastTheTrackEnd",
     [](const WorkDir&) {
         // The track claims 3 bytes, but its note-on needs 4 with the delta time. The velocity is
         // there in the file, yet outside the track.
         return std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\3\0\x90\x3c\x40", 26);
     },
     "track 1 is damaged"},
    {"NotMidi", [](const WorkDir&) { return std::string("RIFF....WAVEfmt "); }, "not a MIDI file"},
    {"Empty", [](const WorkDir&) { return std::string(); }, "not a MIDI file"},
    {"OnlyPercussion",
     [](const WorkDir& d) { return ReadBytes(WriteMidi(d, "drums.mid", MidiCsv({Notes({{36, 0, 96}}, 9)}))); },
     "the file holds only percussion"},
    {"NoNotes",
     [](const WorkDir& d) { return ReadBytes(WriteMidi(d, "quiet.mid", MidiCsv({Conductor()}))); },
     "the file holds no notes"},
};

struct RefusedCases : ImportTest, ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedCases, GiveTheirReasonAndLeaveTheSong) {
    // A real song is loaded first, so that an import that changes anything before it refuses shows
    // up when the song's bytes are compared at the end.
    ASSERT_TRUE(ReadSongText(*p, SongText(FourQuarters())));
    const std::string before = SongFileBytes(*p);
    WriteBytes(dir / "bad.mid", GetParam().bytes(dir));
    const ImportResult r = Import(dir / "bad.mid");
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.refusal, GetParam().reason);
    EXPECT_LE(r.refusal.size(), 37u) << "the load error box has room for 37 characters";
    EXPECT_TRUE(r.report.empty());
    EXPECT_EQ(SongFileBytes(*p), before);
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedCases, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportTest, MissingFileGivesItsErrorNumber) {
    const ImportResult r = Import(dir / "none.mid");
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.dosError, 0);
}

// Running status and meta and system-exclusive events are read by their
// lengths: a file written by hand.
TEST_F(ImportTest, RunningStatusMetaAndSysExAreRead) {
    // Each piece has its length written out because of the zero bytes in it. The three note events
    // after the first have no status byte and reuse 0x90, so their ends are note-ons of velocity
    // 0. The delta 0x60 is 96 ticks, a quarter.
    const std::string track =
        std::string("\0\xF0\x03\x7E\x01\xF7", 6) +             // sysex
        std::string("\0\xFF\x01\x04text", 8) +                 // a text event
        std::string("\0\x90\x3C\x40", 4) +                     // C4 on
        std::string("\x60\x3C\x00", 3) +                       // running status: off
        std::string("\0\x3E\x40", 3) +                         // D4 on
        std::string("\x60\x3E\x00", 3) +                       // off
        std::string("\0\xFF\x2F\0", 4);
    // Only the last of the four length bytes is filled in, so the track must stay below 256 bytes;
    // it has 31.
    std::string file = std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0", 21) + char(track.size()) + track;
    WriteBytes(dir / "hand.mid", file);
    const ImportResult r = Import(dir / "hand.mid");
    ASSERT_TRUE(r.Ok()) << r.refusal;
    EXPECT_EQ(SoundingNotes(*p, 1), (std::vector<Sounding>{{60, 0, 4}, {62, 4, 4}}));
}

}  // namespace
