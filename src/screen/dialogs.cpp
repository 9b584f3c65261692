#include "screen/dialogs.h"

#include <algorithm>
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

namespace {

// Which part of a field wider than its room is shown: the position stays in
// view, and "~" at an end says that the text goes on there.
struct FieldView {
    int first = 0;  // index of the first character shown
    int room = 0;   // 0: the whole field is shown
};

void KeepInView(FieldView& v, int pos, int width) {
    if (v.room == 0) return;
    const int span = width + 1;  // the position may stand just past the last character
    while (v.first > 0 && pos < v.first + 1) --v.first;
    while (pos > v.first + v.room - 1 - (v.first + v.room < span ? 1 : 0)) ++v.first;
}

std::string Shown(const FieldView& v, const std::string& text) {
    if (v.room == 0) return text;
    std::string shown = (text + " ").substr(v.first, v.room);
    shown.resize(v.room, ' ');
    if (v.first > 0) shown.front() = '~';
    if (v.first + v.room < int(text.size()) + 1) shown.back() = '~';
    return shown;
}

}  // namespace

void InputField(Program& p, std::string& text, int& result, int colour, int room, size_t longest) {
    const int row = p.Cursor.row;
    const int column = p.Cursor.column;
    int width = int(text.size());
    const std::string original = text;
    int pos = 0;
    bool insert = false;
    FieldView view;
    if (room > 0 && (width > room || longest > size_t(room))) view.room = std::max(room, 3);
    for (;;) {
        KeepInView(view, pos, width);
        PrintAt(p, Shown(view, text), row, column, colour);
        PlaceCursor(p, row, column + pos - view.first);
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
            // A field that may grow takes one more character rather than lose one.
            if (size_t(width) < longest && (pos == width || (insert && text.back() != ' '))) {
                text += ' ';
                ++width;
            }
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
