// Bytes from the terminal turned into the program's key strings and into
// mouse reports: UTF-8 text, xterm/VT escape sequences (CSI and SS3, with
// modifiers), the Linux console's function keys, and xterm mouse reports in
// SGR (1006) and the older X10 form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host::terminal {

struct MouseEvent {
    enum Kind { Press, Release, Motion, Wheel } kind = Motion;
    int button = 0;  // 0 left, 1 right, 2 middle; -1: a release that names no button
    int row = 1;     // terminal cell, counted from 1
    int column = 1;
    int wheel = 0;   // a Wheel turn: +1 down (towards the user), -1 up
};

struct InputEvent {
    enum Kind { Nothing, Key, Mouse } kind = Nothing;
    std::string key;  // the key string: one byte, or a zero byte and a scan code
    MouseEvent mouse;
};

// The lone Esc key is told from the start of a sequence by this much silence.
constexpr int kEscapeDelayMs = 25;

// Decodes the event at the front of bytes and returns how many bytes it used.
// Returns 0 when the bytes begin a sequence that is not complete yet and more
// may follow; with complete set (no more bytes came in time) it never returns
// 0 for bytes that are not empty: an unfinished sequence is a lone Esc.
// eraseByte is the byte the terminal's Backspace sends (the tty's erase
// character, 127 or 8): it becomes Backspace (8), and the other one of the
// two, which is Ctrl+Backspace on such terminals, becomes character 127.
size_t DecodeInput(std::string_view bytes, bool complete, uint8_t eraseByte, InputEvent& event);

}  // namespace host::terminal
