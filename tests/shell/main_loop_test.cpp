/*
 * Feeds scripted keystrokes, clicks and wheel turns to the main loop through a simulated host,
 * then checks the cursor, page, menus, screen cells and clock they leave behind. Input queued on h
 * is acted on only during Run, while values written to p hold at once, so a test that needs both
 * in turn calls Run in between. State carries over from one Run to the next within a test. The
 * larger groups are tables: a case struct, an array of cases, and a fixture joining Shell with the
 * case so that one test body serves the rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/note_entry.h"
#include "shell_fixture.h"

namespace {

// The row, column and measure are separate inputs because a case may start with a measure that
// does not fit its column, which shows whether a key works the measure out again or leaves it
// alone.
struct CursorCase {
    const char* name;
    int row, column, page, lastPage, measure;  // before
    std::vector<std::string> keys;
    int wantRow, wantColumn, wantPage, wantMeasure;
};

// A page holds three measures, so page p starts at measure 3 * p - 2: page 2 at 4, page 4 at 10,
// page 20 at 58. Tab moves ten columns and is then clipped: from 75 it reaches 79 on the staff but
// 80 on row 25. Shift+Tab from 12 would reach 2 and is held at 7. Leaving a page backwards takes
// two Lefts from column 7: the first stops in column 6, the second turns the page.
const CursorCase kCursorCases[] = {
    {"TabOnStatusRowFollowsTheMeasure", 25, 40, 1, 1, 1, {keys::Tab}, 25, 50, 1, 2},
    {"TabToColumn80KeepsTheMeasure", 25, 75, 1, 1, 2, {keys::Tab}, 25, 80, 1, 2},
    {"TabOnStaffStopsAt79", 7, 75, 2, 2, 4, {keys::Tab}, 7, 79, 2, 6},
    {"ShiftTabOnStaffStopsAt7", 7, 12, 2, 2, 5, {keys::ShiftTab}, 7, 7, 2, 4},
    {"ShiftTabElsewhereStopsAt1", 25, 5, 1, 1, 1, {keys::ShiftTab}, 25, 1, 1, 1},
    {"UpStopsAtRow3", 4, 20, 1, 1, 1, {keys::Up, keys::Up}, 3, 20, 1, 1},
    {"DownReachesTheStatusBar", 23, 20, 1, 1, 1, {keys::Down, keys::Down, keys::Down}, 25, 20, 1, 1},
    {"EndOnStaff", 7, 20, 2, 2, 4, {keys::End}, 7, 79, 2, 6},
    {"EndElsewhere", 24, 20, 1, 1, 1, {keys::End}, 24, 80, 1, 1},
    {"HomeOnStaff", 7, 60, 2, 2, 6, {keys::Home}, 7, 7, 2, 4},
    {"HomeElsewhere", 25, 60, 1, 1, 1, {keys::Home}, 25, 1, 1, 1},
    {"PgUpAndPgDn", 12, 20, 1, 1, 1, {keys::PgDn}, 25, 20, 1, 1},
    {"PgUp", 25, 20, 1, 1, 1, {keys::PgUp}, 3, 20, 1, 1},
    {"RightSkipsTheClefArea", 7, 1, 1, 1, 1, {keys::Right}, 7, 7, 1, 1},
    {"RightFollowsTheMeasure", 7, 30, 1, 1, 1, {keys::Right}, 7, 31, 1, 2},
    {"RightStopsAt80OffStaff", 25, 80, 1, 1, 1, {keys::Right}, 25, 80, 1, 1},
    {"LeftIntoColumn6", 7, 7, 1, 1, 1, {keys::Left}, 7, 6, 1, 1},
    {"LeftStopsAt1OffStaff", 25, 1, 1, 1, 1, {keys::Left}, 25, 1, 1, 1},
    // Page turns leave the cursor at row 9, column 7.
    {"RightAt79TurnsToTheNextPage", 7, 79, 1, 1, 3, {keys::Right}, 9, 7, 2, 4},
    {"RightAt79StopsAtPage20", 7, 79, 20, 20, 60, {keys::Right}, 9, 7, 20, 58},
    {"RightOnMiddleRowsJumpsToLastPage", 12, 79, 1, 4, 3, {keys::Right}, 9, 7, 4, 10},
    {"SecondLeftTurnsBack", 7, 7, 3, 3, 7, {keys::Left, keys::Left}, 9, 7, 2, 4},
    {"SecondLeftOnPage1RedrawsPage1", 20, 7, 1, 1, 1, {keys::Left, keys::Left}, 9, 7, 1, 1},
    {"SecondLeftOnMiddleRowsJumpsToPage1", 13, 7, 3, 3, 7, {keys::Left, keys::Left}, 9, 7, 1, 1},
};

// WithParamInterface adds GetParam to the Shell fixture, so a case can use p and h directly.
// GoogleTest builds a new fixture for each case, so the order of the rows does not matter.
struct CursorKeys : Shell, ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorKeys, MoveTheCursorAndTurnPages) {
    const CursorCase& c = GetParam();
    // The page is turned before the other values are set, so that whatever the turn does to the
    // furthest page, the cursor or the measure is overwritten by the case's own starting values.
    if (c.page != 1) TurnPage(p, c.page);
    p.LastPage = c.lastPage;
    CursorAt(c.row, c.column);
    p.CurrentMeasure = c.measure;
    for (const std::string& k : c.keys) h.Key(k);
    Run();
    EXPECT_EQ(p.CursorRow, c.wantRow);
    EXPECT_EQ(p.CursorColumn, c.wantColumn);
    EXPECT_EQ(p.CurrentPage, c.wantPage);
    EXPECT_EQ(p.CurrentMeasure, c.wantMeasure);
    // A page the keys turn to is a page reached, as with a click on column 80.
    EXPECT_EQ(p.LastPage, std::max(c.lastPage, c.wantPage));
}

// The lambda makes the case's name part of the test's name. GoogleTest therefore needs names that
// are unique within the table and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Keys, CursorKeys, ::testing::ValuesIn(kCursorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Row 7 turns one page and must cost almost no scripted time; row 12 jumps to the furthest page
// and must pause. The clock is read again before the second run, so the first key's time is not
// counted there.
TEST_F(Shell, OnlyTheJumpsToFirstOrLastPagePause) {
    CursorAt(7, 79);
    h.Key(keys::Right);
    double before = h.clock;
    Run();
    EXPECT_LT(h.clock - before, 0.1);
    CursorAt(12, 79);
    h.Key(keys::Right);
    before = h.clock;
    Run();
    EXPECT_GE(h.clock - before, 0.15);
}

struct BarPauseCase {
    const char* name;
    std::vector<std::string> keys;
    // A released title costs 0.25 s. In "f", "o", "O", Esc the two later letters each release the
    // title lit before them, giving 0.5, and Esc on the bar adds nothing. With a menu open, Right
    // releases the old title and Esc the new one, again 0.5.
    double seconds;  // paused in all
};

// Only ReleaseTitle pauses; the arrows move the highlight at once.
const BarPauseCase kBarPauses[] = {
    {"ArrowsDoNotPause", {"f", keys::Right, keys::Left, keys::Left, keys::Esc}, 0},
    {"EachLetterReleasesWithAPause", {"f", "o", "O", keys::Esc}, 0.5},
    {"MenuEscapedReleasesWithAPause", {"p", keys::Enter, keys::Esc}, 0.25},
    {"SwitchReleasesTheOldTitle", {"p", keys::Enter, keys::Right, keys::Esc}, 0.5},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BarPauseCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BarPauseCase& c, std::ostream* os) { *os << c.name; }

struct BarPauses : Shell, ::testing::WithParamInterface<BarPauseCase> {};

// Compares the clock itself, not a difference, so the set-up of the fixture must leave it close to
// zero. The tolerance of 0.05 covers the polls and is well below one pause of 0.25.
TEST_P(BarPauses, OnlyReleasingATitlePauses) {
    for (const std::string& k : GetParam().keys) h.Key(k);
    Run();
    EXPECT_NEAR(h.clock, GetParam().seconds, 0.05);  // each poll takes a millisecond
}

INSTANTIATE_TEST_SUITE_P(Keys, BarPauses, ::testing::ValuesIn(kBarPauses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shell, MenuLetterThenEscLeavesTheBarGreyWithHotLetters) {
    h.Key("f");
    h.Key(keys::Esc);
    Run();
    for (int c = 1; c <= 80; ++c) {
        // The hot letters stand in the second column of the titles' highlights, which start at 4,
        // 14, 59 and 69. Attribute 31 is 0x1F, bright white on blue; 23 is 0x17, light grey on the
        // same blue.
        bool hot = c == 5 || c == 15 || c == 60 || c == 70;
        EXPECT_EQ(CellAttr(p, 1, c), hot ? 31 : 23) << c;
    }
    EXPECT_EQ(ScreenText(p, 1, 27, 6), "STAVIT");
    // Esc on the bar leaves the cursor at row 3, column 5, unlike Esc in an open File menu, which
    // puts it at 7, 7.
    EXPECT_EQ(p.CursorRow, 3);
    EXPECT_EQ(p.CursorColumn, 5);
}

// Which menu is open: its window's top-left corner, and its title highlighted.
struct OpenMenu {
    int left;        // window's left column
    int titleStart;  // highlight columns titleStart .. titleEnd
    int titleEnd;
};
// Windows do not line up with their titles by a fixed offset: the highlight starts 2 columns right
// of the window for File, 4 for Options and Play, and 5 for Help. Both positions are therefore
// stored.
const OpenMenu kFile{2, 4, 10}, kOptions{10, 14, 23}, kPlay{55, 59, 65}, kHelp{64, 69, 75};

// Recognises the open menu by the double-line corner (0xC9 in code page 437) at its left column
// and by the title in attribute 15, white on black. The two cells beside the title must differ, so
// a highlight that is too wide fails as well.
void ExpectOpen(const Program& p, const OpenMenu& m) {
    EXPECT_EQ(CellChar(p, 2, m.left), 0xC9) << "window at column " << m.left;
    for (int c = m.titleStart; c <= m.titleEnd; ++c) EXPECT_EQ(CellAttr(p, 1, c), 15) << c;
    EXPECT_NE(CellAttr(p, 1, m.titleStart - 1), 15);
    EXPECT_NE(CellAttr(p, 1, m.titleEnd + 1), 15);
}

struct BarCase {
    const char* name;
    std::vector<std::string> keys;
    OpenMenu open;
};

// The keys start from a closed menu bar. "F", Right, Right, Enter goes from File over Options to
// Play and opens it. In the rows with keys after Enter, the arrows act on the open menu and switch
// it at once, wrapping from File to Help and back.
const BarCase kBarCases[] = {
    {"RightRightEnterOpensPlay", {"F", keys::Right, keys::Right, keys::Enter}, kPlay},
    {"LeftFromFileWrapsToHelp", {"f", keys::Left, keys::Enter}, kHelp},
    {"LetterMovesTheHighlight", {"f", "O", keys::Enter}, kOptions},
    {"SameLetterAgainKeepsIt", {"p", "p", keys::Enter}, kPlay},
    {"RightInFileSwitchesToOptions", {"f", keys::Enter, keys::Right}, kOptions},
    {"LeftInFileSwitchesToHelp", {"f", keys::Enter, keys::Left}, kHelp},
    {"RightInHelpSwitchesToFile", {"h", keys::Enter, keys::Right}, kFile},
    {"LeftInOptionsSwitchesToFile", {"o", keys::Enter, keys::Left}, kFile},
    {"RightInPlaySwitchesToHelp", {"p", keys::Enter, keys::Right}, kHelp},
    {"OtherKeysInMenuBarModeDoNothing", {"f", keys::Up, keys::Tab, "z", keys::Enter}, kFile},
    {"UpDownEnterTabDoNothingInAMenu",
     {"o", keys::Enter, keys::Up, keys::Down, keys::Enter, keys::Tab},
     kOptions},
};

struct MenuBar : Shell, ::testing::WithParamInterface<BarCase> {};

// The script runs out while the menu is still open, so the screen and cursor checked here are
// those the user would see while choosing.
TEST_P(MenuBar, OpensTheMenuOfTheHighlightedEntry) {
    for (const std::string& k : GetParam().keys) h.Key(k);
    Run();
    ExpectOpen(p, GetParam().open);
    EXPECT_FALSE(p.Cursor.visible);
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuBar, ::testing::ValuesIn(kBarCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClickCase {
    const char* name;
    char letter;       // opens a menu first with letter + Enter; 0: none
    int row, column;   // left click
    OpenMenu open;
};

// Title clicks count by column on row 1, and a menu may already be open. Column 40 lies between
// the Options and Play titles, so File stays open there.
const ClickCase kClickCases[] = {
    {"ClickOnFileTitle", 0, 1, 5, kFile},
    {"ClickOnOptionsTitleEnd", 0, 1, 22, kOptions},
    {"ClickOnPlayTitle", 0, 1, 59, kPlay},
    {"ClickOnHelpTitle", 0, 1, 74, kHelp},
    {"FromFileClickPlayIsCode12", 'F', 1, 60, kPlay},
    {"FromOptionsClickHelpIsCode12", 'O', 1, 70, kHelp},
    {"FromHelpClickOptions", 'H', 1, 15, kOptions},
    {"ClickOnOwnTitleIsIgnored", 'P', 1, 60, kPlay},
    {"ClickBetweenTitlesIsIgnored", 'F', 1, 40, kFile},
};

struct MenuClicks : Shell, ::testing::WithParamInterface<ClickCase> {};

TEST_P(MenuClicks, OpenAndSwitchMenus) {
    const ClickCase& c = GetParam();
    if (c.letter) {
        // The letter only highlights the title; Enter is what opens the menu.
        h.Key(std::string(1, c.letter));
        h.Key(keys::Enter);
    }
    h.Click(c.row, c.column);
    Run();
    ExpectOpen(p, c.open);
    // Opening a menu, switching to another and ignoring a click are neither an escape nor a
    // choice, so both results must stay at their neutral values.
    EXPECT_FALSE(p.MenuEscaped);
    EXPECT_EQ(p.MenuChoice, 0);
}

INSTANTIATE_TEST_SUITE_P(Mouse, MenuClicks, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shell, EscInAMenuRestoresTheScreenAndPutsTheCursorAt7_7) {
    // This copies the whole screen, so it can be compared after the menu has drawn over it.
    auto before = p.Video;
    CursorAt(15, 40);
    h.Click(1, 5);
    h.Key(keys::Esc);
    Run();
    EXPECT_TRUE(p.MenuEscaped);
    ExpectSameLook(p, before);
    EXPECT_EQ(p.CursorRow, 7);
    EXPECT_EQ(p.CursorColumn, 7);
}

// Help is the exception to the move to 7, 7: leaving it gives back the position from before the
// menu opened.
TEST_F(Shell, EscInTheHelpMenuPutsTheCursorBack) {
    CursorAt(15, 40);
    Keys({"h", keys::Enter, keys::Esc});
    Run();
    EXPECT_TRUE(p.MenuEscaped);
    EXPECT_EQ(p.CursorRow, 15);
    EXPECT_EQ(p.CursorColumn, 40);
}

// The position to return to is the one from before the first menu, here Options, and it has to
// survive the switch. What counts for restoring it is the menu that Esc leaves, not the one opened
// first.
TEST_F(Shell, SwitchingToHelpThenEscStillPutsTheCursorBack) {
    CursorAt(20, 33);
    Keys({"o", keys::Enter});
    h.Click(1, 70);
    h.Key(keys::Esc);
    Run();
    EXPECT_EQ(p.CursorRow, 20);
    EXPECT_EQ(p.CursorColumn, 33);
}

struct ItemClick {
    const char* name;
    char letter;
    int row, column;
    // A case expects either a choice or an escape; a click on the bottom frame leaves the choice
    // at 0.
    int choice;
    bool escaped;
};

// Items are chosen by the whole screen row, also outside the window.
const ItemClick kItemClicks[] = {
    {"FileRow7OutsideTheWindowSavesCmf", 'F', 7, 60, 5, false},
    {"FileRow12IsExitCode13", 'F', 12, 3, 13, false},
    {"FileBottomFrameEscapes", 'F', 13, 10, 0, true},
    {"OptionsRow10IsFileInfo", 'O', 10, 79, 8, false},
    {"OptionsBottomFrameEscapes", 'O', 11, 10, 0, true},
    {"PlayRow5IsPause", 'P', 5, 1, 3, false},
    {"PlayBottomFrameEscapes", 'P', 8, 60, 0, true},
};

struct ItemClicks : Shell, ::testing::WithParamInterface<ItemClick> {};

TEST_P(ItemClicks, ChooseByRow) {
    const ItemClick& c = GetParam();
    h.Key(std::string(1, c.letter));
    h.Key(keys::Enter);
    h.Click(c.row, c.column);
    // Choosing Exit ends the program by throwing ProgramExit out of Run. It is caught so that the
    // recorded choice, 13, can still be checked.
    try {
        Run();
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(p.MenuEscaped, c.escaped);
    EXPECT_EQ(p.MenuChoice, c.choice);
}

INSTANTIATE_TEST_SUITE_P(Mouse, ItemClicks, ::testing::ValuesIn(kItemClicks),
                         [](const auto& info) { return std::string(info.param.name); });

// Button value 3 is both buttons together. With the left button alone, row 7 would choose an item
// and row 13, the bottom frame, would close the menu.
TEST_F(Shell, BothButtonsInAMenuAreIgnored) {
    Keys({"f", keys::Enter});
    h.Click(7, 10, 3);
    h.Click(13, 10, 3);
    Run();
    ExpectOpen(p, kFile);
    EXPECT_EQ(p.MenuChoice, 0);
    EXPECT_FALSE(p.MenuEscaped);
}

// Builds its own host so that the mouse is already absent when Startup runs. A click at row 25,
// column 5 would otherwise lengthen the note, so a NoteLength still at 4 shows it was dropped.
TEST(ShellNoMouse, ClicksAreIgnoredAndKeysStillWork) {
    host::ScriptHost h;
    h.mousePresent = false;
    Program p{h};
    Startup(p);
    h.Click(1, 5);
    h.Click(25, 5);
    h.Key("f");
    h.Key(keys::Enter);
    h.Click(7, 10);
    h.Key("A");  // Save CMF File
    try {
        // The loop has no end of its own: the host throws ScriptEnded once the queued input is
        // used up.
        for (;;) MainLoopPass(p);
    } catch (const host::ScriptEnded&) {
    }
    EXPECT_EQ(p.NoteLength, 4);
    EXPECT_EQ(p.MenuChoice, 5);
}

// A letter's meaning depends on the open menu: Q gives choice 5 in Play but 6 in Options.
TEST_F(Shell, HotLettersChooseInEitherCase) {
    Keys({"f", keys::Enter, "a"});
    Run();
    EXPECT_EQ(p.MenuChoice, 5);
    Keys({"P", keys::Enter, "Q"});
    Run();
    EXPECT_EQ(p.MenuChoice, 5);
    Keys({"o", keys::Enter, "q"});
    Run();
    EXPECT_EQ(p.MenuChoice, 6);
}

TEST_F(Shell, AfterAnItemTheTitleIsNormalAndTheCursorAt7_7) {
    auto before = p.Video;
    CursorAt(20, 20);
    Keys({"p", keys::Enter, "r"});  // Resume, with nothing paused
    Run();
    EXPECT_EQ(p.MenuChoice, 4);
    ExpectSameLook(p, before);
    EXPECT_EQ(p.CursorRow, 7);
    EXPECT_EQ(p.CursorColumn, 7);
}

struct MouseCase {
    const char* name;
    // A bit mask: 1 is the left button, 2 the right, 3 both.
    int buttons, row, column;
    int wantRow, wantColumn;
};

// The test puts the cursor at 15, 40 first, so a row that expects 15, 40 says the click moved
// nothing. Rows 2 and 24 lie just outside the area where one button moves the cursor; both buttons
// together move it even on row 1.
const MouseCase kMouseCases[] = {
    {"LeftOnStaffMovesTheCursor", 1, 10, 20, 10, 20},
    {"RightOnStaffMovesTheCursor", 2, 22, 70, 22, 70},
    {"LeftOnRow2DoesNothing", 1, 2, 20, 15, 40},
    {"LeftOnRow24DoesNothing", 1, 24, 20, 15, 40},
    {"LeftOnRow25OffTheControls", 1, 25, 10, 15, 40},
    {"LeftOnRow1BetweenTitles", 1, 1, 30, 15, 40},
    {"RightOnRow25DoesNothing", 2, 25, 5, 15, 40},
    {"RightOnColumn6BelowTheKeyLettersEndsThePass", 2, 15, 6, 15, 40},
    {"BothButtonsGoWhereverTheyAre", 3, 1, 30, 1, 30},
};

struct MouseRouting : Shell, ::testing::WithParamInterface<MouseCase> {};

TEST_P(MouseRouting, ByZone) {
    const MouseCase& c = GetParam();
    CursorAt(15, 40);
    h.Click(c.row, c.column, c.buttons);
    Run();
    EXPECT_EQ(p.CursorRow, c.wantRow);
    EXPECT_EQ(p.CursorColumn, c.wantColumn);
}

INSTANTIATE_TEST_SUITE_P(Mouse, MouseRouting, ::testing::ValuesIn(kMouseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both buttons ask for a measure to be cleared. On row 1 there is none to clear, but the request
// must still be used up and not left set for a later pass.
TEST_F(Shell, BothButtonsOnRow1ChangeNothingOnScreen) {
    auto before = p.Video;
    h.Click(1, 30, 3);
    Run();
    EXPECT_EQ(p.Video, before);
    EXPECT_FALSE(p.ClearMeasureRequest);  // consumed by the staff action
}

TEST_F(Shell, MousePressOnNothingStillPauses) {
    h.Click(1, 40);
    double before = h.clock;
    Run();
    EXPECT_GE(h.clock - before, 0.25);
}

// The button stays down through the first idle polls, so Sig Up steps more than once from a single
// press. The idle polls after Release give the loop passes in which the index must no longer move.
TEST_F(Shell, HeldButtonActsAgainAfterEachPause) {
    h.Press(1, 25, 63);  // Sig Up
    h.Idle(2);
    h.Release();
    h.Idle(3);
    Run();
    EXPECT_EQ(p.song.SignatureIndex, 4);
    EXPECT_EQ(ScreenText(p, 24, 66, 3), "2/4");
}

TEST_F(Shell, ClickOnRow25WorksTheControlAtItsColumn) {
    CursorAt(25, 70);
    // A column is 8 pixels wide, so column 6 starts at x = 8 * (6 - 1) = 40. The cursor then lands
    // on column 5, the control's own, and not on the column clicked.
    h.Click(25, 6);  // x = 40, in the range of note length Up
    Run();
    EXPECT_EQ(p.NoteLength, 8);
    EXPECT_EQ(p.CursorColumn, 5);
}

// Two Downs from row 23 reach the status bar at row 25, where Enter in column 5 works the same
// control as a click and doubles the length from 4 to 8.
TEST_F(Shell, EnterOnRow25WorksTheControls) {
    CursorAt(23, 5);
    Keys({keys::Down, keys::Down, keys::Enter});
    Run();
    EXPECT_EQ(p.NoteLength, 8);
    EXPECT_EQ(ScreenText(p, 24, 16, 4), "1/2 ");
}

TEST_F(Shell, RightClickOnAKeyLetterClearsIt) {
    p.song.KeySharp[LetterF] = true;
    h.Click(3, 6, 2);  // row 3 is an F
    Run();
    EXPECT_FALSE(p.song.KeySharp[LetterF]);
    EXPECT_FALSE(p.DeleteRequest);
}

TEST_F(Shell, BackspaceDeletesOnlyOnStaffRows) {
    CursorAt(13, 8);
    h.Key(keys::Enter);  // a quarter note C
    Run();
    // MeasureFill is indexed by voice and measure, both from 1, and counts sixteenths, so a
    // quarter note adds 4.
    ASSERT_EQ(p.song.MeasureFill[1][1], 4);
    CursorAt(25, 8);
    h.Key(keys::Backspace);
    Run();
    EXPECT_EQ(p.song.MeasureFill[1][1], 4);
    CursorAt(13, 8);
    h.Key(keys::Backspace);
    Run();
    EXPECT_EQ(p.song.MeasureFill[1][1], 0);
}

TEST_F(Shell, Character127ClearsTheMeasureAtTheCursor) {
    // Run belongs inside the loop: CursorAt changes the program at once but Enter waits in the
    // queue, so without it both notes would be entered at column 11.
    for (int column : {8, 11}) {
        CursorAt(13, column);
        h.Key(keys::Enter);
        Run();
    }
    ASSERT_EQ(p.song.MeasureFill[1][1], 8);
    // Column 20 holds neither note, yet both go, because the key works on the whole measure: the
    // fill drops from 8 to 0.
    CursorAt(13, 20);
    h.Key(keys::Rubout);
    Run();
    EXPECT_EQ(p.song.MeasureFill[1][1], 0);
    EXPECT_FALSE(p.ClearMeasureRequest);
}

}  // namespace

namespace {

// Nothing but idle passes happens here, so only the poll of the card can clear the flag. Status 1
// keeps it, status 0 drops it.
TEST_F(Shell, EveryPassPollsTheMusicStatus) {
    p.PlayVoiceActive = true;
    h.card.status = 1;
    h.Idle();
    Run();
    EXPECT_TRUE(p.PlayVoiceActive);
    h.card.status = 0;
    h.Idle();
    Run();
    EXPECT_FALSE(p.PlayVoiceActive);
}

}  // namespace

namespace {

// What the mouse does last, then the keys or nothing: where the hardware
// cursor stands and whether it shows. Every case starts with the pointer
// moved, so the cursor starts hidden.
struct PointerCase {
    const char* name;
    // Lambdas without captures convert to this plain function pointer. They only queue input;
    // nothing happens until the test calls Run.
    void (*script)(host::ScriptHost& h);
    bool visible;
    int row, column;
};

// The cursor starts at 7, 7, so Down leaves it on row 8. A button click then changes only the
// column, to the control's 5, and a wheel turn resets it to 9, 7 like other page turns.
const PointerCase kPointerCases[] = {
    {"DownShowsIt", [](host::ScriptHost& h) { h.Key(keys::Down); }, true, 8, 7},
    {"AnyKeyShowsIt", [](host::ScriptHost& h) { h.Key("z"); }, true, 7, 7},
    {"AMoveHidesIt", [](host::ScriptHost& h) { h.Key(keys::Down); h.Move(20, 40); }, false, 8, 7},
    {"AStaffClickHidesIt", [](host::ScriptHost& h) { h.Key(keys::Down); h.Click(10, 12); }, false, 10, 12},
    {"AButtonClickHidesIt", [](host::ScriptHost& h) { h.Key(keys::Down); h.Click(25, 5); }, false, 8, 5},
    {"AMenuLeftShowsIt",
     [](host::ScriptHost& h) {
         h.Click(1, 5);
         h.Key(keys::Esc);
     },
     true, 7, 7},
    {"AWheelTurnHidesIt", [](host::ScriptHost& h) { h.Key(keys::Down); h.Wheel(1); }, false, 9, 7},
    // The script ends in the menu: no cursor over it.
    {"AClickOpeningAMenuHidesIt", [](host::ScriptHost& h) { h.Key(keys::Down); h.Click(1, 5); }, false, 8, 7},
};

struct Pointer : Shell, ::testing::WithParamInterface<PointerCase> {};

TEST_P(Pointer, TheKeyboardCursorShowsAfterTheKeysOnly) {
    // The move comes first so that the cursor is hidden before the case's own input, which makes a
    // visible result the work of that input.
    h.Move(20, 40);
    h.Idle();
    GetParam().script(h);
    h.Idle();
    Run();
    EXPECT_EQ(p.Cursor.visible, GetParam().visible);
    EXPECT_EQ(p.Cursor.row, GetParam().row);
    EXPECT_EQ(p.Cursor.column, GetParam().column);
}

INSTANTIATE_TEST_SUITE_P(Mouse, Pointer, ::testing::ValuesIn(kPointerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Moves and wheel turns from an absent mouse must have no effect: the cursor stays visible and the
// page does not turn.
TEST(MainLoopPointer, WithoutAMouseNothingChanges) {
    host::ScriptHost h;
    h.mousePresent = false;
    Program p{h};
    Startup(p);
    h.Move(20, 40);
    h.Wheel(1);
    h.Idle();
    try {
        for (;;) MainLoopPass(p);
    } catch (const host::ScriptEnded&) {
    }
    EXPECT_TRUE(p.Cursor.visible);
    EXPECT_EQ(p.CurrentPage, 1);
}

// The wheel turns pages as Right and Left do at the edge of the staff: one a
// notch, pages 1-20, the furthest page reached raised, the cursor at row 9,
// column 7; it is never a click.
TEST_F(Shell, TheWheelTurnsPages) {
    struct Step {
        int notches, page;
    };
    // Steps build on one another: up to page 3, back to 1, once more against the lower limit, then
    // three notches in one turn to page 4.
    const Step steps[] = {{1, 2}, {1, 3}, {-1, 2}, {-1, 1}, {-1, 1}, {3, 4}};
    for (const Step& s : steps) {
        h.Wheel(s.notches);
        h.Idle();
        Run();
        EXPECT_EQ(p.CurrentPage, s.page) << s.notches;
        EXPECT_EQ(ScreenText(p, 2, 2, 7), "Page# " + std::to_string(s.page)) << s.notches;
        EXPECT_EQ(p.CurrentMeasure, 3 * s.page - 2);
        EXPECT_EQ(p.CursorRow, 9);
        EXPECT_EQ(p.CursorColumn, 7);
    }
    EXPECT_EQ(p.LastPage, 4);  // the furthest page the wheel reached
    EXPECT_EQ(p.song.MeasureCount, 0);  // nothing written
    // Sets the page directly to test the upper limit without turning through the pages between.
    p.CurrentPage = 20;
    h.Wheel(1);
    Run();
    EXPECT_EQ(p.CurrentPage, 20);
}

}  // namespace
