#include "screen/keyboard_mouse.h"

#include "host/host.h"
#include "program.h"

void Flush(Program& p) { p.host.Present(p.Video.data(), p.Cursor, MouseCursorShown(p)); }

namespace {

// Every wait ends here once a signal has asked the program to end, wherever
// the program waits: in the main loop, a menu, a dialog or a pause.
void EndWhenAsked(Program& p) {
    if (int signal = p.host.EndSignal()) throw ProgramEnd{signal};
}

void BeforeWaiting(Program& p) {
    if (p.BeforeWait) p.BeforeWait(p);
}

}  // namespace

std::string PollEditingKey(Program& p) {
    BeforeWaiting(p);
    Flush(p);
    std::string key = std::move(p.KeyLeft);
    p.KeyLeft.clear();
    if (key.empty()) key = p.host.PollKey();
    EndWhenAsked(p);
    return key;
}

std::string PollKey(Program& p) {
    std::string key = PollEditingKey(p);
    for (const std::string* shifted : {&keys::ShiftUp, &keys::ShiftDown, &keys::ShiftLeft, &keys::ShiftRight,
                                       &keys::ShiftHome, &keys::ShiftEnd})
        if (key == *shifted) return ExtendedKey((unsigned char)key[1] - 128);
    return key;
}

int ReadKey(Program& p) {
    std::string key;
    while ((key = PollKey(p)).empty()) {
    }
    // The key string with a zero byte appended, read as a little-endian word.
    key += '\0';
    return (unsigned char)key[0] | ((unsigned char)key[1] << 8);
}

bool MouseReset(Program& p) {
    p.MouseShowCount = -1;
    return p.host.MouseReset();
}

void MouseShow(Program& p) {
    if (p.MouseShowCount < 0) ++p.MouseShowCount;
}

void MouseHide(Program& p) { --p.MouseShowCount; }

bool MouseCursorShown(const Program& p) { return p.MouseOn && p.MouseShowCount >= 0; }

MouseState MouseButtonPress(Program& p, int button) {
    host::MouseReply r = p.host.MouseButtonPress(button);
    return MouseState{r.state, r.count, r.x, r.y};
}

MouseMotion ReadMouseMotion(Program& p) {
    host::MotionReply r = p.host.MouseMotion();
    return MouseMotion{r.moves, r.wheel};
}

// The software text cursor (screen mask 7700h, cursor mask 6FFFh) is drawn by
// the presenter at the pointer's cell whenever the mouse cursor is shown.
void MouseTextCursor(Program&) {}

void PlaceCursor(Program& p, int row, int column) {
    p.Cursor.row = row;
    p.Cursor.column = column;
}

void ShapeCursor(Program& p, int startLine, int endLine) {
    p.Cursor.startLine = startLine;
    p.Cursor.endLine = endLine;
}

void ShowCursor(Program& p, bool visible) { p.Cursor.visible = visible; }

void Pause(Program& p, double seconds) {
    BeforeWaiting(p);
    Flush(p);
    double start = p.host.Now();
    for (;;) {
        double left = start + seconds - p.host.Now();
        if (left <= 0) break;
        p.host.Sleep(left);
        EndWhenAsked(p);
    }
}

void PauseUntilKey(Program& p, double seconds) {
    Flush(p);
    const double end = p.host.Now() + seconds;
    for (;;) {
        EndWhenAsked(p);
        if (!p.KeyLeft.empty() || p.host.KeyWaiting()) break;
        const double left = end - p.host.Now();
        if (left <= 0) break;
        p.host.Sleep(left < 0.01 ? left : 0.01);
    }
}

void WaitKeyOrTimeout(Program& p, int seconds) {
    BeforeWaiting(p);
    Flush(p);
    double end = p.host.Now() + seconds;
    for (;;) {
        EndWhenAsked(p);
        if (!p.KeyLeft.empty()) break;
        if (p.host.KeyWaiting()) {
            // The key is left for what follows, except a Space, which only
            // takes the message away: on the main screen it would play.
            std::string key = p.host.PollKey();
            if (key != " ") p.KeyLeft = key;
            break;
        }
        double left = end - p.host.Now();
        if (left <= 0) break;
        p.host.Sleep(left < 0.01 ? left : 0.01);
    }
}

void Beep(Program& p) { p.host.Beep(); }
void ErrorTone(Program& p) { p.host.ErrorTone(); }
