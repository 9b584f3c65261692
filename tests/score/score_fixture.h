// A program on the script host with the staff and information line drawn as
// at start-up, and helpers to act on the staff and read it back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/script/script_host.h"
#include "program.h"
#include "score/measure_block.h"
#include "score/note_entry.h"
#include "score/song_model.h"
#include "score/staff_display.h"
#include "screen/screen_primitives.h"

struct ScoreTest : ::testing::Test {
    host::ScriptHost h;
    Program p{h};

    void SetUp() override {
        for (int v = 1; v <= kVoices; ++v) p.song.VoiceInstrumentName[v] = "PIANOJ";
        DrawStaff(p);
        ShowInfoLine(p);
    }

    // The staff action with the cursor on a cell, as Enter or a click does.
    void Act(int row, int column) {
        p.CursorRow = row;
        p.CursorColumn = column;
        StaffAction(p);
    }
    void Delete(int row, int column) {
        p.DeleteRequest = true;
        Act(row, column);
    }
    int Beeps() const {
        int n = 0;
        for (auto& s : h.sounds) n += s == "beep";
        return n;
    }
    // Rows 2-23: the information line and the staff.
    std::vector<uint16_t> StaffCells() const {
        return std::vector<uint16_t>(p.Video.begin() + 80, p.Video.begin() + 23 * 80);
    }
    int Char(int row, int column) const { return CellChar(p, row, column); }
    int Attr(int row, int column) const { return CellAttr(p, row, column); }
    std::string Slot(int voice, int measure, int slot) const {
        return MeasureText(p, voice, measure).substr(4 * slot - 4, 4);
    }
    // The sixteenths the codes of a measure's text add up to.
    int TextFill(int voice, int measure) const {
        std::string text = MeasureText(p, voice, measure);
        int sum = 0;
        for (int s = 0; s < kSlots; ++s) {
            std::string code = text.substr(4 * s, 4);
            if (code != "    ") sum += NoteDuration(std::stoi(code.substr(2)));
        }
        return sum;
    }
};
