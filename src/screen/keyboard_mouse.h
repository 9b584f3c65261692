// Keys, mouse and timing. Keys come as key strings: "" (none), one byte, or a
// zero byte followed by a PC scan code. ReadKey turns them into key codes
// (character code, or scan code x 256).
#pragma once

#include <string>

struct Program;

inline std::string ExtendedKey(int scanCode) { return std::string{'\0', char(scanCode)}; }

namespace keys {
inline const std::string CtrlC = "\x03";
inline const std::string Backspace = "\x08";
inline const std::string Tab = "\x09";
inline const std::string Enter = "\x0d";
inline const std::string CtrlV = "\x16";
inline const std::string CtrlX = "\x18";
inline const std::string CtrlY = "\x19";
inline const std::string CtrlZ = "\x1a";
inline const std::string Esc = "\x1b";
inline const std::string Space = " ";
inline const std::string Rubout = "\x7f";  // character 127: clear measure
inline const std::string F1 = ExtendedKey(59);
inline const std::string ShiftTab = ExtendedKey(15);
inline const std::string Home = ExtendedKey(71);
inline const std::string Up = ExtendedKey(72);
inline const std::string PgUp = ExtendedKey(73);
inline const std::string Left = ExtendedKey(75);
inline const std::string Right = ExtendedKey(77);
inline const std::string End = ExtendedKey(79);
inline const std::string Down = ExtendedKey(80);
inline const std::string PgDn = ExtendedKey(81);
inline const std::string Ins = ExtendedKey(82);
inline const std::string Del = ExtendedKey(83);
inline const std::string F2 = ExtendedKey(60);
inline const std::string F3 = ExtendedKey(61);
inline const std::string F5 = ExtendedKey(63);
inline const std::string F6 = ExtendedKey(64);
inline const std::string F7 = ExtendedKey(65);
inline const std::string F8 = ExtendedKey(66);
inline const std::string CtrlPgDn = ExtendedKey(118);
inline const std::string CtrlPgUp = ExtendedKey(132);
inline const std::string CtrlEnd = ExtendedKey(117);
inline const std::string CtrlHome = ExtendedKey(119);
inline const std::string CtrlUp = ExtendedKey(141);
inline const std::string CtrlDown = ExtendedKey(145);
inline const std::string AltUp = ExtendedKey(152);
inline const std::string AltDown = ExtendedKey(160);
inline const std::string AltM = ExtendedKey(50);
inline const std::string AltS = ExtendedKey(31);
// The PC gives Shift+arrows, Shift+Home and Shift+End no codes of their own;
// these are the keys' codes with bit 7 set, which no PC key gives. Only the
// main loop's editing keys tell them apart (PollEditingKey): everywhere else
// they are the keys without Shift.
inline const std::string ShiftUp = ExtendedKey(72 + 128);
inline const std::string ShiftLeft = ExtendedKey(75 + 128);
inline const std::string ShiftRight = ExtendedKey(77 + 128);
inline const std::string ShiftDown = ExtendedKey(80 + 128);
inline const std::string ShiftHome = ExtendedKey(71 + 128);
inline const std::string ShiftEnd = ExtendedKey(79 + 128);
// Alt+1 ... Alt+9: the PC's scan codes 120-128.
inline std::string AltDigit(int digit) { return ExtendedKey(119 + digit); }
// A character typed that code page 437 has no code for: no field takes it.
inline const std::string Unwritable = ExtendedKey(255);
}  // namespace keys

// Key codes of ReadKey.
namespace keycodes {
constexpr int ShiftTab = 0x0F00, Home = 0x4700, Up = 0x4800, PgUp = 0x4900, Left = 0x4B00,
              Right = 0x4D00, End = 0x4F00, Down = 0x5000, PgDn = 0x5100, Ins = 0x5200,
              Del = 0x5300;
}

std::string PollKey(Program& p);
// PollKey with Shift+arrows, Shift+Home and Shift+End kept apart.
std::string PollEditingKey(Program& p);
int ReadKey(Program& p);

struct MouseState {
    int state = 0;  // buttons held now: bit 0 left, bit 1 right, bit 2 middle
    int count = 0;
    int x = 0;      // virtual pixels of the last press: 8 x (column - 1)
    int y = 0;      // 8 x (row - 1)
};

// What the mouse did since the last call (function 11, with the wheel).
struct MouseMotion {
    int moves = 0;  // reports of the pointer: moved, pressed, released, wheel
    int wheel = 0;  // notches: + down (towards the user), - up
};

bool MouseReset(Program& p);  // true when a mouse driver answers; cursor hidden
void MouseShow(Program& p);
void MouseHide(Program& p);
MouseState MouseButtonPress(Program& p, int button);  // 0 left, 1 right
MouseMotion ReadMouseMotion(Program& p);
void MouseTextCursor(Program& p);
bool MouseCursorShown(const Program& p);

// Hardware text cursor: position, shape (scan lines) and visibility.
void PlaceCursor(Program& p, int row, int column);
void ShapeCursor(Program& p, int startLine, int endLine);
void ShowCursor(Program& p, bool visible);

void Pause(Program& p, double seconds);
// A pause that a key ends at once; the key is left waiting.
void PauseUntilKey(Program& p, double seconds);
// Returns after the given seconds or as soon as a key is waiting; the key is
// left for the next PollKey, but for a Space, which is spent.
void WaitKeyOrTimeout(Program& p, int seconds);
void Beep(Program& p);
void ErrorTone(Program& p);

// Show the cell grid now (done by every poll and pause).
void Flush(Program& p);
