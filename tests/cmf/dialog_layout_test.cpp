// Where each dialog of the room draws its frame, texts and input fields, and
// in which colours: every dialog is opened and looked at where it waits.
#include <gtest/gtest.h>

#include <functional>

#include "cmf/conversion.h"
#include "cmf/tempo_sequence.h"
#include "cmf_fixture.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "sound/voice_assignment.h"

using namespace cmftest;

namespace {

// One piece of text that must stand on the screen from this position on, with every character,
// blanks included, in the given colour.
struct Cell {
    int row, column;
    std::string text;
    int colour;
};

struct LayoutCase {
    const char* name;
    // Runs before the dialog opens. Keys are queued here because the dialog reads them from the
    // script once it has been called.
    std::function<void(SongFixture&)> setUp;  // the song and the keys typed before the wait
    void (*dialog)(Program&);
    std::vector<Cell> cells;
    int cursorRow = 0, cursorColumn = 0;  // the input field waiting, 0 when none
};

const std::string kTopLeft = "\xC9", kBottomRight = "\xBC";

// Gives the dialog the plain void(Program&) form that LayoutCase::dialog can point to.
void ClearVoiceOpen(Program& p) { ClearVoiceDialog(p); }

// Queues each entry followed by Enter, as a user would complete one field after another. "3" and
// "4" in the instrument dialog choose voice 3 and then instrument 4, which is why the velocity
// prompt already finds BANJO in that voice's row.
void Keys(SongFixture& f, std::initializer_list<const char*> entries) {
    for (const char* e : entries) {
        f.h.Type(e);
        f.h.Key(keys::Enter);
    }
}

// The opposite frame corners fix the size of a box, and blanks just inside the frame check the
// colour of its background. Cases without cursor numbers wait for a key and not in an input field,
// so their cursor is not compared.
const LayoutCase kCases[] = {
    {"Tempo", [](SongFixture&) {}, SetTempo,
     {{12, 20, kTopLeft, 31}, {16, 60, kBottomRight, 31}, {13, 21, " ", 31},
      {12, 31, "<CRSR UP> <CRSR DWN>", 31}, {16, 33, "<ENTER>  <ESC>", 31},
      {14, 33, "\x18 Tempo = 120 \x19", 31}}},
    {"SequenceEntry", [](SongFixture& f) { f.p.song.MeasureCount = 4; }, SetSequence,
     {{5, 20, kTopLeft, 31}, {21, 60, kBottomRight, 31}, {6, 21, " ", 31},
      {6, 22, "Sequence        Measure#     Measure#", 31},
      {7, 22, "  #               From          To   ", 31}, {8, 22, " 1", 31}, {19, 22, " 12", 31},
      {8, 41, "   ", 31}},
     8, 41},
    {"SequenceToOfRowTwo",
     [](SongFixture& f) {
         // The entries must be within the song's measures to be accepted. 1 and 2 complete the
         // first row and 3 is the From of the second, so the dialog waits at the To of row two.
         f.p.song.MeasureCount = 4;
         Keys(f, {"1", "2", "3"});
     },
     SetSequence, {{9, 41, "3  ", 31}, {9, 54, "   ", 31}}, 9, 54},
    {"SequenceQuestion",
     [](SongFixture& f) {
         // A stored row makes the dialog show its numbers and ask whether to change them, before
         // any field is opened.
         f.p.song.MeasureCount = 4;
         f.p.song.SequenceCount = 1;
         f.p.song.SequenceFrom[1] = 2, f.p.song.SequenceTo[1] = 3;
     },
     SetSequence, {{8, 41, " 2", 31}, {8, 54, " 3", 31}, {13, 28, " Change Sequence ? (Y/N) ", 15}}},
    {"InstrumentCache", [](SongFixture&) {}, InstrumentCacheDialog,
     {{4, 20, kTopLeft, 31}, {24, 60, kBottomRight, 31}, {5, 21, " ", 31},
      {5, 22, "Instrument #             Name", 31}, {6, 22, " 1", 31}, {6, 47, "PIANOJ", 31},
      {21, 22, " 16", 31}, {21, 47, "SYNSNR2", 31}, {23, 27, "Enter Inst # to Load  ", 15},
      {23, 49, "  ", 15}},
     23, 49},
    {"AssignVoicePrompt", [](SongFixture&) {}, AssignInstrumentsDialog,
     {{4, 10, kTopLeft, 31}, {24, 70, kBottomRight, 31}, {5, 11, " ", 31},
      {5, 12, "Instruments           Voice number         Velocity", 31},
      {6, 12, std::string(51, '-'), 31}, {7, 12, " 1 PIANOJ", 31}, {16, 12, " 10 TRUMPETJ", 31},
      {7, 34, " 1 PIANOJ", 31}, {15, 34, " 9 PIANOJ", 31}, {15, 55, " 100", 31},
      {22, 29, "Enter <A> for All or", 31}, {23, 27, "Enter Voice # to Change    ", 31}},
     23, 51},
    {"AssignInstrumentPrompt", [](SongFixture& f) { Keys(f, {"3"}); }, AssignInstrumentsDialog,
     {{23, 27, "Enter New Instrument #   ", 31}, {23, 52, "  ", 31}}, 23, 50},
    {"AssignVelocityPrompt", [](SongFixture& f) { Keys(f, {"3", "4"}); }, AssignInstrumentsDialog,
     {{9, 34, " 3 BANJO   ", 31}, {23, 27, "Enter Velocity (16 - 124) 100 ", 31}, {23, 57, " ", 31}},
     23, 53},
    {"ClearVoice", [](SongFixture& f) { f.p.song.VoicesUsed = 4; }, ClearVoiceOpen,
     {{10, 10, kTopLeft, 111}, {14, 70, kBottomRight, 111}, {11, 11, " ", 110}, {13, 69, " ", 110},
      {12, 22, "Clear Voice # 4 Continue (Y/N)", 110}}},
    {"IncompleteMeasure",
     [](SongFixture& f) {
         // 401 is a whole note and fills measure 1. The single quarter in measure 2 is the first
         // short measure, so the box names measure 2.
         f.SetMeasure(1, 1, {" 401"});
         f.SetMeasure(1, 2, {" 449"});
     },
     [](Program& p) { ConvertSong(p); },
     {{10, 20, kTopLeft, 79}, {16, 60, kBottomRight, 79}, {11, 21, " ", 79}, {15, 59, " ", 79},
      {12, 28, "Checksum Error in Voice #  1", 78}, {14, 28, "At Measure #  2", 78},
      {16, 27, "Press Any Key to Continue", 79}}},
};

class DialogLayout : public SongFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DialogLayout, TextsAndColoursWhereTheDialogWaits) {
    const LayoutCase& c = GetParam();
    c.setUp(*this);
    // The dialog asks for more input than the script holds, and the exception leaves it at that
    // point. It has not put the screen back, so its texts can still be read from p.
    EXPECT_THROW(c.dialog(p), host::ScriptEnded);
    for (const Cell& cell : c.cells) {
        EXPECT_EQ(ScreenText(p, cell.row, cell.column, int(cell.text.size())), cell.text)
            << "row " << cell.row << ", column " << cell.column;
        for (size_t i = 0; i < cell.text.size(); ++i)
            EXPECT_EQ(CellAttr(p, cell.row, cell.column + int(i)), cell.colour)
                << "row " << cell.row << ", column " << cell.column + int(i);
    }
    // Screen rows start at 1 here, which leaves 0 free to mean that no field is waiting.
    if (c.cursorRow) {
        EXPECT_EQ(p.Cursor.row, c.cursorRow);
        EXPECT_EQ(p.Cursor.column, c.cursorColumn);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogLayout, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
