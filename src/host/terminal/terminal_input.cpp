#include "host/terminal/terminal_input.h"

#include <optional>
#include <vector>

#include "host/terminal/cell_look.h"

namespace host::terminal {

namespace {

std::string Extended(int scanCode) { return std::string{'\0', char(scanCode)}; }

// xterm numbers the buttons 0 left, 1 middle, 2 right (3: none); the mouse
// driver 0 left, 1 right, 2 middle.
int DriverButton(int xtermButton) {
    static const int kButtons[4] = {0, 2, 1, -1};
    return kButtons[xtermButton & 3];
}

// PC scan codes of a key alone and with Shift, Ctrl and Alt; 0 = the key alone.
struct ScanCodes {
    int plain, shift, ctrl, alt;
};

// The PC gives Shift+arrows, Shift+Home and Shift+End no codes; the program
// takes the keys' codes with bit 7 set, which no PC key gives.
constexpr ScanCodes kUp{72, 200, 141, 152}, kDown{80, 208, 145, 160}, kLeft{75, 203, 115, 155},
    kRight{77, 205, 116, 157}, kHome{71, 199, 119, 151}, kEnd{79, 207, 117, 159},
    kPgUp{73, 0, 132, 153}, kPgDn{81, 0, 118, 161}, kIns{82, 0, 146, 162},
    kCentre{76, 0, 143, 0}, kF11{133, 135, 137, 139}, kF12{134, 136, 138, 140};

ScanCodes FunctionKey(int n) {  // F1-F10
    if (n == 11) return kF11;
    if (n == 12) return kF12;
    return {58 + n, 83 + n, 93 + n, 103 + n};
}

// xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
std::string WithModifier(const ScanCodes& k, int modifier) {
    int bits = modifier > 1 ? modifier - 1 : 0;
    int code = k.plain;
    if ((bits & 2) && k.alt)
        code = k.alt;
    else if ((bits & 4) && k.ctrl)
        code = k.ctrl;
    else if ((bits & 1) && k.shift)
        code = k.shift;
    return Extended(code);
}

// Shift+Del and Ctrl+Del are character 127 (clear measure); Alt+Del is 0,163.
std::string DeleteKey(int modifier) {
    int bits = modifier > 1 ? modifier - 1 : 0;
    if (bits & 2) return Extended(163);
    if (bits & 5) return "\x7f";
    return Extended(83);
}

// No key number, modifier or cell (the tty counts cells in 16 bits) is larger.
constexpr int kLargestParameter = 65535;

// The numbers of a sequence; none when one is larger than any real key or
// cell, and then the whole sequence means nothing.
std::optional<std::vector<int>> Parameters(std::string_view text) {
    std::vector<int> values{0};
    for (char c : text) {
        if (c == ';' || c == ':') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            values.back() = values.back() * 10 + (c - '0');
            if (values.back() > kLargestParameter) return std::nullopt;
        }
    }
    return values;
}

std::string TildeKey(int number, int modifier) {
    switch (number) {
        case 1: case 7: return WithModifier(kHome, modifier);
        case 2: return WithModifier(kIns, modifier);
        case 3: return DeleteKey(modifier);
        case 4: case 8: return WithModifier(kEnd, modifier);
        case 5: return WithModifier(kPgUp, modifier);
        case 6: return WithModifier(kPgDn, modifier);
        case 11: case 12: case 13: case 14: case 15:
            return WithModifier(FunctionKey(number - 10), modifier);
        case 17: case 18: case 19: case 20: case 21:
            return WithModifier(FunctionKey(number - 11), modifier);
        case 23: return WithModifier(kF11, modifier);
        case 24: return WithModifier(kF12, modifier);
    }
    return "";
}

// The key of a CSI or SS3 sequence ending in a letter.
std::string LetterKey(char final, int modifier) {
    switch (final) {
        case 'A': return WithModifier(kUp, modifier);
        case 'B': return WithModifier(kDown, modifier);
        case 'C': return WithModifier(kRight, modifier);
        case 'D': return WithModifier(kLeft, modifier);
        case 'H': return WithModifier(kHome, modifier);
        case 'F': return WithModifier(kEnd, modifier);
        case 'E': return WithModifier(kCentre, modifier);
        case 'P': case 'Q': case 'R': case 'S':
            return WithModifier(FunctionKey(final - 'P' + 1), modifier);
        case 'Z': return Extended(15);  // Shift+Tab
        case 'M': return "\r";          // keypad Enter (SS3 M)
    }
    return "";
}

// The numeric keypad in application mode (SS3 j-y, X): the characters its
// keys carry.
std::string KeypadCharacter(char final) {
    if (final >= 'j' && final <= 'y') return std::string(1, "*+,-./0123456789"[final - 'j']);
    if (final == 'X') return "=";
    return "";
}

// rxvt's arrows with Shift (CSI a-d) and with Ctrl (SS3 a-d).
std::string RxvtArrow(char final, int modifier) {
    static const ScanCodes* kArrows[4] = {&kUp, &kDown, &kRight, &kLeft};
    if (final < 'a' || final > 'd') return "";
    return WithModifier(*kArrows[final - 'a'], modifier);
}

std::string CsiKey(std::string_view parameters, char final) {
    if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';'))
        return "";  // private replies (?, >, =): not keys
    std::optional<std::vector<int>> parsed = Parameters(parameters);
    if (!parsed) return "";
    const std::vector<int>& values = *parsed;
    int modifier = values.size() > 1 ? values[1] : 1;
    if (final == '~') return TildeKey(values[0], modifier);
    if (final == 'M') return "";
    if (parameters.empty() && final >= 'a' && final <= 'd') return RxvtArrow(final, 2);
    return LetterKey(final, modifier);
}

// xterm reports the wheel as buttons 4 (up) and 5 (down), codes 64 and 65, a
// press with no release; 66 and 67 (tilting it sideways) mean nothing here.
void WheelTurn(int code, int row, int column, InputEvent& event) {
    if ((code & (32 | 2)) != 0) return;
    event.kind = InputEvent::Mouse;
    event.mouse.kind = MouseEvent::Wheel;
    event.mouse.wheel = (code & 1) ? 1 : -1;
    event.mouse.row = row;
    event.mouse.column = column;
}

void SgrMouse(std::string_view parameters, char final, InputEvent& event) {
    std::optional<std::vector<int>> parsed = Parameters(parameters.substr(1));
    if (!parsed || parsed->size() < 3) return;
    const std::vector<int>& v = *parsed;
    int code = v[0];
    if (code & 128) return;  // extra buttons
    if (code & 64) {
        if (final == 'M') WheelTurn(code, v[2], v[1], event);
        return;
    }
    event.kind = InputEvent::Mouse;
    event.mouse.column = v[1];
    event.mouse.row = v[2];
    event.mouse.button = DriverButton(code);
    if (code & 32)
        event.mouse.kind = MouseEvent::Motion;
    else
        event.mouse.kind = final == 'M' ? MouseEvent::Press : MouseEvent::Release;
    if (event.mouse.button < 0 && event.mouse.kind != MouseEvent::Motion)
        event.kind = InputEvent::Nothing;
}

void X10Mouse(std::string_view report, InputEvent& event) {
    int code = uint8_t(report[0]) - 32;
    if (code & 128) return;
    if (code & 64) return WheelTurn(code, uint8_t(report[2]) - 32, uint8_t(report[1]) - 32, event);
    event.kind = InputEvent::Mouse;
    event.mouse.column = uint8_t(report[1]) - 32;
    event.mouse.row = uint8_t(report[2]) - 32;
    event.mouse.button = DriverButton(code);
    if (code & 32)
        event.mouse.kind = MouseEvent::Motion;
    else
        event.mouse.kind = event.mouse.button < 0 ? MouseEvent::Release : MouseEvent::Press;
}

int AltLetterCode(char letter) {
    switch (letter) {
        case 'm': case 'M': return 50;
        case 's': case 'S': return 31;
        default: return 0;
    }
}

size_t LoneEscape(InputEvent& event) {
    event.kind = InputEvent::Key;
    event.key = "\x1b";
    return 1;
}

size_t DecodeCsi(std::string_view bytes, bool complete, InputEvent& event) {
    auto unfinished = [&]() -> size_t { return complete ? LoneEscape(event) : 0; };
    if (bytes.size() < 3) return unfinished();
    if (bytes[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
        if (bytes.size() < 4) return unfinished();
        if (bytes[3] >= 'A' && bytes[3] <= 'E') {
            event.kind = InputEvent::Key;
            event.key = Extended(59 + bytes[3] - 'A');
        }
        return 4;
    }
    if (bytes[2] == 'M') {  // X10 mouse: ESC [ M and three bytes
        if (bytes.size() < 6) return unfinished();
        X10Mouse(bytes.substr(3, 3), event);
        return 6;
    }
    size_t i = 2;
    while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
    if (i >= bytes.size()) return unfinished();
    char final = bytes[i];
    if (final < 0x40 || final > 0x7E) return i;  // broken sequence: dropped
    std::string_view parameters = bytes.substr(2, i - 2);
    if (!parameters.empty() && parameters[0] == '<' && (final == 'M' || final == 'm')) {
        SgrMouse(parameters, final, event);
        return i + 1;
    }
    event.key = CsiKey(parameters, final);
    if (!event.key.empty()) event.kind = InputEvent::Key;
    return i + 1;
}

size_t DecodeEscape(std::string_view bytes, bool complete, InputEvent& event) {
    if (bytes.size() < 2) return complete ? LoneEscape(event) : 0;
    if (bytes[1] == '[') return DecodeCsi(bytes, complete, event);
    if (bytes[1] == 'O') {  // SS3, with a modifier digit from some terminals (ESC O 2 P)
        size_t i = 2;
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
        if (i >= bytes.size()) return complete ? LoneEscape(event) : 0;
        std::optional<std::vector<int>> modifier = Parameters(bytes.substr(2, i - 2));
        if (modifier) event.key = LetterKey(bytes[i], i > 2 ? (*modifier)[0] : 1);
        if (i == 2 && event.key.empty()) event.key = RxvtArrow(bytes[i], 5);
        if (event.key.empty()) event.key = KeypadCharacter(bytes[i]);
        if (!event.key.empty()) event.kind = InputEvent::Key;
        return i + 1;
    }
    // Alt+digit (Esc and the digit, as terminals send it): the PC's codes,
    // Alt+1 120 ... Alt+9 128, Alt+0 129.
    if (bytes[1] >= '0' && bytes[1] <= '9') {
        event.kind = InputEvent::Key;
        event.key = Extended(bytes[1] == '0' ? 129 : 119 + (bytes[1] - '0'));
        return 2;
    }
    // Alt+M and Alt+S (Esc and the letter, as terminals send them): the PC's
    // codes, 50 and 31. Other letters after Esc stay keys of their own.
    if (int code = AltLetterCode(bytes[1]); code > 0) {
        event.kind = InputEvent::Key;
        event.key = Extended(code);
        return 2;
    }
    // Esc followed by anything else (Alt+key, or Esc typed ahead of a key):
    // Esc, and the next byte is a key of its own.
    return LoneEscape(event);
}

std::string ControlKey(uint8_t byte, uint8_t eraseByte) {
    if (byte == eraseByte) return "\x08";
    if (byte == 8 || byte == 127) return "\x7f";
    if (byte == '\n') return "\r";
    if (byte == 0) return "";
    return std::string(1, char(byte));
}

size_t DecodeUtf8(std::string_view bytes, bool complete, InputEvent& event) {
    uint8_t lead = bytes[0];
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || lead > 0xF4) return 1;  // not a lead byte: dropped
    if (bytes.size() < length) return complete ? 1 : 0;
    char32_t codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        uint8_t b = bytes[i];
        if ((b & 0xC0) != 0x80) return i;  // broken: drop what came so far
        codePoint = (codePoint << 6) | (b & 0x3F);
    }
    // A character code page 437 has no code for is a key of its own, which
    // no field takes: refused with a tone rather than lost without a sound.
    int character = Cp437FromCodePoint(codePoint);
    event.kind = InputEvent::Key;
    event.key = character > 0 ? std::string(1, char(character)) : Extended(255);
    return length;
}

}  // namespace

size_t DecodeInput(std::string_view bytes, bool complete, uint8_t eraseByte, InputEvent& event) {
    event = InputEvent{};
    if (bytes.empty()) return 0;
    uint8_t first = bytes[0];
    if (first == 0x1B) return DecodeEscape(bytes, complete, event);
    if (first >= 0x80) return DecodeUtf8(bytes, complete, event);
    event.key = ControlKey(first, eraseByte);
    if (!event.key.empty()) event.kind = InputEvent::Key;
    return 1;
}

}  // namespace host::terminal
