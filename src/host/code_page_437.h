// Code page 437, the PC's character set, against Unicode: the screen shows
// its characters as Unicode glyphs, and file names on the system are UTF-8.
#pragma once

#include <cstdint>

namespace host {

// The Unicode character of a byte: the PC's graphic characters for 01h-1Fh
// and 7Fh (☺ ☻ ♥ ... ⌂), ASCII for 20h-7Eh, the letters, box drawing and
// symbols of 80h-FEh, no-break space for FFh; 00h is a blank.
char32_t Cp437Character(uint8_t byte);

// The byte 80h-FFh of a character outside ASCII, or -1 when code page 437
// has no such character.
int Cp437HighByte(char32_t character);

}  // namespace host
