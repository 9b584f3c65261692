// The controls of the status bar: row 24 shows labels and values, row 25 the
// buttons. A button is worked by Enter on its columns or a left click on it.
#include "shell/status_bar.h"

#include <string>

#include "program.h"
#include "score/song_model.h"
#include "score/staff_display.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"

namespace {

constexpr int kAtRest = 31;
constexpr int kPressed = 15;
constexpr double kFlash = 0.25;

void PressButton(Program& p, const char* label, int column) { PrintAt(p, label, 25, column, kPressed); }

void ReleaseButton(Program& p, const char* label, int column) {
    Pause(p, kFlash);
    PrintAt(p, label, 25, column, kAtRest);
}

// Blanks over the old value, then the new one, both at rest colour.
void ShowValue(Program& p, const std::string& text, int column, int width) {
    PrintAt(p, std::string(width, ' '), 24, column, kAtRest);
    PrintAt(p, text, 24, column, kAtRest);
}

void SetNoteLength(Program& p, int length) {
    p.NoteLength = length;
    p.NoteLengthText = NoteLengthTextOf(length);
    ShowValue(p, p.NoteLengthText, 16, 4);
}

// One step; a length with no step (the limits) stays.
int LengthUp(int length, bool dotted) {
    static const int kPlain[][2] = {{8, 16}, {4, 8}, {2, 4}, {1, 2}};
    static const int kDotted[][2] = {{12, 16}, {6, 12}, {3, 6}, {1, 3}};
    for (const auto& step : dotted ? kDotted : kPlain)
        if (length == step[0]) return step[1];
    return length;
}

int LengthDown(int length, bool dotted) {
    static const int kPlain[][2] = {{2, 1}, {4, 2}, {8, 4}, {16, 8}};
    static const int kDotted[][2] = {{3, 1}, {6, 3}, {12, 6}, {16, 12}};
    for (const auto& step : dotted ? kDotted : kPlain)
        if (length == step[0]) return step[1];
    return length;
}

void NoteLengthUp(Program& p) {
    PressButton(p, "Up", 5);
    SetNoteLength(p, LengthUp(p.NoteLength, p.DotOn));
    ReleaseButton(p, "Up", 5);
}

void NoteLengthDown(Program& p) {
    PressButton(p, "Dwn", 13);
    SetNoteLength(p, LengthDown(p.NoteLength, p.DotOn));
    ReleaseButton(p, "Dwn", 13);
}

// The dot is not a flash: it stays highlighted while DotOn is set. The
// button pauses after the press; the key does not.
void ToggleDot(Program& p, bool pause) {
    static const int kUndot[][2] = {{3, 2}, {12, 8}, {6, 4}};
    static const int kDot[][2] = {{2, 3}, {4, 6}, {8, 12}};
    PrintAt(p, " . ", 25, 8, p.DotOn ? kAtRest : kPressed);
    if (pause) Pause(p, kFlash);
    int length = p.NoteLength;
    for (const auto& step : p.DotOn ? kUndot : kDot)
        if (length == step[0]) {
            length = step[1];
            break;
        }
    SetNoteLength(p, length);
    p.DotOn = !p.DotOn;
}

void Dot(Program& p) { ToggleDot(p, true); }

void TieOff(Program& p) {
    PrintAt(p, "Off", 25, 27, kPressed);
    Pause(p, kFlash);
    p.TieOn = false;
    PrintAt(p, "On", 25, 22, kAtRest);
}

void RestOff(Program& p) {
    p.RestOn = false;
    Pause(p, kFlash);
    PrintAt(p, "On", 25, 32, kAtRest);
    PrintAt(p, "Off", 25, 37, kPressed);
}

// Tie and rest exclude each other: turning one on turns the other off first.
// Rest goes off here with its "On" already at rest during the pause, unlike
// the Rest Off button.
void TieOn(Program& p) {
    if (p.RestOn) {
        p.RestOn = false;
        PrintAt(p, "On", 25, 32, kAtRest);
        Pause(p, kFlash);
        PrintAt(p, "Off", 25, 37, kPressed);
    }
    PrintAt(p, "On", 25, 22, kPressed);
    Pause(p, kFlash);
    p.TieOn = true;
    PrintAt(p, "Off", 25, 27, kAtRest);
}

void RestOn(Program& p) {
    if (p.TieOn) TieOff(p);
    p.RestOn = true;
    PrintAt(p, "On", 25, 32, kPressed);
    Pause(p, kFlash);
    PrintAt(p, "Off", 25, 37, kAtRest);
}

// The chosen accidental's flag is set and the other two are cleared, so the
// note written next takes the accidental the buttons show.
void Accidental(Program& p, char which) {
    if (p.RestOn) {
        p.RestOn = false;
        PrintAt(p, "On", 25, 32, kAtRest);
        PrintAt(p, "Off", 25, 37, kPressed);
    }
    PrintAt(p, "#", 25, 42, which == '#' ? kPressed : kAtRest);
    PrintAt(p, "%", 25, 45, which == '%' ? kPressed : kAtRest);
    PrintAt(p, "b", 25, 48, which == 'b' ? kPressed : kAtRest);
    p.SharpOn = which == '#';
    p.NaturalOn = which == '%';
    p.FlatOn = which == 'b';
}

void Sharp(Program& p) { Accidental(p, '#'); }
void Natural(Program& p) { Accidental(p, '%'); }
void Flat(Program& p) { Accidental(p, 'b'); }

void SetVoice(Program& p, int voice) {
    p.CurrentVoice = voice < 1 ? 1 : voice > kVoices ? kVoices : voice;
    ShowValue(p, NumberText(p.CurrentVoice), 57, 3);
    UpdateVoiceColour(p);
    ShowInfoLine(p);
}

void ChangeVoice(Program& p, int voice, const char* label, int column) {
    SetVoice(p, voice);
    ReleaseButton(p, label, column);
}

// A voice can only be left upwards once its first measure has been written.
bool MayLeaveUpwards(const Program& p, int voice) { return !p.song.MeasureNotes[voice][1].empty(); }

void VoiceUp(Program& p) {
    PressButton(p, "Up", 52);
    if (!MayLeaveUpwards(p, p.CurrentVoice)) {
        Beep(p);
        ReleaseButton(p, "Up", 52);
        return;
    }
    ChangeVoice(p, p.CurrentVoice + 1, "Up", 52);
}

void VoiceDown(Program& p) {
    PressButton(p, "Dwn", 57);
    ChangeVoice(p, p.CurrentVoice - 1, "Dwn", 57);
}

// Only the bar and the information line change; notes stay as they are.
void ChangeSignature(Program& p, int index, const char* label, int column) {
    PressButton(p, label, column);
    SetSignature(p.song, index);
    ShowValue(p, p.song.SignatureText, 66, 4);
    ShowInfoLine(p);
    ReleaseButton(p, label, column);
}

void SignatureUp(Program& p) { ChangeSignature(p, p.song.SignatureIndex + 1, "Up", 62); }
void SignatureDown(Program& p) { ChangeSignature(p, p.song.SignatureIndex - 1, "Dwn", 67); }

// At the limits the octave button does not even flash.
void ChangeOctave(Program& p, int octave, const char* label, int column) {
    if (octave < 1 || octave > 7) return;
    p.CurrentOctave = octave;
    PressButton(p, label, column);
    ShowValue(p, NumberText(octave), 78, 3);
    RedrawPage(p);
    ShowInfoLine(p);
    ReleaseButton(p, label, column);
}

void OctaveUp(Program& p) { ChangeOctave(p, p.CurrentOctave + 1, "Up", 72); }
void OctaveDown(Program& p) { ChangeOctave(p, p.CurrentOctave - 1, "Dwn", 77); }

struct Control {
    int firstColumn, lastColumn;  // Enter on row 25
    int firstX, lastX;            // left click on row 25, both ends included
    int column;                   // the column a click works it at
    void (*work)(Program&);
};

const Control kControls[] = {
    {4, 6, 24, 48, 5, NoteLengthUp},     {9, 9, 64, 64, 9, Dot},
    {12, 15, 88, 120, 13, NoteLengthDown}, {22, 23, 168, 176, 22, TieOn},
    {27, 29, 208, 224, 27, TieOff},      {32, 33, 248, 256, 32, RestOn},
    {37, 39, 288, 304, 37, RestOff},     {42, 42, 328, 336, 42, Sharp},
    {45, 45, 345, 352, 45, Natural},     {48, 48, 368, 384, 48, Flat},
    {52, 53, 408, 416, 52, VoiceUp},     {57, 59, 448, 464, 57, VoiceDown},
    {62, 63, 488, 496, 62, SignatureUp}, {67, 69, 528, 544, 67, SignatureDown},
    {72, 73, 568, 576, 72, OctaveUp},    {77, 79, 608, 624, 77, OctaveDown},
};

}  // namespace

int StatusControlColumn(int x) {
    for (const Control& c : kControls)
        if (x >= c.firstX && x <= c.lastX) return c.column;
    return 0;
}

void ChooseNoteLength(Program& p, int digit) {
    static const int kLengths[] = {1, 2, 4, 8, 16};  // digits 3-7
    if (digit < 3 || digit > 7) return;
    if (p.DotOn) {
        p.DotOn = false;
        PrintAt(p, " . ", 25, 8, kAtRest);
    }
    SetNoteLength(p, kLengths[digit - 3]);
}

void SwitchDot(Program& p) { ToggleDot(p, false); }

void ChooseVoice(Program& p, int voice) {
    if (voice < 1 || voice > kVoices) return;
    // Going up passes every voice between, as Voice Up one step at a time would.
    for (int v = p.CurrentVoice; v < voice; ++v)
        if (!MayLeaveUpwards(p, v)) return Beep(p);
    SetVoice(p, voice);
}

bool StatusControl(Program& p, int column) {
    for (const Control& c : kControls)
        if (column >= c.firstColumn && column <= c.lastColumn) {
            c.work(p);
            return true;
        }
    return false;
}
