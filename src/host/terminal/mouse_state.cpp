#include "host/terminal/mouse_state.h"

namespace host::terminal {

namespace {

bool OnGrid(const MouseEvent& e) {
    return e.row >= 1 && e.row <= 25 && e.column >= 1 && e.column <= 80;
}

void Release(MouseTracker& m, int bits) {
    m.releaseLater |= bits & m.pressedNow;
    m.held &= ~(bits & ~m.pressedNow);
}

}  // namespace

void BeginMouseRead(MouseTracker& m) {
    m.held &= ~m.releaseLater;
    m.releaseLater = 0;
    m.pressedNow = 0;
}

void ApplyMouse(MouseTracker& m, const MouseEvent& e) {
    bool onGrid = OnGrid(e);
    m.row = onGrid ? e.row : 0;
    m.column = onGrid ? e.column : 0;
    ++m.motion.moves;
    if (e.kind == MouseEvent::Wheel && onGrid) m.motion.wheel += e.wheel;
    if (e.kind == MouseEvent::Release) {
        Release(m, e.button < 0 ? m.held : 1 << e.button);
        return;
    }
    if (e.kind != MouseEvent::Press || !onGrid || e.button < 0 || e.button > 2) return;
    int bit = 1 << e.button;
    m.held |= bit;
    m.pressedNow |= bit;
    m.releaseLater &= ~bit;
    ++m.presses[e.button];
    m.pressRow[e.button] = e.row;
    m.pressColumn[e.button] = e.column;
}

MotionReply MotionCounters(MouseTracker& m) {
    MotionReply r = m.motion;
    m.motion = {};
    return r;
}

MouseReply ButtonReply(MouseTracker& m, int button) {
    MouseReply r;
    r.state = m.held;
    if (button < 0 || button > 2) return r;
    r.count = m.presses[button];
    m.presses[button] = 0;
    r.x = 8 * (m.pressColumn[button] - 1);
    r.y = 8 * (m.pressRow[button] - 1);
    return r;
}

}  // namespace host::terminal
