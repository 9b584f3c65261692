/*
 * Drives the file picker with scripted keys in a fresh directory and checks both the name it
 * returns and the screen it leaves behind. The keys are queued before the picker is called, since
 * it reads them while it runs and comes back only on a choice, on Esc or after an error box.
 * Directory order is not fixed, so tests that expect a particular entry among several first queue
 * S to sort. Other tests cover mask matching, the sort routine on its own, and the way a chosen
 * name leads back to its file on disk when the name is shown cut, converted to the code page, or
 * in another case.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <random>

#include "disk/dos_files.h"
#include "files/file_picker.h"
#include "files_fixture.h"
#include "screen/keyboard_mouse.h"

namespace {

// Three digits with leading zeros make text order equal number order up to 999, so after sorting
// entry k is the file numbered k.
std::string NumberedName(int k) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.SVT", k);
    return name;
}

void MakeFiles(int count) {
    for (int k = 1; k <= count; ++k) WriteText(NumberedName(k), "x");
}

// Each name becomes part of a test's name, so it must be unique and hold only letters, digits and
// underscores. Rows and columns count from 1.
struct PickCase {
    const char* name;
    int files;
    std::vector<std::string> keys;  // after S (sort), before Enter
    const char* chosen;             // name returned by Enter
    int row, column;                // where the highlight stands then
    const char* heading;
};

// Each case gets its own temporary directory and newly started program from the fixture, so the
// number of files listed is exactly the number the case makes.
class Paging : public FilesTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(Paging, KeysMoveTheHighlight) {
    const PickCase& c = GetParam();
    MakeFiles(c.files);
    h.Type("S");
    for (const std::string& k : c.keys) h.Key(k);
    h.Key(keys::Enter);
    // A value no case expects, so that even the empty list must be seen to write its empty name on
    // Enter.
    std::string result = "unchanged";
    FilePicker(p, "*.SVT", result);
    EXPECT_EQ(result, c.chosen);
    EXPECT_EQ(ScreenText(p, 1, 25, int(std::string(c.heading).size())), c.heading);
    // The highlight is 13 cells wide although entries stand 15 apart; the cell just after it must
    // already have the normal attribute.
    for (int col = c.column; col < c.column + 13; ++col) EXPECT_EQ(CellAttr(p, c.row, col), 112) << col;
    EXPECT_EQ(CellAttr(p, c.row, c.column + 13), 111);
    // Only one highlight is on screen.
    int highlighted = 0;
    // Five columns of 15 cells cover 5 to 79. A highlight left behind by a move would bring the
    // count to 26.
    for (int r = 3; r <= 22; ++r)
        for (int col = 5; col <= 79; ++col) highlighted += CellAttr(p, r, col) == 112;
    EXPECT_EQ(highlighted, 13);
}

using K = std::vector<std::string>;
const std::string Right = keys::Right, Left = keys::Left, Up = keys::Up, Down = keys::Down;

// A page holds 100 entries in five columns of 20, filled downwards from row 3, with columns at 5,
// 20, 35, 50 and 65. Entry 250 is the 50th on page three: 49 / 20 gives the third column, 35, and
// the remainder 9 gives row 12. Entry 96 likewise has 95 / 20 = 4 and remainder 15, so column 65
// and row 18.
INSTANTIATE_TEST_SUITE_P(
    Picker, Paging,
    ::testing::Values(
        PickCase{"none_shows_one_blank_entry", 0, K{}, "", 3, 5, "Directory of *.SVT   1 Files"},
        PickCase{"one", 1, K{Down, Up, Right}, "F001.SVT", 3, 5, "Directory of *.SVT   1 Files"},
        PickCase{"end_on_a_short_page", 96, K{Right, Right, Right, K::value_type(keys::End)},
                 "F096.SVT", 18, 65, "Directory of *.SVT   96 Files"},
        PickCase{"ninety_six_right_needs_the_entry", 96,
                 [] {
                     // Two moves right go from entry 1 to 41. The last Right would need entry 100,
                     // which does not exist among 96, so the highlight stays on 80.
                     K k{Right, Right};
                     for (int i = 0; i < 39; ++i) k.push_back(Down);  // 41 -> 80
                     k.push_back(Right);
                     return k;
                 }(),
                 "F080.SVT", 22, 50, "Directory of *.SVT   96 Files"},
        PickCase{"left_from_first_column_stays", 96, K{Left, Down}, "F002.SVT", 4, 5, "Directory of *.SVT   96 Files"},
        PickCase{"up_from_row_3_goes_to_previous_column", 96, K{keys::End, keys::Home, Right, Up}, "F020.SVT", 22, 5,
                 "Directory of *.SVT   96 Files"},
        PickCase{"hundred_has_one_page", 100, K{keys::PgDn, keys::End}, "F100.SVT", 22, 65,
                 "Directory of *.SVT   100 Files"},
        PickCase{"hundred_and_one_second_page", 101, K{keys::PgDn, Down, Right}, "F101.SVT", 3, 5,
                 "Directory of *.SVT   101 Files"},
        PickCase{"page_up_goes_to_first_entry", 101, K{Right, keys::PgDn, keys::PgUp, keys::PgUp}, "F001.SVT", 3, 5,
                 "Directory of *.SVT   101 Files"},
        PickCase{"ctrl_end_250", 250, K{keys::CtrlEnd}, "F250.SVT", 12, 35, "Directory of *.SVT   250 Files"},
        PickCase{"end_on_page_one_250", 250, K{keys::End}, "F100.SVT", 22, 65, "Directory of *.SVT   250 Files"},
        PickCase{"ctrl_home_250", 250, K{keys::CtrlEnd, keys::CtrlHome}, "F001.SVT", 3, 5,
                 "Directory of *.SVT   250 Files"},
        PickCase{"page_down_stops_at_last_page", 250, K{keys::PgDn, keys::PgDn, keys::PgDn, keys::End}, "F250.SVT", 12,
                 35, "Directory of *.SVT   250 Files"},
        PickCase{"end_230", 230, K{keys::CtrlEnd, keys::Home, keys::End}, "F230.SVT", 12, 20,
                 "Directory of *.SVT   230 Files"},
        PickCase{"end_220", 220, K{keys::CtrlEnd, keys::End}, "F220.SVT", 22, 5, "Directory of *.SVT   220 Files"},
        PickCase{"other_keys_do_nothing", 3, K{"x", keys::Del, keys::Tab, Down}, "F002.SVT", 4, 5,
                 "Directory of *.SVT   3 Files"}),
    [](const auto& info) { return std::string(info.param.name); });

// Which 500 of the 600 files are listed depends on directory order, so the chosen name is compared
// with the screen and the disk instead of a fixed number.
TEST_F(FilesTest, SixHundredFilesListTheFirstFiveHundred) {
    MakeFiles(600);
    h.Type("S");
    h.Key(keys::CtrlEnd);
    h.Key(keys::Enter);
    std::string result;
    FilePicker(p, "*.SVT", result);
    EXPECT_EQ(ScreenText(p, 1, 25, 30), "Directory of *.SVT   500 Files");
    EXPECT_EQ(ScreenText(p, 22, 65, 8), result);  // entry 500 at the end of page 5
    EXPECT_TRUE(fs::exists(result));
    // The first page is in ascending order and holds 100 different files.
    std::vector<std::string> shown;
    // A second run, left by Esc, keeps page one on the screen for reading.
    h.Type("S");
    h.Key(keys::Esc);
    FilePicker(p, "*.SVT", result);
    for (int column = 5; column <= 65; column += 15)
        for (int row = 3; row <= 22; ++row) shown.push_back(ScreenText(p, row, column, 15));
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    // A set drops repeats, so a size of 100 shows that no entry was listed twice.
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 100u);
}

TEST_F(FilesTest, PickerWindowFrameAndFooter) {
    MakeFiles(2);
    h.Key(keys::Esc);
    std::string result = "kept";
    FilePicker(p, "*.SVT", result);
    EXPECT_EQ(result, "kept");  // Esc leaves the result as it was
    EXPECT_EQ(CellChar(p, 1, 1), 0xC9);
    EXPECT_EQ(CellChar(p, 25, 80), 0xBC);
    EXPECT_EQ(CellAttr(p, 1, 1), 110);
    EXPECT_EQ(CellAttr(p, 10, 40), 110);
    EXPECT_EQ(CellAttr(p, 1, 25), 111);
    EXPECT_EQ(ScreenText(p, 25, 2, 78),
              "[CRSR \x18\x19\x1a\x1b] [PAGE \x18\x19] [HOME/END] [CTRL HOME/END] [ENTER/Select] [<S>ort] [ESC]");
    EXPECT_EQ(CellAttr(p, 25, 2), 111);
}

// The bare "svt" has no dot and so does not match. A link counts by what it points to: the one to
// a file is listed, the one to a folder is not. Finding nothing is a count of 0, not a DOS error.
TEST_F(FilesTest, MasksMatchWithoutCaseAndOnlyFiles) {
    for (const char* name : {"song.svt", "Other.SvT", "TUNE.SVT", "x.cmf", "svt", ".hidden.svt"}) WriteText(name, "x");
    fs::create_directory("folder.svt");
    fs::create_symlink("TUNE.SVT", "link.svt");
    fs::create_symlink("folder.svt", "dirlink.svt");
    EXPECT_EQ(FileCount(p, "*.SVT"), 5);  // song, Other, TUNE, .hidden, link
    EXPECT_FALSE(DosErrorPending(p));
    EXPECT_EQ(FileCount(p, "T?NE.*"), 1);
    EXPECT_EQ(FileCount(p, "*.MID"), 0);
    EXPECT_FALSE(DosErrorPending(p));
}

TEST_F(FilesTest, LocationsTakeEitherSeparator) {
    fs::create_directories("songs/old");
    WriteText("songs/old/A.SVT", "x");
    WriteText("songs/old/B.SVT", "x");
    EXPECT_EQ(FileCount(p, "songs\\old\\*.SVT"), 2);
    EXPECT_EQ(FileCount(p, "songs/old/*.SVT"), 2);
    EXPECT_EQ(FileCount(p, (fs::current_path() / "songs/old/*.SVT").string()), 2);
    // The carriage return stands for Enter here.
    h.Type("S\r");
    std::string result;
    FilePicker(p, "songs\\old\\*.SVT", result);
    EXPECT_EQ(result, "A.SVT");  // the bare name
    EXPECT_EQ(ScreenText(p, 1, 25, 38), "Directory of songs\\old\\*.SVT   2 Files");
}

TEST_F(FilesTest, LongNamesAreShownCutAndChosenWhole) {
    WriteText("a_very_long_song_name.svt", "x");
    WriteText("short.svt", "x");
    h.Type("S");
    h.Key(keys::Enter);
    std::string result;
    FilePicker(p, "*.SVT", result);
    EXPECT_EQ(result, "a_very_long_song_name.svt");
    // A cut name fills the 15 cells of its column: 14 characters and a tilde. The sixteenth cell
    // belongs to the next column, which is empty.
    EXPECT_EQ(ScreenText(p, 3, 5, 16), "a_very_long_so~ ");
    EXPECT_EQ(ScreenText(p, 4, 5, 15), "short.svt      ");
}

TEST_F(FilesTest, MissingDirectoryShowsTheBoxAndReturns) {
    std::string result = "kept";
    h.Key(keys::Enter);  // the key that closes the box
    FilePicker(p, "nowhere/*.SVT", result);
    EXPECT_EQ(result, "kept");
    EXPECT_TRUE(h.Shown("Invalid Path Error!", 14, 30));
    // An empty script shows that the box took the one key.
    EXPECT_TRUE(h.ScriptEmpty());
}

TEST(SortNames, QuicksortOrder) {
    auto padded = [](std::vector<std::string> names) {
        std::vector<std::string> list{"*.SVT"};
        // Names here must not exceed 15 characters: the subtraction is unsigned and would wrap to
        // a huge length.
        for (auto& n : names) list.push_back(n + std::string(15 - n.size(), ' '));
        return list;
    };
    // Entry 0 holds the mask and must stay in place; sorting covers entries 1 to the count.
    // Direction 0 ascends and 1 descends. Bytes compare as unsigned and with case, so "\xe9" comes
    // after "a", and "B.SVT" precedes "BA.SVT" because the dot is below "A".
    struct Case {
        std::vector<std::string> names;
        int direction;
        std::vector<std::string> sorted;
    } cases[] = {
        {{"BA.SVT", "B.SVT"}, 0, {"B.SVT", "BA.SVT"}},
        {{"B.SVT", "BA.SVT"}, 1, {"BA.SVT", "B.SVT"}},
        {{"\xe9.SVT", "Z.SVT", "a.svt", "1.SVT"}, 0, {"1.SVT", "Z.SVT", "a.svt", "\xe9.SVT"}},
        {{"C", "C", "A", "C", "B"}, 0, {"A", "B", "C", "C", "C"}},
        {{"A"}, 0, {"A"}},
    };
    for (const Case& c : cases) {
        auto list = padded(c.names);
        SortNames(list, int(c.names.size()), c.direction);
        EXPECT_EQ(list, padded(c.sorted));
    }
    // Many names in many orders: the same result as a reference sort, and
    // sorting again changes nothing.
    std::mt19937 random(5);
    // Sizes run from 1 to 476 while only 300 names are possible, so the larger rounds must contain
    // duplicates. The fixed seed repeats the same lists on each run.
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> names;
        for (int i = 0; i < 1 + round * 25; ++i) names.push_back(NumberedName(int(random() % 300)));
        auto list = padded(names);
        std::sort(names.begin(), names.end());
        // The reference was sorted unpadded, which gives the same order because these names are
        // all equally long.
        SortNames(list, int(names.size()), 0);
        EXPECT_EQ(list, padded(names));
        SortNames(list, int(names.size()), 0);
        EXPECT_EQ(list, padded(names));
    }
}

}  // namespace

// --- Names as the system has them ---------------------------------------------

namespace {

// The text of row 3 from column 5, where the first entry stands.
std::string FirstEntryShown(const Program& p, size_t length) {
    std::string text;
    // Cells are stored row by row from 0, so row 3, column 5 is 2 * 80 + 4. The low byte is the
    // character and the high byte its attribute.
    for (size_t i = 0; i < length; ++i) text += char(p.Video[2 * 80 + 4 + i] & 0xFF);
    return text;
}

// Keys the caller has queued, such as S, are read before these.
std::string Picked(Program& p, WatchingHost& h, int downs) {
    for (int i = 0; i < downs; ++i) h.Key(keys::Down);
    h.Key(keys::Enter);
    std::string chosen;
    FilePicker(p, "*.SVT", chosen);
    return chosen;
}

}  // namespace

TEST_F(FilesTest, PickerShowsUtf8NamesInTheCodePageAndOpensThem) {
    WriteText("caf\xC3\xA9.svt", "accent");
    const std::string chosen = Picked(p, h, 0);
    EXPECT_EQ(FirstEntryShown(p, 8), "caf\x82.svt");  // é as the PC shows it
    EXPECT_EQ(chosen, "caf\x82.svt");
    EXPECT_EQ(ReadFileText(p, chosen, 100), "accent");
    // The code page name also finds the file when written in upper case.
    EXPECT_EQ(ReadFileText(p, "CAF\x82.SVT", 100), "accent");
}

TEST_F(FilesTest, NamesThatAreNotUtf8ShowQuestionMarksAndStillOpenAndSave) {
    WriteText("caf\xE9.svt", "latin");
    const std::string chosen = Picked(p, h, 0);
    EXPECT_EQ(chosen, "caf?.svt");
    EXPECT_EQ(ReadFileText(p, chosen, 100), "latin");
    // Saved again under the name it was loaded by: the same file.
    WriteFileBlock(p, "CAF?.SVT", reinterpret_cast<const uint8_t*>("saved!"), 2, 3);
    // The 2 and 3 above multiply to the six bytes of "saved!".
    EXPECT_FALSE(DosErrorPending(p));
    // A single entry shows that saving did not create a second file with a literal question mark.
    EXPECT_EQ(Listing(), std::vector<std::string>{"caf\xE9.svt"});
    EXPECT_EQ(ReadText("caf\xE9.svt"), "saved!");
}

TEST_F(FilesTest, EntriesThatShowAlikeOpenTheirOwnFileAlsoAfterSorting) {
    WriteText("\xE6\x97\xA5\xE6\x9C\xAC.svt", "nihon");  // 日本
    WriteText("\xE4\xB8\xAD\xE5\x9B\xBD.svt", "chugoku");  // 中国
    WriteText("!first.svt", "first");
    std::set<std::string> opened;
    for (int downs : {0, 1}) {
        const std::string chosen = Picked(p, h, downs);
        EXPECT_EQ(chosen, "??.svt");
        // Both picks return the same string, so the name alone cannot tell the files apart; it
        // must lead to the entry chosen last. It is therefore read before the next pick.
        opened.insert(ReadFileText(p, chosen, 100));
    }
    EXPECT_EQ(opened, (std::set<std::string>{"nihon", "chugoku"}));
    // Sorted, "!first.svt" comes first and the other two follow with their files.
    opened.clear();
    for (int downs : {1, 2}) {
        h.Type("S");
        opened.insert(ReadFileText(p, Picked(p, h, downs), 100));
    }
    // A set is compared because the order of two entries that look alike does not matter, only
    // that each opens a different file.
    EXPECT_EQ(opened, (std::set<std::string>{"nihon", "chugoku"}));
}

TEST_F(FilesTest, AChosenNameIsTheFileItsOtherCasesSaveTo) {
    // Both spellings exist: the one chosen is the one read and written over,
    // whichever case the program writes its name in afterwards.
    WriteText("SONG.SVT", "upper");
    WriteText("song.svt", "lower");
    for (const char* chosen : {"song.svt", "SONG.SVT"}) {
        h.Type("S");
        // Capitals sort before small letters, so "SONG.SVT" is the first entry and "song.svt" is
        // one step down.
        EXPECT_EQ(Picked(p, h, chosen == std::string("song.svt") ? 1 : 0), chosen);
        WriteFileBlock(p, "SONG.SVT", reinterpret_cast<const uint8_t*>("saved!"), 2, 3);
        EXPECT_FALSE(DosErrorPending(p));
        EXPECT_EQ(ReadText(chosen), "saved!");
        // Resets the chosen file, so the check after the loop can tell whether the later save to
        // "SONG.SVT" also reached "song.svt".
        WriteText(chosen, "again");
    }
    EXPECT_EQ(ReadText("SONG.SVT"), "again");
    EXPECT_EQ(ReadText("song.svt"), "again");
}
