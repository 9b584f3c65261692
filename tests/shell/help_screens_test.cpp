/*
 * Checks each help page of a table by reading back the text screen cell by cell. One test calls
 * the page's function directly and inspects what it leaves on screen; the other goes through the
 * Help menu and expects the earlier screen to return. Both queue their keys first.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/help_screens.h"
#include "shell_fixture.h"

namespace {

struct HelpCase {
    const char* name;
    char letter;  // hot letter in the Help menu
    void (*screen)(Program&);
    const char* title;
    // The attribute is background * 16 + foreground: 78 is 4 * 16 + 14, yellow on red.
    int row, column, attr;  // one line of the page
    const char* text;
};

const HelpCase kHelpCases[] = {
    {"File", 'F', FileHelpScreen, "STAVIT FILEHELP SCREEN", 22, 9, 78,
     "Will exit the program after a prompt to save the resident file."},
    {"Options", 'O', OptionsHelpScreen, "STAVIT OPTIONSHELP SCREEN", 12, 2, 15, "<MOUSE>"},
    {"Play", 'P', PlayHelpScreen, "STAVIT PLAYHELP SCREEN", 6, 2, 78,
     "Plays the converted <.SVT> file (NOT A <.CMF> FILE) with active voice."},
};

struct HelpPages : Shell, ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpPages, DrawTheirPageAndKeepOffRow24AndColumn80) {
    const HelpCase& c = GetParam();
    h.Key(keys::Up);  // an extended key closes the page too
    c.screen(p);
    EXPECT_TRUE(h.ScriptEmpty());
    EXPECT_EQ(ScreenText(p, 1, 30, int(std::string(c.title).size())), c.title);
    EXPECT_EQ(ScreenText(p, 25, 30, 21), "Press Any Key To Exit");
    std::string text = c.text;
    EXPECT_EQ(ScreenText(p, c.row, c.column, int(text.size())), text);
    // Only the first cell's colour is compared, so a colour change later in the text would pass.
    EXPECT_EQ(CellAttr(p, c.row, c.column), c.attr);
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(CellAttr(p, 1, column), 31);
        EXPECT_EQ(CellAttr(p, 25, column), 31);
        EXPECT_EQ(CellChar(p, 24, column), ' ') << column;
        EXPECT_EQ(CellAttr(p, 24, column), 78);
    }
    for (int row = 2; row <= 23; ++row) EXPECT_EQ(CellChar(p, row, 80), ' ') << row;
}

TEST_P(HelpPages, AnyKeyClosesAndTheScreenComesBackUnchanged) {
    const HelpCase& c = GetParam();
    auto before = p.Video;
    // The hot letter picks the page, and PgDn is left to close it.
    Keys({"h", keys::Enter, std::string(1, c.letter), keys::PgDn});
    Run();
    EXPECT_TRUE(h.ScriptEmpty());
    ExpectSameLook(p, before);
    // The cursor stays at the Help title.
    EXPECT_EQ(p.CursorRow, 1);
    EXPECT_EQ(p.CursorColumn, 69);
}

// The name becomes the test's suffix, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Help, HelpPages, ::testing::ValuesIn(kHelpCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
