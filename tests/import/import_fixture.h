// Imports over the script host: MIDI files written from text by csvmidi,
// the song they make read back as the conversion plays it, and checks that
// every measure is one the model holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../export/export_fixture.h"
#include "cmf/conversion.h"
#include "files/song_file.h"
#include "host/script/script_host.h"
#include "import/import.h"
#include "program.h"
#include "score/song_model.h"
#include "shell/startup.h"

namespace importtest {

using namespace exporttest;

// A track of MIDI text: lines "time, Event, values" (csvmidi's own words
// without the track number), absolute times in ticks.
using TrackText = std::vector<std::string>;

// csvmidi's text of a file: the header, then each track numbered, started
// and ended after its last event.
inline std::string MidiCsv(const std::vector<TrackText>& tracks, int division = 96, int format = 1) {
    std::string csv = "0, 0, Header, " + std::to_string(format) + ", " + std::to_string(tracks.size()) + ", " +
                      std::to_string(division) + "\n";
    for (size_t t = 0; t < tracks.size(); ++t) {
        const std::string n = std::to_string(t + 1);
        csv += n + ", 0, Start_track\n";
        // csvmidi takes a track's events in time order only.
        TrackText lines = tracks[t];
        std::stable_sort(lines.begin(), lines.end(),
                         [](const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); });
        long last = 0;
        for (const std::string& line : lines) {
            csv += n + ", " + line + "\n";
            last = std::max(last, std::stol(line));
        }
        csv += n + ", " + std::to_string(last) + ", End_track\n";
    }
    return csv + "0, 0, End_of_file\n";
}

// Writes the MIDI file of the text with csvmidi; its path.
inline std::string WriteMidi(const WorkDir& dir, const std::string& name, const std::string& csv) {
    WriteBytes(dir / (name + ".csv"), csv);
    const std::string command = "csvmidi '" + dir / (name + ".csv") + "' '" + dir / name + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "csvmidi failed (is midicsv installed?) on\n" << csv;
    return dir / name;
}

// A note as it sounds: key, start and length in sixteenths.
struct Sounding {
    int key, start, length;
    bool operator==(const Sounding&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const Sounding& s) {
    return o << "{key " << s.key << ", at " << s.start << ", " << s.length << "}";
}

// A voice's notes as the conversion joins and plays them; rests are time.
inline std::vector<Sounding> SoundingNotes(const Program& p, int voice) {
    std::vector<Sounding> out;
    const std::string stream = VoiceStream(p.song, voice);
    int at = 0;
    for (size_t pos = 0; pos + 3 <= stream.size();) {
        const JoinedNote n = JoinNote(stream, pos);
        pos += 3 * size_t(n.codes);
        if (!n.rest) out.push_back({n.key, at, n.sixteenths});
        at += n.sixteenths;
    }
    return out;
}

// Every measure of every voice complete, of valid codes, in 23 slots; and
// the song file of it reads back as the same song.
inline void ExpectSongTheModelHolds(Program& p) {
    for (int v = 1; v <= p.song.VoicesUsed; ++v)
        for (int m = 1; m <= p.song.MeasureCount; ++m) {
            const std::string& text = p.song.MeasureNotes[v][m];
            ASSERT_EQ(text.size(), size_t(kMeasureTextLength)) << "voice " << v << " measure " << m;
            int sum = 0;
            for (int slot = 1; slot <= kSlots; ++slot) {
                const std::string code = SlotCode(text, slot);
                if (code == "    ") continue;
                ASSERT_NE(std::string(" #b%TZYXR").find(code[0]), std::string::npos) << code;
                ASSERT_TRUE(code[1] >= '1' && code[1] <= '7') << code;
                sum += NoteDuration(CodeIndex(code));
            }
            EXPECT_EQ(sum, p.song.MeasureFill[v][m]) << "voice " << v << " measure " << m;
            EXPECT_EQ(sum, p.song.MeasureLength) << "voice " << v << " measure " << m << ": " << text;
        }
    const std::string bytes = SongFileBytes(p);
    ASSERT_TRUE(ReadSongText(p, bytes)) << "the song file of the import does not read back";
    EXPECT_EQ(SongFileBytes(p), bytes);
}

// A started program over the script host, and a directory for files.
struct ImportTest : ::testing::Test {
    WorkDir dir;
    host::ScriptHost h;
    std::unique_ptr<Program> p = std::make_unique<Program>(h);
    void SetUp() override { Startup(*p); }

    ImportResult Import(const std::string& path, ImportKind kind = ImportKind::Midi) {
        return ImportFile(*p, FileName(path), kind);
    }
    // The report lines after the summary.
    static std::vector<std::string> Changes(const ImportResult& r) {
        return r.report.empty() ? r.report : std::vector<std::string>(r.report.begin() + 1, r.report.end());
    }
};

}  // namespace importtest
