#include "screen/message_boxes.h"

#include <array>
#include <cstdint>
#include <string>

#include "program.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"

namespace {

struct ErrorMessage {
    int number;
    const char* trapText;
    const char* boxText;
};

const ErrorMessage kMessages[] = {
    {72, "Disk Media Error!", "Disk Media Error!"},
    {71, "Disk Not Ready Error!", "Disk Not Ready Error!"},
    {57, "Disk I/O Error!", "Disk I/O Error!"},
    {61, "Disk Full Error!", "Disk Full Error!"},
    {64, "Illegal File Name Error!", "Illegal File Name Error!"},
    {76, "Invalid Path Error!", "Invalid Path Error!"},
};

const ErrorMessage& MessageFor(int number) {
    static const ErrorMessage kOther{0, "DOS FILE ERROR", "DOS File Error!"};
    for (const ErrorMessage& m : kMessages)
        if (m.number == number) return m;
    return kOther;
}

// The box with its shadow (two columns right, one row down) is put back as
// it was, so nothing of it stays on the caller's screen.
constexpr int kTop = 12, kLeft = 20, kBottom = 16, kRight = 60;
constexpr int kSavedRows = kBottom + 1 - kTop + 1, kSavedColumns = kRight + 2 - kLeft + 1;

// A second line, when given, goes below the message, centred.
void ShowErrorBox(Program& p, const std::string& message, int column, const std::string& below = "") {
    std::array<uint16_t, kSavedRows * kSavedColumns> saved{};
    SaveScreen(p, kTop, kLeft, kBottom + 1, kRight + 2, saved.data());
    int bottom = kBottom;
    DialogFrame(p, kTop, kLeft, bottom, kRight, 78, 79, "ERROR!   ERROR!", "Press Any Key");
    const int room = kRight - kLeft - 3;
    if (below.empty()) {
        PrintAt(p, message, 14, column, 78);
    } else {
        PrintAt(p, message, 13, column, 78);
        // A line too long for the box is broken between words over two rows.
        std::string line = below, rest;
        if (int(below.size()) > room) {
            size_t cut = below.rfind(' ', size_t(room));
            if (cut == std::string::npos || cut == 0) cut = size_t(room);
            line = below.substr(0, cut);
            rest = below.substr(below[cut] == ' ' ? cut + 1 : cut, size_t(room));
        }
        const int row = rest.empty() ? 15 : 14;
        PrintAt(p, line, row, kLeft + 2 + (room - int(line.size())) / 2, 78);
        if (!rest.empty()) PrintAt(p, rest, 15, kLeft + 2 + (room - int(rest.size())) / 2, 78);
    }
    while (PollKey(p).empty()) {
    }
    RestoreScreen(p, kTop, kLeft, kBottom + 1, kRight + 2, saved.data());
}

}  // namespace

void RunTimeErrorBox(Program& p, int errorNumber, const std::string& about) {
    const std::string message = MessageFor(errorNumber).trapText;
    // With a line below, the message is centred above it.
    ShowErrorBox(p, message, about.empty() ? 32 : kLeft + 2 + (kRight - kLeft - 3 - int(message.size())) / 2, about);
}

void DosErrorBox(Program& p, int errorNumber) { ShowErrorBox(p, MessageFor(errorNumber).boxText, 30); }

void LoadErrorBox(Program& p, const std::string& reason) { ShowErrorBox(p, "FILE LOAD ERROR ! !", 31, reason); }

char YesNoQuestion(Program& p, const std::string& question) {
    int bottom = 14;
    DialogFrame(p, 10, 10, bottom, 70, 78, 79, "", "");
    PrintAt(p, question, 12, 22, 78);
    for (;;) {
        const std::string key = PollKey(p);
        if (key == "y" || key == "Y") return 'Y';
        if (key == "n" || key == "N") return 'N';
    }
}
