#include "screen/dialogs.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "program.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"

int RoundHalfEven(double value) { return int(std::nearbyint(value)); }

namespace {

int CentredColumn(int left, int right, const std::string& text) {
    int width = right - left + 1;
    return RoundHalfEven(left + (width - int(text.size())) / 2.0);
}

}  // namespace

void DialogFrame(Program& p, int top, int left, int& bottom, int right, int fillColour,
                 int frameColour, const std::string& title, const std::string& footer) {
    if (bottom > 24) bottom = 24;
    RecolourRegion(p, top + 1, left + 2, bottom + 1, right + 2, 8);
    FillRegion(p, top, left, bottom, right, fillColour);
    DrawBox(p, top, left, bottom, right, 2, frameColour);
    if (!title.empty()) PrintAt(p, title, top, CentredColumn(left, right, title), fillColour);
    if (!footer.empty()) PrintAt(p, footer, bottom, CentredColumn(left, right, footer), fillColour);
}

void InputField(Program& p, std::string& text, int& result, int colour) {
    const int row = p.Cursor.row;
    const int column = p.Cursor.column;
    const int width = int(text.size());
    const std::string original = text;
    int pos = 0;
    bool insert = false;
    for (;;) {
        PrintAt(p, text, row, column, colour);
        PlaceCursor(p, row, column + pos);
        ShapeCursor(p, insert ? 1 : 6, 7);
        ShowCursor(p, true);
        int key = ReadKey(p);
        std::string padded = text + " ";
        if (key == keycodes::Ins) {
            insert = !insert;
        } else if (key == 8) {
            if (pos > 0) {
                text = padded.substr(0, pos - 1) + padded.substr(pos);
                --pos;
            }
        } else if (key == keycodes::Del) {
            text = padded.substr(0, pos) + padded.substr(pos + 1);
        } else if (key == keycodes::Left) {
            if (pos > 0) --pos;
        } else if (key == keycodes::Right) {
            if (pos < width - 1) ++pos;
        } else if (key == keycodes::Home) {
            pos = 0;
        } else if (key == keycodes::End) {
            pos = width - 1;
        } else if (key == 25) {
            text = std::string(width, ' ');
            pos = 0;
        } else if (key == 13) {
            result = kFieldAccepted;
            return;
        } else if (key == 27) {
            text = original;
            result = kFieldCancelled;
            return;
        } else if (key > 255 || key < 32) {
            ErrorTone(p);
        } else {
            char c = char(key);
            if (insert) {
                text = (text.substr(0, pos) + c + text.substr(pos)).substr(0, width);
            } else if (pos < width) {
                text[pos] = c;
            }
            if (pos < width)
                ++pos;
            else
                ErrorTone(p);
        }
    }
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

double NumberValue(const std::string& text) {
    std::string t = Trim(text);
    // Only a plain decimal number at the start counts; strtod would also take
    // hexadecimal, "inf" and "nan".
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digits = i;
    while (i < t.size() && (std::isdigit((unsigned char)t[i]) || t[i] == '.')) ++i;
    if (i == digits) return 0;
    std::string number = t.substr(0, i);
    char* end = nullptr;
    double v = std::strtod(number.c_str(), &end);
    return std::isfinite(v) ? v : 0;
}
