#include "host/terminal/cell_look.h"

#include "host/code_page_437.h"

namespace host::terminal {

// FFh is drawn as a plain blank.
char32_t Cp437Glyph(uint8_t character) { return character == 0xFF ? U' ' : Cp437Character(character); }

int Cp437FromCodePoint(char32_t codePoint) {
    const int byte = Cp437HighByte(codePoint);
    return byte == 0xFF ? -1 : byte;
}

int AnsiColour(int pcColour) {
    static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[pcColour & 7];
}

TermColour MapAttribute(uint8_t attribute, int colours) {
    TermColour c;
    int fg = attribute & 0x0F;
    c.background = AnsiColour((attribute >> 4) & 7);
    c.blink = attribute & 0x80;
    c.foreground = AnsiColour(fg);
    if (fg >= 8) {
        if (colours >= 16)
            c.foreground += 8;
        else
            c.bold = true;
    }
    return c;
}

uint16_t MouseCursorCell(uint16_t cell) { return (cell & 0x7700) ^ 0x6FFF; }

}  // namespace host::terminal
