#include "sound/voice_assignment.h"

#include <algorithm>
#include <string>

#include "program.h"
#include "score/staff_display.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "sound/playback.h"

namespace {

constexpr int kAllVoices = 0;

// The prompt line's input field. Returns false on Esc; text is the entry
// with blanks trimmed.
bool AskEntry(Program& p, int column, const std::string& initial, std::string& text) {
    PlaceCursor(p, 23, column);
    std::string field = initial;
    int result = kFieldAccepted;
    InputField(p, field, result, 31);
    text = Trim(field);
    return result != kFieldCancelled;
}

// Voice prompt: a voice 1-9, kAllVoices, or -1 to leave the dialog.
int AskVoice(Program& p) {
    for (;;) {
        PrintAt(p, std::string(29, ' '), 23, 27, 31);
        PrintAt(p, "Enter <A> for All or", 22, 29, 31);
        PrintAt(p, "Enter Voice # to Change    ", 23, 27, 31);
        std::string text;
        if (!AskEntry(p, 51, " ", text) || text.empty()) return -1;
        if (text == "a" || text == "A") return kAllVoices;
        double v = NumberValue(text);
        if (v >= 1 && v <= 9) return RoundHalfEven(v);
        Beep(p);
    }
}

// A number in [low, high] from the prompt at column; empty entries are asked
// again, others out of range beep. Returns false on Esc.
bool AskNumber(Program& p, int column, const std::string& initial, int low, int high, int& number) {
    for (;;) {
        std::string text;
        if (!AskEntry(p, column, initial, text)) return false;
        if (text.empty()) continue;
        double v = NumberValue(text);
        if (v >= low && v <= high) {
            number = RoundHalfEven(v);
            return true;
        }
        Beep(p);
    }
}

void SetInstrument(Program& p, int voice, int slot) {
    p.song.VoiceInstrument[voice] = slot;
    p.song.VoiceInstrumentName[voice] = p.song.InstrumentNames[slot];
    PrintAt(p, std::string(8, ' '), voice + 6, 37, 31);
    PrintAt(p, p.song.VoiceInstrumentName[voice], voice + 6, 37, 31);
}

void SetVelocity(Program& p, int voice, int velocity) {
    ChangeVelocity(p, voice, velocity);
    PrintAt(p, "    ", voice + 6, 55, 31);
    PrintAt(p, NumberText(velocity), voice + 6, 55, 31);
}

void DrawAssignments(Program& p) {
    int bottom = 24;
    DialogFrame(p, 4, 10, bottom, 70, 31, 31, "Assign Instruments", "<ESC> <ENTER>");
    PrintAt(p, "Instruments           Voice number         Velocity", 5, 12, 31);
    PrintAt(p, std::string(51, '-'), 6, 12, 31);
    for (int k = 1; k <= 16; ++k) {
        PrintAt(p, NumberText(k), k + 6, 12, 31);
        PrintAt(p, p.song.InstrumentNames[k], k + 6, k <= 9 ? 15 : 16, 31);
    }
    for (int k = 1; k <= kVoices; ++k) {
        PrintAt(p, NumberText(k), k + 6, 34, 31);
        PrintAt(p, p.song.VoiceInstrumentName[k], k + 6, 37, 31);
        PrintAt(p, NumberText(p.song.VoiceVelocity[k]), k + 6, 55, 31);
    }
}

}  // namespace

void AssignInstrumentsDialog(Program& p) {
    SaveWholeScreen(p);
    DrawAssignments(p);
    int lastVoice = 1;  // whose velocity the field offers when all voices change
    for (;;) {
        int target = AskVoice(p);
        if (target < 0) break;
        if (target != kAllVoices) lastVoice = target;
        const int first = target == kAllVoices ? 1 : target;
        const int last = target == kAllVoices ? kVoices : target;

        PrintAt(p, std::string(28, ' '), 23, 27, 31);
        PrintAt(p, "Enter New Instrument #   ", 23, 27, 31);
        int slot = 0;
        if (!AskNumber(p, 50, "  ", 1, 16, slot)) break;
        for (int v = first; v <= last; ++v) SetInstrument(p, v, slot);

        PrintAt(p, std::string(29, ' '), 23, 27, 31);
        PrintAt(p, "Enter Velocity (16 - 124)   ", 23, 27, 31);
        int velocity = 0;
        if (!AskNumber(p, 53, std::to_string(p.song.VoiceVelocity[lastVoice]) + " ", 16, 124, velocity)) break;
        for (int v = first; v <= last; ++v) SetVelocity(p, v, velocity);
    }
    RestoreWholeScreen(p);
}

char ClearVoiceDialog(Program& p) {
    SaveWholeScreen(p);
    int bottom = 14;
    DialogFrame(p, 10, 10, bottom, 70, 110, 111, "Clear Last Voice", "");
    PrintAt(p, "Clear Voice #" + NumberText(p.song.VoicesUsed) + " Continue (Y/N)", 12, 22, 110);
    char answer = 0;
    while (answer == 0) {
        std::string key = PollKey(p);
        if (key == "y" || key == "Y") answer = 'Y';
        if (key == "n" || key == "N") answer = 'N';
    }
    RestoreWholeScreen(p);
    return answer;
}

void ClearLastVoice(Program& p) {
    const int voice = std::clamp(p.song.VoicesUsed, 1, kVoices);
    for (int m = 1; m <= p.song.MeasureCount && m <= kMeasures; ++m) {
        p.song.MeasureNotes[voice][m].clear();
        p.song.MeasureFill[voice][m] = 0;
    }
    p.song.VoicesUsed -= 1;
    if (p.song.VoicesUsed < 1) {
        p.song.VoicesUsed = 1;
        p.song.MeasureCount = 0;
    }
    p.CurrentPage = 1;
    p.CurrentMeasure = 1;
    RedrawPage(p);
    ShowInfoLine(p);
}
