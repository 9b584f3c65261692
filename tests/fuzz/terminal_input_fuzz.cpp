// The terminal input decoder: any bytes as they come from the terminal (the
// first byte chooses the tty's erase character). Every event is a key string
// of the program or a mouse report in range; a sequence means the same
// whether it arrives whole or in pieces; the mouse state stays on the grid.
#include <string>
#include <string_view>

#include "fuzz_fixture.h"
#include "host/terminal/mouse_state.h"
#include "host/terminal/terminal_input.h"

using host::terminal::InputEvent;
using host::terminal::MouseEvent;

namespace {

constexpr int kLargestCell = 65535;  // the tty counts cells in 16 bits

bool SameEvent(const InputEvent& a, const InputEvent& b) {
    if (a.kind != b.kind || a.key != b.key) return false;
    return a.kind != InputEvent::Mouse ||
           (a.mouse.kind == b.mouse.kind && a.mouse.button == b.mouse.button && a.mouse.row == b.mouse.row &&
            a.mouse.column == b.mouse.column && a.mouse.wheel == b.mouse.wheel);
}

void CheckEvent(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Nothing:
            FUZZ_CHECK(e.key.empty());
            break;
        case InputEvent::Key:
            // one byte, or a zero byte and a scan code
            FUZZ_CHECK(e.key.size() == 1 || (e.key.size() == 2 && e.key[0] == '\0' && e.key[1] != '\0'));
            break;
        case InputEvent::Mouse:
            FUZZ_CHECK(e.key.empty());
            FUZZ_CHECK(e.mouse.button >= -1 && e.mouse.button <= 2);
            FUZZ_CHECK(e.mouse.button >= 0 || e.mouse.kind != MouseEvent::Press);
            FUZZ_CHECK(e.mouse.kind == MouseEvent::Wheel ? (e.mouse.wheel == 1 || e.mouse.wheel == -1)
                                                         : e.mouse.wheel == 0);
            FUZZ_CHECK(e.mouse.row >= -32 && e.mouse.row <= kLargestCell);
            FUZZ_CHECK(e.mouse.column >= -32 && e.mouse.column <= kLargestCell);
            break;
    }
}

void CheckTracker(const host::terminal::MouseTracker& m) {
    FUZZ_CHECK(m.held >= 0 && m.held <= 7);
    FUZZ_CHECK((m.row == 0 && m.column == 0) || (m.row >= 1 && m.row <= 25 && m.column >= 1 && m.column <= 80));
    for (int b = 0; b < 3; ++b) {
        FUZZ_CHECK(m.presses[b] >= 0);
        FUZZ_CHECK(m.pressRow[b] >= 1 && m.pressRow[b] <= 25);
        FUZZ_CHECK(m.pressColumn[b] >= 1 && m.pressColumn[b] <= 80);
    }
}

// A prefix of the bytes either waits for more or decodes as the whole does.
void CheckPieces(std::string_view bytes, uint8_t erase, size_t used, const InputEvent& whole) {
    for (size_t length = 1; length <= used && length < bytes.size(); ++length) {
        InputEvent piece;
        const size_t n = host::terminal::DecodeInput(bytes.substr(0, length), false, erase, piece);
        FUZZ_CHECK(n <= length);
        if (n == 0) continue;
        FUZZ_CHECK(n == used && SameEvent(piece, whole));
        return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t erase = (data[0] & 1) ? 8 : 127;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    host::terminal::MouseTracker mouse;
    host::terminal::BeginMouseRead(mouse);
    while (!bytes.empty()) {
        InputEvent e;
        size_t used = host::terminal::DecodeInput(bytes, false, erase, e);
        FUZZ_CHECK(used <= bytes.size());
        if (used == 0) {  // the read ends here: what has begun is decided now
            host::terminal::BeginMouseRead(mouse);
            used = host::terminal::DecodeInput(bytes, true, erase, e);
            FUZZ_CHECK(used >= 1 && used <= bytes.size());
        } else {
            CheckPieces(bytes, erase, used, e);
        }
        CheckEvent(e);
        if (e.kind == InputEvent::Mouse) host::terminal::ApplyMouse(mouse, e.mouse);
        CheckTracker(mouse);
        bytes.remove_prefix(used);
    }
    return 0;
}
