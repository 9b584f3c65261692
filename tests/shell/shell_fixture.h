// A started program over the script host, and the passes of the main loop
// run until the script is used up.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "host/script/script_host.h"
#include "program.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "shell/main_loop.h"
#include "score/song_model.h"
#include "shell/startup.h"

// The screen looks as before: the same characters and colours, except the
// foreground of blank cells, which nobody sees (a menu-bar title released
// leaves 23 on the blanks around its text).
inline void ExpectSameLook(const Program& p, const std::array<uint16_t, 2000>& before) {
    for (int i = 0; i < 2000; ++i) {
        int ch = p.Video[i] & 0xFF, attr = p.Video[i] >> 8, wasAttr = before[i] >> 8;
        bool blank = ch == ' ' || ch == 0 || ch == 255;
        int mask = blank ? 0xF0 : 0xFF;
        EXPECT_EQ(ch, before[i] & 0xFF) << "row " << i / 80 + 1 << " column " << i % 80 + 1;
        EXPECT_EQ(attr & mask, wasAttr & mask) << "row " << i / 80 + 1 << " column " << i % 80 + 1;
    }
}

// Everything a step may change, as text, to compare whole songs.
inline std::string SongPrint(const Program& p) {
    std::string s;
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= kMeasures; ++m)
            if (!p.song.MeasureNotes[v][m].empty() || p.song.MeasureFill[v][m] != 0)
                s += std::to_string(v) + "/" + std::to_string(m) + "=" + std::to_string(p.song.MeasureFill[v][m]) +
                     "[" + p.song.MeasureNotes[v][m] + "]\n";
    for (int value : {p.song.VoicesUsed, p.song.MeasureCount, p.song.SignatureIndex, p.song.MeasureLength, p.song.Tempo,
                      p.song.DurationScale, p.song.SequenceCount})
        s += std::to_string(value) + " ";
    for (int r = 1; r <= 12; ++r) s += std::to_string(p.song.SequenceFrom[r]) + "-" + std::to_string(p.song.SequenceTo[r]) + " ";
    for (int v = 1; v <= kVoices; ++v)
        s += std::to_string(p.song.VoiceInstrument[v]) + ":" + std::to_string(p.song.VoiceVelocity[v]) + ":" +
             p.song.VoiceInstrumentName[v] + " ";
    for (int l = 0; l < 7; ++l) s += std::string(1, "-#"[p.song.KeySharp[l]]) + "-b"[p.song.KeyFlat[l]];
    return s + p.song.SignatureText;
}

// Runs passes until the script runs out (possibly inside a menu or dialog).
inline void RunPasses(Program& p) {
    try {
        for (;;) MainLoopPass(p);
    } catch (const host::ScriptEnded&) {
    }
}

// Four quarter notes of one pitch in slots 2, 7, 12 and 17.
inline std::string Quarters(int octave, int semitone) {
    std::string text(kMeasureTextLength, ' ');
    const int index = NoteIndexOf(5, semitone);
    const std::string code{' ', char('0' + octave), char('0' + index / 10), char('0' + index % 10)};
    for (int slot : {2, 7, 12, 17}) text.replace(4 * slot - 4, 4, code);
    return text;
}

struct Shell : ::testing::Test {
    host::ScriptHost h;
    Program p{h};

    void SetUp() override { Startup(p); }

    void Run() { RunPasses(p); }

    // Keys one after the other; a string of several bytes that starts with a
    // zero byte is one extended key.
    void Keys(std::initializer_list<std::string> keys) {
        for (const std::string& k : keys) h.Key(k);
    }

    void CursorAt(int row, int column) {
        p.CursorRow = row;
        p.CursorColumn = column;
    }
};
