// How one cell of the grid looks in a terminal: the code page 437 glyph of its
// character and the terminal colours of its attribute.
#pragma once

#include <cstdint>

namespace host::terminal {

// The Unicode glyph of a code page 437 character. Every byte has a visible
// glyph (0x01-0x1F and 0x7F included), so no byte of a file name or of file
// content reaches the terminal as a control code; 0x00 and 0xFF are blanks.
char32_t Cp437Glyph(uint8_t character);

// The code page 437 byte (0x80-0xFE) of a typed non-ASCII character, or -1.
int Cp437FromCodePoint(char32_t codePoint);

// PC colour numbers 0-7 (black, blue, green, cyan, red, magenta, brown, light
// grey) are not ANSI colour numbers (black, red, green, yellow, blue, magenta,
// cyan, white).
int AnsiColour(int pcColour);

struct TermColour {
    int foreground = 7;  // ANSI colour number, 8-15 only on 16-colour terminals
    int background = 0;  // ANSI 0-7
    bool bold = false;   // stands in for bright foregrounds on 8-colour terminals
    bool blink = false;
};

// Attribute byte: bits 0-3 foreground, 4-6 background, 7 blink. colours is the
// number of colours the terminal has.
TermColour MapAttribute(uint8_t attribute, int colours);

// The mouse driver's software text cursor over a cell: (cell AND 7700h) XOR
// 6FFFh, a blank FFh in attribute (attribute AND 77h) XOR 6Fh.
uint16_t MouseCursorCell(uint16_t cell);

}  // namespace host::terminal
