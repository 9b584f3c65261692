// The window frame every dialog and menu is drawn with, and the one-line
// input field, the only place free text is typed.
#pragma once

#include <cstddef>
#include <string>

struct Program;

// Bottom is limited to 24 (in the caller's variable too) so the shadow fits.
void DialogFrame(Program& p, int top, int left, int& bottom, int right, int fillColour,
                 int frameColour, const std::string& title, const std::string& footer);

constexpr int kFieldAccepted = 0;
constexpr int kFieldCancelled = 2;

// Edits text in place at the hardware cursor's position; the text keeps its
// width. result: kFieldAccepted (Enter) or kFieldCancelled (Esc, text as it was).
// room, when given, is the number of cells the field may cover: a wider text
// scrolls inside them. longest, when given, lets the text grow as typed up to
// that many characters.
void InputField(Program& p, std::string& text, int& result, int colour, int room = 0,
                size_t longest = 0);

// Trim blanks from both ends.
std::string Trim(const std::string& s);
// Decimal reading of entries: text that does not begin with a number counts
// as 0. Returns the value as read (may have a fraction).
double NumberValue(const std::string& text);
// Nearest integer, halves to even.
int RoundHalfEven(double value);
