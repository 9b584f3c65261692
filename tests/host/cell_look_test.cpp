#include "host/terminal/cell_look.h"

#include <gtest/gtest.h>

#include <set>

using namespace host::terminal;

TEST(Cp437Glyph, KnownCharacters) {
    struct Case {
        uint8_t byte;
        char32_t glyph;
    } cases[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x03, U'♥'}, {0x07, U'•'}, {0x08, U'◘'}, {0x0A, U'◙'},
        {0x0D, U'♪'}, {0x0E, U'♫'}, {0x1A, U'→'}, {0x1B, U'←'}, {0x1E, U'▲'}, {0x1F, U'▼'},
        {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x82, U'é'},
        {0x9B, U'¢'}, {0xB3, U'│'}, {0xBA, U'║'}, {0xBB, U'╗'}, {0xBC, U'╝'}, {0xC4, U'─'},
        {0xC8, U'╚'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDA, U'┌'}, {0xDB, U'█'}, {0xE1, U'ß'},
        {0xE3, U'π'}, {0xFE, U'■'}, {0xFF, U' '},
    };
    for (const Case& c : cases) EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << int(c.byte);
}

// No byte may reach the terminal as a C0 or C1 control or DEL, and the
// glyphs 01h-FEh are all different, so the table has no gaps or repeats.
TEST(Cp437Glyph, EveryByteIsAVisibleDistinctGlyph) {
    std::set<char32_t> seen;
    for (int b = 1; b <= 0xFE; ++b) {
        char32_t g = Cp437Glyph(uint8_t(b));
        EXPECT_TRUE(g >= 0x20 && g != 0x7F && !(g >= 0x80 && g < 0xA0)) << b;
        if (b != 0x20) {
            EXPECT_NE(g, U' ') << b;
        }
        EXPECT_TRUE(seen.insert(g).second) << "repeated glyph at " << b;
    }
}

TEST(Cp437FromCodePoint, TypedCharactersComeBackAsTheirBytes) {
    for (int b = 0x80; b <= 0xFE; ++b) EXPECT_EQ(Cp437FromCodePoint(Cp437Glyph(uint8_t(b))), b);
    EXPECT_EQ(Cp437FromCodePoint(U'€'), -1);
    EXPECT_EQ(Cp437FromCodePoint(U'☺'), -1);  // control-code glyphs are not typed keys
}

TEST(MapAttribute, PcColoursBecomeAnsiColours) {
    struct Case {
        int attribute, colours;
        int foreground, background;
        bool bold, blink;
    } cases[] = {
        {31, 16, 15, 4, false, false},   // bright white on blue: the bars
        {31, 8, 7, 4, true, false},      // the same where only 8 colours exist
        {23, 16, 7, 4, false, false},    // light grey on blue
        {30, 16, 11, 4, false, false},   // yellow on blue: the title
        {30, 8, 3, 4, true, false},
        {112, 16, 0, 7, false, false},   // black on light grey: the staff
        {116, 16, 1, 7, false, false},   // red on light grey (voice colour)
        {113, 16, 4, 7, false, false},   // blue on light grey
        {118, 16, 3, 7, false, false},   // brown on light grey
        {115, 16, 6, 7, false, false},   // cyan on light grey
        {78, 16, 11, 1, false, false},   // yellow on red: error boxes
        {8, 16, 8, 0, false, false},     // dark grey shadow
        {8, 8, 0, 0, true, false},
        {0x25, 16, 5, 2, false, false},  // magenta on green
        {0x60, 16, 0, 3, false, false},  // black on brown
        {0x8F, 16, 15, 0, false, true},  // blink bit
        {0xF1, 8, 4, 7, false, true},
    };
    for (const Case& c : cases) {
        TermColour t = MapAttribute(uint8_t(c.attribute), c.colours);
        EXPECT_EQ(t.foreground, c.foreground) << c.attribute << " " << c.colours;
        EXPECT_EQ(t.background, c.background) << c.attribute << " " << c.colours;
        EXPECT_EQ(t.bold, c.bold) << c.attribute << " " << c.colours;
        EXPECT_EQ(t.blink, c.blink) << c.attribute << " " << c.colours;
    }
}

TEST(MouseCursorCell, BlankInTheInvertedColours) {
    EXPECT_EQ(MouseCursorCell(0x7041), 0x1FFF);  // staff: bright white on blue
    EXPECT_EQ(MouseCursorCell(0x1F46), 0x78FF);  // bars: dark grey on light grey
    EXPECT_EQ(MouseCursorCell(0xF041), 0x1FFF);  // blink is dropped
}
