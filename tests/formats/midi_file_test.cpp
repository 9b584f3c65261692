// Standard MIDI Files on bytes alone: files of format 0 and 1 read into their
// tracks' events, the files refused and why, files written (and read back
// by midicsv), and the song's key as a MIDI key signature.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/midi_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Text(const Bytes& b) { return {b.begin(), b.end()}; }

// The length field is taken from the body, high byte first, so a chunk made here has a length that
// agrees with its data. Cases that need a false length have to spell out their bytes by hand.
Bytes Chunk(const char* type, const Bytes& body) {
    const uint32_t n = uint32_t(body.size());
    Bytes out = {uint8_t(type[0]), uint8_t(type[1]), uint8_t(type[2]), uint8_t(type[3]),
                 uint8_t(n >> 24),  uint8_t(n >> 16),  uint8_t(n >> 8),   uint8_t(n)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The track count is what the header claims; nothing here compares it with the chunks that follow,
// which lets a case promise two tracks and give one. The division keeps its low 16 bits, high byte
// first: 48 gives 00 30, and 0xE728 gives E7 28, whose set top bit means SMPTE time instead of
// ticks per quarter.
Bytes Header(int format, int tracks, int division) {
    return Chunk("MThd", {0, uint8_t(format), 0, uint8_t(tracks), uint8_t(division >> 8), uint8_t(division)});
}

Bytes File(std::initializer_list<Bytes> chunks) {
    Bytes out;
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// Events as text: "tick status a b" for messages, "tick meta type: data bytes".
std::string Events(const MidiTrack& t) {
    std::string out;
    char text[64];
    for (const MidiEvent& e : t.events) {
        // For a meta event, a holds the meta type and meta is the index of its data in the track's
        // own list, so an event can't be printed without its track.
        if (e.status == 0xFF) {
            std::snprintf(text, sizeof text, "%llu meta %02X:", (unsigned long long)e.tick, e.a);
            out += text;
            // Each data byte is appended as soon as it is formatted, so the length of the meta
            // data is not bound by the 64 characters of text.
            for (uint8_t d : t.meta[e.meta]) std::snprintf(text, sizeof text, " %02X", d), out += text;
            out += "; ";
        } else {
            std::snprintf(text, sizeof text, "%llu %02X %02X %02X; ", (unsigned long long)e.tick, e.status, e.a, e.b);
            out += text;
        }
    }
    // The end tick is part of the text, so comparing two texts also compares where the tracks end.
    return out + "end " + std::to_string(t.end);
}

TEST(MidiRead, FormatZeroWithRunningStatusMetaAndSysex) {
    // The second note has no status byte: after its delta 0x60 (96) comes 3C directly, so 90 is
    // used again. The last delta is 81 00, which is 1 * 128 + 0 = 128, and 96 + 128 gives the end
    // at 224. The program change C9 has one data byte, so its b shows as 00.
    const Bytes b = File({Header(0, 1, 96),
                          Chunk("MTrk", {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo
                                         0x00, 0xF0, 0x02, 0x7E, 0xF7,              // sysex: passed over
                                         0x00, 0x90, 0x3C, 0x64, 0x60, 0x3C, 0x00,  // running status
                                         0x00, 0xC9, 0x05, 0x81, 0x00, 0xFF, 0x2F, 0x00})});
    const MidiRead r = ReadMidiFile(Text(b));
    ASSERT_EQ(r.error, MidiError::None);
    EXPECT_EQ(r.file.format, 0);
    EXPECT_EQ(r.file.ticksPerQuarter, 96);
    ASSERT_EQ(r.file.tracks.size(), 1u);
    EXPECT_EQ(Events(r.file.tracks[0]), "0 meta 51: 07 A1 20; 0 90 3C 64; 96 90 3C 00; 96 C9 05 00; end 224");
}

// Tracks in file order; a chunk of another kind is passed over; what follows
// an end of track is not read; a track without one ends at its last event.
TEST(MidiRead, FormatOneTracksInOrder) {
    // The bytes 00 90 after the first end of track would be a cut message if they were read. The
    // second track has no end of track: its deltas 5 and 7 put the last event, and so the end, at
    // 12. The XFIR chunk does not count toward the two tracks the header promises.
    const Bytes b = File({Header(1, 2, 48), Chunk("MTrk", {0x10, 0xB2, 0x07, 0x64, 0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90}),
                          Chunk("XFIR", {1, 2, 3}), Chunk("MTrk", {0x05, 0xE0, 0x00, 0x40, 0x07, 0xD0, 0x10})});
    const MidiRead r = ReadMidiFile(Text(b));
    ASSERT_EQ(r.error, MidiError::None);
    EXPECT_EQ(r.file.format, 1);
    ASSERT_EQ(r.file.tracks.size(), 2u);
    EXPECT_EQ(Events(r.file.tracks[0]), "16 B2 07 64; end 16");
    EXPECT_EQ(Events(r.file.tracks[1]), "5 E0 00 40; 12 D0 10 00; end 12");
}

struct RefusalCase {
    const char* name;
    Bytes bytes;
    MidiError error;
    // What number means depends on the error: the format found for Format2 and UnknownFormat, the
    // track counted from 1 for errors in or before a track, and 0 for the others.
    int number;
};

class MidiRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MidiRefusals, RefusedWithTheReason) {
    const MidiRead r = ReadMidiFile(Text(GetParam().bytes));
    EXPECT_EQ(r.error, GetParam().error);
    EXPECT_EQ(r.number, GetParam().number);
}

// The smallest complete track: delta 0, then the end of track meta event with no data. With it as
// the track, a header case can fail by its header alone.
const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// HeaderLongerThanTheFile and EndsInsideTheTrack write their bytes out because Chunk would give
// the right length: both claim 9 bytes, where 6 and 4 follow. DeltaOfFiveBytes sets the
// continuation bit on four bytes, so the delta would need a fifth, and the format allows four. In
// StatusByteAsData the second data byte is 0x90, whose high bit is not allowed in data.
INSTANTIATE_TEST_SUITE_P(
    Files, MidiRefusals,
    ::testing::Values(
        RefusalCase{"NotMidi", File({Chunk("RIFF", {0, 0, 0, 0, 0, 0})}), MidiError::NotMidi, 0},
        RefusalCase{"ShorterThanAHeader", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6}, MidiError::NotMidi, 0},
        RefusalCase{"HeaderTooShort", File({Chunk("MThd", {0, 0, 0, 1, 0}), Chunk("MTrk", kEndOfTrack)}),
                    MidiError::DamagedHeader, 0},
        RefusalCase{"HeaderLongerThanTheFile",
                    Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 9, 0, 0, 0, 1, 0, 48}, MidiError::DamagedHeader, 0},
        RefusalCase{"DivisionZero", File({Header(0, 1, 0), Chunk("MTrk", kEndOfTrack)}), MidiError::DamagedHeader, 0},
        RefusalCase{"FormatTwo", File({Header(2, 1, 48), Chunk("MTrk", kEndOfTrack)}), MidiError::Format2, 2},
        RefusalCase{"FormatThree", File({Header(3, 1, 48), Chunk("MTrk", kEndOfTrack)}), MidiError::UnknownFormat, 3},
        RefusalCase{"SmpteTime", File({Header(0, 1, 0xE728), Chunk("MTrk", kEndOfTrack)}), MidiError::Smpte, 0},
        RefusalCase{"EndsBeforeTheSecondTrack", File({Header(1, 2, 48), Chunk("MTrk", kEndOfTrack)}),
                    MidiError::EndsBeforeTrack, 2},
        RefusalCase{"EndsInsideTheTrack",
                    File({Header(0, 1, 48), Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x00, 0xFF, 0x2F, 0x00}}),
                    MidiError::EndsInsideTrack, 1},
        RefusalCase{"DataByteWithoutARunningStatus",
                    File({Header(1, 2, 48), Chunk("MTrk", kEndOfTrack), Chunk("MTrk", {0x00, 0x3C, 0x64})}),
                    MidiError::DamagedTrack, 2},
        RefusalCase{"SystemMessageInATrack",
                    File({Header(0, 1, 48), Chunk("MTrk", {0x00, 0xF8, 0x00, 0xFF, 0x2F, 0x00})}),
                    MidiError::DamagedTrack, 1},
        RefusalCase{"StatusByteAsData", File({Header(0, 1, 48), Chunk("MTrk", {0x00, 0x90, 0x3C, 0x90})}),
                    MidiError::DamagedTrack, 1},
        RefusalCase{"DeltaOfFiveBytes",
                    File({Header(0, 1, 48), Chunk("MTrk", {0x81, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x2F, 0x00})}),
                    MidiError::DamagedTrack, 1},
        RefusalCase{"MetaLongerThanItsTrack", File({Header(0, 1, 48), Chunk("MTrk", {0x00, 0xFF, 0x01, 0x05, 'a'})}),
                    MidiError::DamagedTrack, 1},
        RefusalCase{"MessageCutByItsTrack", File({Header(0, 1, 48), Chunk("MTrk", {0x00, 0x90, 0x3C})}),
                    MidiError::DamagedTrack, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The last 0 is the meta index, which has no meaning for a channel message; Events looks at it
// when the status is FF.
MidiEvent Message(uint64_t tick, uint8_t status, uint8_t a, uint8_t b = 0) { return {tick, status, a, b, 0}; }

MidiFile TwoTracks() {
    MidiFile f;
    f.ticksPerQuarter = 48;
    MidiTrack& tempo = f.tracks.emplace_back();
    // Microseconds per quarter, so 400000 is 150 quarters a minute; it is stored in three bytes as
    // 06 1A 80.
    AddMidiTempo(tempo, 400000);
    // The second number is a power of two, so 3, 2 is 3/4 time; 24 clocks to a click and 8
    // thirty-seconds to a quarter follow.
    AddMidiMeta(tempo, 0, 0x58, {3, 2, 24, 8});
    // The end lies past the last event, so the end of track needs a delta of its own: 200 = 1 *
    // 128 + 72, written 81 48.
    tempo.end = 200;
    MidiTrack& notes = f.tracks.emplace_back();
    AddMidiTrackName(notes, "Voice 1");
    notes.events.insert(notes.events.end(), {Message(0, 0xC0, 71), Message(0, 0x90, 60, 80),
                                             Message(200, 0x80, 60, 0), Message(200, 0x90, 62, 80)});
    notes.end = 100;  // before its last event: it ends there
    return f;
}

TEST(MidiWrite, BytesOfEachEventAfterItsDelta) {
    const Bytes written = MidiFileBytes(TwoTracks());
    const Bytes expected = File({
        Header(1, 2, 48),
        Chunk("MTrk", {0x00, 0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80, 0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8,  //
                       0x81, 0x48, 0xFF, 0x2F, 0x00}),
        Chunk("MTrk", {0x00, 0xFF, 0x03, 0x07, 'V', 'o', 'i', 'c', 'e', ' ', '1', 0x00, 0xC0, 71, 0x00, 0x90, 60, 80,
                       0x81, 0x48, 0x80, 60, 0, 0x00, 0x90, 62, 80, 0x00, 0xFF, 0x2F, 0x00}),
    });
    EXPECT_EQ(written, expected);
}

TEST(MidiWrite, ReadsBackAsWritten) {
    const MidiFile f = TwoTracks();
    const MidiRead r = ReadMidiFile(Text(MidiFileBytes(f)));
    ASSERT_EQ(r.error, MidiError::None);
    ASSERT_EQ(r.file.tracks.size(), 2u);
    EXPECT_EQ(Events(r.file.tracks[0]), Events(f.tracks[0]));
    // The writer ended this track at its last event, tick 200, not at the 100 set in TwoTracks, so
    // a copy with the corrected end is what the reader must match.
    MidiTrack notes = f.tracks[1];
    notes.end = 200;
    EXPECT_EQ(Events(r.file.tracks[1]), Events(notes));
}

std::string Midicsv(const Bytes& file) {
    // The process id in the name keeps test processes that run at the same time from writing over
    // each other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("stavit_midi_" + std::to_string(getpid()) + ".mid");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before midicsv opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
    std::string out;
    // Errors are sent into the same pipe as the output, so a failure message shows what midicsv or
    // the shell said.
    std::FILE* pipe = popen(("midicsv '" + path.string() + "' 2>&1").c_str(), "r");
    if (!pipe) return "midicsv did not start";
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    EXPECT_EQ(pclose(pipe), 0) << "midicsv failed (is it installed?): " << out;
    std::filesystem::remove(path);
    return out;
}

TEST(MidiWrite, MidicsvReadsWhatWasWritten) {
    MidiFile f = TwoTracks();
    // The tempo field has three bytes, so the value is held to 0xFFFFFF, which midicsv shows as
    // 16777215 instead of a number with its top byte cut off.
    AddMidiTempo(f.tracks[0], 0x12345678);  // held to 24 bits
    EXPECT_EQ(Midicsv(MidiFileBytes(f)),
              "0, 0, Header, 1, 2, 48\n"
              "1, 0, Start_track\n"
              "1, 0, Tempo, 400000\n"
              "1, 0, Time_signature, 3, 2, 24, 8\n"
              "1, 0, Tempo, 16777215\n"
              "1, 200, End_track\n"
              "2, 0, Start_track\n"
              "2, 0, Title_t, \"Voice 1\"\n"
              "2, 0, Program_c, 0, 71\n"
              "2, 0, Note_on_c, 0, 60, 80\n"
              "2, 200, Note_off_c, 0, 60, 0\n"
              "2, 200, Note_on_c, 0, 62, 80\n"
              "2, 200, End_track\n"
              "0, 0, End_of_file\n");
}

TEST(MidiQuantity, MostSignificantGroupFirst) {
    struct Case {
        uint32_t value;
        Bytes bytes;
    };
    // Seven bits go into each byte, with the high bit set on all but the last: 0x80 is 1 * 128 +
    // 0, so 81 00. 0x0FFFFFFF is the largest value for four bytes; a full 32 bits leave four bits
    // for a fifth, first byte, hence 8F.
    for (const Case& c : {Case{0, {0x00}}, Case{0x7F, {0x7F}}, Case{0x80, {0x81, 0x00}}, Case{0x3FFF, {0xFF, 0x7F}},
                          Case{0x4000, {0x81, 0x80, 0x00}}, Case{0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
                          Case{0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}}) {
        uint8_t out[5];
        const int n = QuantityBytes(c.value, out);
        EXPECT_EQ(Bytes(out, out + n), c.bytes) << c.value;
    }
}

// Every major key's flags give back its own signature; flags of no key give
// the nearest, the one with fewer accidentals on a tie.
TEST(MidiKeySignature, SongFlagsAndSharps) {
    // Negative counts are flats, so the loop runs from seven flats through C major to seven
    // sharps.
    for (int sharps = -7; sharps <= 7; ++sharps) {
        Song song;
        KeyFlagsOfSharps(sharps, song.KeySharp, song.KeyFlat);
        EXPECT_EQ(KeySignatureSharps(song), sharps);
    }
    Song song;
    KeyFlagsOfSharps(2, song.KeySharp, song.KeyFlat);
    EXPECT_TRUE(song.KeySharp[LetterF] && song.KeySharp[LetterC] && !song.KeySharp[LetterG]);
    KeyFlagsOfSharps(-9, song.KeySharp, song.KeyFlat);  // held to seven
    EXPECT_TRUE(std::all_of(std::begin(song.KeyFlat), std::end(song.KeyFlat), [](bool f) { return f; }));
    Song odd;
    odd.KeySharp[LetterG] = true;  // G sharp alone: nearest is C major
    EXPECT_EQ(KeySignatureSharps(odd), 0);
    // Counted in flags that differ, G major (F) and A major (F, C, G) are each one away, while D
    // major (F, C) is two away. The tie goes to one sharp, not three.
    odd.KeySharp[LetterF] = true;  // F and G sharp: as near G major as A major
    EXPECT_EQ(KeySignatureSharps(odd), 1);
}

TEST(GeneralMidi, ResidentNamesHaveTheirOwnProgram) {
    // Programs count from 1 here, which leaves 0 free to say that a name has no program of its
    // own. BRASS2 has none, yet GeneralMidiProgram still gives a usable 1 for it.
    EXPECT_EQ(ResidentGeneralMidiProgram("CLARINET"), 72);
    EXPECT_EQ(ResidentGeneralMidiProgram("BRASS2"), 0);
    EXPECT_EQ(GeneralMidiProgram("BRASS2"), 1);
}

}  // namespace
