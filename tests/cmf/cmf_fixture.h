// Songs written straight into the model, and a reader of the music block that
// is independent of the writer, for the conversion and CMF file tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/script/script_host.h"
#include "program.h"
#include "score/song_model.h"
#include "sound/instrument_bank.h"

namespace cmftest {

// A host that keeps every frame shown, so that messages the program removes
// again can still be checked.
struct FrameHost : host::ScriptHost {
    std::vector<std::array<uint16_t, 2000>> frames;
    void Present(const uint16_t* cells, const HardwareCursor& cursor, bool shown) override {
        ScriptHost::Present(cells, cursor, shown);
        std::array<uint16_t, 2000> f;
        std::copy(cells, cells + 2000, f.begin());
        frames.push_back(f);
    }
    // Whether some frame showed text at (row, column) in the colour.
    bool Showed(const std::string& text, int row, int column, int colour) const {
        for (const auto& f : frames) {
            bool match = true;
            for (size_t i = 0; i < text.size() && match; ++i) {
                uint16_t cell = f[(row - 1) * 80 + column - 1 + i];
                match = (cell & 0xFF) == (unsigned char)text[i] && (cell >> 8) == colour;
            }
            if (match) return true;
        }
        return false;
    }
};

struct SongFixture : ::testing::Test {
    FrameHost h;
    Program p{h};
    SongFixture() { LoadResidentBank(p); }

    // Writes the 4-character codes into a measure, one slot each, and keeps
    // the fill and the song's counts in step.
    void SetMeasure(int voice, int measure, const std::vector<std::string>& codes) {
        std::string text(kMeasureTextLength, ' ');
        int fill = 0;
        for (size_t i = 0; i < codes.size(); ++i) {
            text.replace(4 * i, 4, codes[i]);
            fill += NoteDuration(std::stoi(codes[i].substr(2, 2)));
        }
        p.song.MeasureNotes[voice][measure] = text;
        p.song.MeasureFill[voice][measure] = fill;
        if (voice > p.song.VoicesUsed) p.song.VoicesUsed = voice;
        if (measure > p.song.MeasureCount) p.song.MeasureCount = measure;
    }
};

struct MidiEvent {
    int delta;
    std::vector<int> bytes;
};

// Decodes the music block from offset to the end-of-track event.
inline std::vector<MidiEvent> ReadMusic(const std::vector<uint8_t>& image, size_t offset) {
    std::vector<MidiEvent> events;
    size_t i = offset;
    while (i < image.size()) {
        int delta = 0;
        int b;
        do {
            b = image[i++];
            delta = delta * 128 + (b & 0x7F);
        } while (b & 0x80);
        int status = image[i++];
        int size = status == 0xFF ? 1 : (status & 0xF0) == 0xC0 ? 1 : 2;
        MidiEvent e{delta, {status}};
        for (int k = 0; k < size; ++k) e.bytes.push_back(image[i++]);
        events.push_back(e);
        if (status == 0xFF) break;
    }
    return events;
}

struct Note {
    int key;
    int ticks;
    int velocity;
    bool operator==(const Note&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Note& n) {
    return os << "{" << n.key << "," << n.ticks << "," << n.velocity << "}";
}

// The notes of one channel: each note-on with a velocity (or a rest, a
// note-on of velocity 0 that is not ending a note) up to the note-off of
// the same key.
inline std::vector<Note> ChannelNotes(const std::vector<MidiEvent>& events, int channel) {
    std::vector<Note> notes;
    int time = 0, start = 0, key = -1, velocity = 0;
    for (const auto& e : events) {
        time += e.delta;
        if (e.bytes[0] != 0x90 + channel) continue;
        if (key >= 0 && e.bytes[1] == key && e.bytes[2] == 0) {
            notes.push_back({key, time - start, velocity});
            key = -1;
        } else {
            key = e.bytes[1];
            velocity = e.bytes[2];
            start = time;
        }
    }
    return notes;
}

inline int Word(const std::vector<uint8_t>& image, size_t offset) {
    return image[offset] | (image[offset + 1] << 8);
}

}  // namespace cmftest

#include <filesystem>
#include <fstream>

namespace cmftest {

// A fresh directory for the files of one test, removed afterwards.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "stavit-cmf-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    // The directory as a location setting ("/tmp/.../").
    std::string Location() const { return path.string() + "/"; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(path / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> Read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(path / name); }
};

}  // namespace cmftest
