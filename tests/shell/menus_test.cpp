/*
 * Opens the menus through the main loop and checks what they draw and what their items do to the
 * music, velocities, cursor and title highlight. Most tests queue keys on a simulated host, run
 * the loop and then read the screen, the song or the log of sound card calls. The last group also
 * records the screens shown on the way, because a notice is gone by the time the script ends. Card
 * state such as status has to be set before Run, as the loop polls it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "shell/menus.h"
#include "shell_fixture.h"

namespace {

// The log entry must equal the text exactly, arguments included. The search covers the whole log,
// so it tells that a call happened but not when.
bool Called(const host::ScriptHost& h, const std::string& call) {
    return std::find(h.card.calls.begin(), h.card.calls.end(), call) != h.card.calls.end();
}

struct WindowCase {
    const char* name;
    char letter;
    int top, left, bottom, right;
    int itemRow, hotColumn;
    const char* itemText;  // at the item column, hot letter included
};

const WindowCase kWindows[] = {
    {"File", 'f', 2, 2, 13, 23, 8, 8, "Set Paths"},
    {"Options", 'o', 2, 10, 11, 28, 10, 19, "Active File Info"},
    {"Play", 'p', 2, 55, 8, 69, 4, 62, "Play Voice"},
    {"Help", 'h', 2, 64, 6, 78, 4, 66, "Options Help"},
};

struct Windows : Shell, ::testing::WithParamInterface<WindowCase> {};

// The hot letter and the rest of the item are checked separately, by attribute: 79 is 0x4F, white
// on red, and 71 is 0x47, light grey on red.
TEST_P(Windows, FrameItemsAndHotLetters) {
    const WindowCase& c = GetParam();
    Keys({std::string(1, c.letter), keys::Enter});
    Run();
    EXPECT_EQ(CellChar(p, c.top, c.left), 0xC9);
    EXPECT_EQ(CellChar(p, c.bottom, c.right), 0xBC);
    EXPECT_EQ(CellAttr(p, c.top, c.left), 78);
    EXPECT_EQ(CellAttr(p, c.bottom + 1, c.right + 2), 8);  // shadow
    int width = c.right - c.left + 1;
    // For File the width is 23 - 2 + 1 = 22, so the footer starts at 2 + 17 / 2 = 10.
    int footer = c.left + (width - 5) / 2;  // the halves of these widths round down
    EXPECT_EQ(ScreenText(p, c.bottom, footer, 5), "<ESC>");
    int itemColumn = c.left + 2;
    std::string text = c.itemText;
    EXPECT_EQ(ScreenText(p, c.itemRow, itemColumn, int(text.size())), text);
    // Picks a cell that is not the hot letter. Options Help has its hot letter first, at column
    // 66, so column 67 is read instead.
    EXPECT_EQ(CellAttr(p, c.itemRow, itemColumn + (c.hotColumn == itemColumn ? 1 : 0)), 71);
    EXPECT_EQ(CellAttr(p, c.itemRow, c.hotColumn), 79);
}

INSTANTIATE_TEST_SUITE_P(Menus, Windows, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

// The item starts at column 12, which puts ON at 18 and OFF at 21; the brighter of the two is the
// current state. The menu is closed and opened again after SoundOn changes, so that it is drawn
// with the new value.
TEST_F(Shell, OptionsMenuShowsTheSoundState) {
    Keys({"o", keys::Enter});
    Run();
    EXPECT_EQ(ScreenText(p, 7, 12, 12), "Sound ON/OFF");
    EXPECT_EQ(CellAttr(p, 7, 21), 79);
    EXPECT_EQ(CellAttr(p, 7, 18), 71);
    Keys({keys::Esc});
    Run();
    p.SoundOn = true;
    Keys({"o", keys::Enter});
    Run();
    EXPECT_EQ(CellAttr(p, 7, 18), 79);
    EXPECT_EQ(CellAttr(p, 7, 21), 71);
}

struct StopCase {
    const char* name;
    std::vector<std::string> keys;
};

// Loading a CMF file, the DOS shell and exit stop the music first.
const StopCase kStopCases[] = {
    {"LoadCmf", {"f", keys::Enter, "o", keys::Esc, keys::Esc, keys::Esc}},
    {"DosShell", {"f", keys::Enter, "h"}},
};

struct StopsMusic : Shell, ::testing::WithParamInterface<StopCase> {};

// Status 1 makes the card report playing music before any key is handled; the call to stop it is
// then looked up in the log.
TEST_P(StopsMusic, WhenItPlays) {
    h.card.status = 1;
    for (const std::string& k : GetParam().keys) h.Key(k);
    Run();
    EXPECT_TRUE(Called(h, "StopMusic"));
}

INSTANTIATE_TEST_SUITE_P(Menus, StopsMusic, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Exit leaves by an exception, so it cannot share the table above, whose test lets nothing escape
// from Run.
TEST_F(Shell, ExitStopsTheMusicAndEndsTheProgram) {
    h.card.status = 1;
    Keys({"f", keys::Enter, "x"});
    EXPECT_THROW(Run(), ProgramExit);
    EXPECT_TRUE(Called(h, "StopMusic"));
}

// The unsaved song brings up a question before the exit. Answering "n" must return to the loop
// without ProgramExit, with the cursor at 7, 7.
TEST_F(Shell, ExitWithAnUnsavedSongAnsweredNoGoesOn) {
    p.SongSaved = false;
    Keys({"f", keys::Enter, "x", "n"});
    EXPECT_NO_THROW(Run());
    EXPECT_EQ(p.CursorRow, 7);
    EXPECT_EQ(p.CursorColumn, 7);
}

TEST_F(Shell, ConvertAfterPlayVoiceBringsBackTheVelocities) {
    h.card.status = 1;  // the voice still plays, so the status poll keeps the flag
    p.PlayVoiceActive = true;
    for (int v = 1; v <= kVoices; ++v) {
        // A different value for each voice, so that velocities restored to the wrong voice would
        // show.
        p.SavedVelocities[v] = 10 * v;
        p.song.VoiceVelocity[v] = 0;
    }
    Keys({"f", keys::Enter, "v"});
    Run();
    EXPECT_FALSE(p.PlayVoiceActive);
    for (int v = 1; v <= kVoices; ++v) EXPECT_EQ(p.song.VoiceVelocity[v], 10 * v);
}

// Velocities set while Play Voice music plays are not reverted by a later conversion.
TEST_F(Shell, DefaultInstrumentsDuringPlayVoiceSurviveTheNextConversion) {
    h.card.status = 1;
    p.PlayVoiceActive = true;
    // Saved and current values both start at 40. Default instruments sets 100, and the conversion
    // that follows must not bring the saved 40 back.
    for (int v = 1; v <= kVoices; ++v) p.SavedVelocities[v] = p.song.VoiceVelocity[v] = 40;
    Keys({"o", keys::Enter, "d", "f", keys::Enter, "v"});
    Run();
    for (int v = 1; v <= kVoices; ++v) EXPECT_EQ(p.song.VoiceVelocity[v], 100);
}

TEST_F(Shell, DefaultInstrumentsResetTheVelocities) {
    for (int v = 1; v <= kVoices; ++v) p.song.VoiceVelocity[v] = 37;
    Keys({"o", keys::Enter, "d"});
    Run();
    for (int v = 1; v <= kVoices; ++v) EXPECT_EQ(p.song.VoiceVelocity[v], 100);
    EXPECT_EQ(p.CursorRow, 7);
}

TEST_F(Shell, SoundToggleLeavesTheTitleNormalAfterwards) {
    auto before = p.Video;
    Keys({"o", keys::Enter, "s"});
    h.Idle(5);  // lets a message time out
    Run();
    ExpectSameLook(p, before);
}

// Calls the dispatcher directly, since the keys cannot produce such pairs. In File, Exit has
// choice 13 and 10 to 12 are no items; the other menus are tried just past their last item.
TEST_F(Shell, OnlyTheMenusOwnItemsAreRun) {
    const int notItems[][2] = {{FileEntry, 10}, {FileEntry, 11}, {FileEntry, 12}, {FileEntry, 0},
                               {OptionsEntry, 9}, {PlayEntry, 6}, {HelpEntry, 4}};
    for (const auto& c : notItems) EXPECT_FALSE(RunMenuItem(p, c[0], c[1])) << c[0] << " " << c[1];
}

// Every screen the program shows, as shown.
struct ScreensHost : host::ScriptHost {
    std::vector<std::array<uint16_t, 2000>> screens;
    // Copies the 80 x 25 cells, so later drawing cannot alter a screen already recorded, and then
    // passes the call on to keep the base host's own handling.
    void Present(const uint16_t* cells, const HardwareCursor& cursor, bool mouse) override {
        screens.emplace_back();
        std::copy(cells, cells + 2000, screens.back().begin());
        ScriptHost::Present(cells, cursor, mouse);
    }
};

struct NoticeCase {
    const char* name;
    std::vector<std::string> keys;
    int titleColumn;  // first highlight column of the menu's bar entry
    bool titleLit;    // while the notice shows
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

// Without a card each of these shows the card notice; only Sound ON/OFF
// keeps its bar entry highlighted meanwhile.
const NoticeCase kNoticeCases[] = {
    {"SoundToggleKeepsItsTitleLit", {"o", keys::Enter, "s"}, 14, true},
    {"PlayReleasesItsTitleFirst", {"p", keys::Enter, "p"}, 59, false},
    {"PlayVoiceReleasesItsTitleFirst", {"p", keys::Enter, "v"}, 59, false},
};

struct TitleDuringNotice : ::testing::TestWithParam<NoticeCase> {
    // The host must be declared before the program: members are built in this order, and p takes h
    // in its constructor.
    ScreensHost h;
    Program p{h};
};

TEST_P(TitleDuringNotice, ReleasedBeforeTheOperationOrAfter) {
    const NoticeCase& c = GetParam();
    Startup(p);
    // The card is removed only after Startup, so its absence is met by the menu item and not by
    // the start of the program.
    h.card.present = false;
    for (const std::string& k : c.keys) h.Key(k);
    try {
        for (;;) MainLoopPass(p);
    } catch (const host::ScriptEnded&) {
    }
    const std::string notice = "Can Not Find SOUND BLASTER CARD";
    int shown = 0;
    for (const auto& screen : h.screens) {
        std::string text;
        // A cell keeps the character in its low byte and the attribute in the high byte. Rows are
        // joined without breaks, so a notice on one row can be found as plain text.
        for (uint16_t cell : screen) text += char(cell & 0xFF);
        if (text.find(notice) == std::string::npos) continue;
        ++shown;
        // Columns count from 1 but the array from 0, so column 14 on the top row is cell 13.
        EXPECT_EQ(screen[c.titleColumn - 1] >> 8, c.titleLit ? 15 : 23);
    }
    // Without this check the test would pass even if the notice never appeared.
    EXPECT_GT(shown, 0);
    EXPECT_EQ(CellAttr(p, 1, c.titleColumn), 23);  // and normal afterwards
}

INSTANTIATE_TEST_SUITE_P(Menus, TitleDuringNotice, ::testing::ValuesIn(kNoticeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
