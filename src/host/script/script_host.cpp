/*
 * Plays a queue of scripted events back to the program as if they came from a keyboard and a
 * mouse, and notes what the program asks of its card. A test fills events_ first; the program then
 * takes one event off the front with each PollKey, and that is where the script's effects on the
 * clock, the held buttons and the motion counters happen. Mouse events bring no key: what they did
 * is read afterwards through MouseButtonPress and MouseMotion, which clear the counts they report.
 * The card half passes its calls on to engine when one is set.
 */
#include "host/script/script_host.h"

#include <cstdio>

namespace host {

namespace {
// Join("SetInstrumentTable", {2, 16}) gives "SetInstrumentTable 2 16". Callers cast unsigned
// values to long because a braced list refuses narrowing conversions.
std::string Join(const char* name, std::initializer_list<long> values) {
    std::string s = name;
    for (long v : values) s += " " + std::to_string(v);
    return s;
}
}  // namespace

int RecordingCard::DetectCard() { return present ? 6 : 0; }
bool RecordingCard::DriverResident() { return resident; }
uint8_t RecordingCard::StatusByte() {
    // Without an engine nothing here ends music by itself, so a program that waits for the status
    // to drop to 0 needs a stop or a reset.
    if (engine) status = engine->StatusByte();
    return status;
}
void RecordingCard::StopMusic() {
    calls.push_back("StopMusic");
    status = 0;
    if (engine) engine->StopMusic();
}
void RecordingCard::ResetDriver() {
    calls.push_back("ResetDriver");
    status = 0;
    if (engine) engine->ResetDriver();
}
void RecordingCard::SetDriverClock(uint32_t divisor) {
    calls.push_back(Join("SetDriverClock", {long(divisor)}));
    if (engine) engine->SetDriverClock(divisor);
}
void RecordingCard::SetInstrumentTable(int count, const uint8_t* image, size_t imageLength,
                                       size_t offset) {
    calls.push_back(Join("SetInstrumentTable", {count, long(offset)}));
    instruments.clear();
    // A negative count copies nothing, and the copy stops at the end of the image even inside a
    // record: count 2 at offset 8 of 30 bytes keeps 22 bytes, not 32.
    for (size_t i = offset; i < imageLength && i < offset + size_t(count > 0 ? count : 0) * 16; ++i)
        instruments.push_back(image[i]);
    if (engine) engine->SetInstrumentTable(count, image, imageLength, offset);
}
void RecordingCard::PlayMusic(const uint8_t* image, size_t imageLength, size_t offset) {
    calls.push_back(Join("PlayMusic", {long(offset)}));
    // An offset at or past the end makes both ends of the range equal, so music becomes empty
    // while the status still turns to 1.
    music.assign(offset < imageLength ? image + offset : image + imageLength, image + imageLength);
    status = 1;
    if (engine) engine->PlayMusic(image, imageLength, offset);
}
void RecordingCard::LoopMusic(size_t loopOffset) {
    calls.push_back(Join("LoopMusic", {long(loopOffset)}));
    if (engine) engine->LoopMusic(loopOffset);
}
void RecordingCard::FollowMusic(const uint8_t* image, size_t imageLength, const MusicTakeOver& t) {
    calls.push_back(Join("FollowMusic", {long(t.tick), t.instruments, long(t.instrumentOffset), long(t.musicOffset),
                                         long(t.loopOffset)}));
    // The whole image is kept, since the offsets in t count from its start.
    followed.assign(image, image + imageLength);
    if (engine) engine->FollowMusic(image, imageLength, t);
}
void RecordingCard::PauseMusic() {
    calls.push_back("PauseMusic");
    if (engine) engine->PauseMusic();
}
void RecordingCard::ResumeMusic() {
    calls.push_back("ResumeMusic");
    if (engine) engine->ResumeMusic();
}
uint64_t RecordingCard::MusicTick() { return engine ? engine->MusicTick() : 0; }

void RecordingCard::FmInit() {
    calls.push_back("FmInit");
    if (engine) engine->FmInit();
}
void RecordingCard::FmSetInstrumentTable(const uint8_t* records, int count) {
    calls.push_back(Join("FmSetInstrumentTable", {count}));
    if (engine) engine->FmSetInstrumentTable(records, count);
}
void RecordingCard::FmReset() {
    calls.push_back("FmReset");
    if (engine) engine->FmReset();
}
void RecordingCard::FmNoteOn(int c, int n, int v) {
    calls.push_back(Join("FmNoteOn", {c, n, v}));
    if (engine) engine->FmNoteOn(c, n, v);
}
void RecordingCard::FmNoteOff(int c, int n, int v) {
    calls.push_back(Join("FmNoteOff", {c, n, v}));
    if (engine) engine->FmNoteOff(c, n, v);
}
void RecordingCard::FmProgramChange(int c, int prog) {
    calls.push_back(Join("FmProgramChange", {c, prog}));
    if (engine) engine->FmProgramChange(c, prog);
}
// Leaves no line in calls; without an engine it answers false, as a card with no open output does.
bool RecordingCard::Tone(double hertz, double seconds) { return engine && engine->Tone(hertz, seconds); }
int RecordingCard::Rest() { return engine ? engine->Rest() : -1; }

ScriptHost::ScriptHost() = default;

void ScriptHost::Key(const std::string& key) { events_.push_back({Event::KeyEvent, key}); }

void ScriptHost::Type(const std::string& chars) {
    for (char c : chars) Key(std::string(1, c));
}

// Cells count from 1 and measure 8 by 8 virtual pixels: row 3, column 10 becomes x 72, y 16.
void ScriptHost::Press(int buttons, int row, int column) {
    events_.push_back({Event::PressEvent, "", buttons, 8 * (column - 1), 8 * (row - 1)});
}

void ScriptHost::Release() { events_.push_back({Event::ReleaseEvent, ""}); }

void ScriptHost::Move(int row, int column) {
    events_.push_back({Event::MoveEvent, "", 0, 8 * (column - 1), 8 * (row - 1)});
}

// The notches travel in the event's buttons field, from which PollKey adds them to motion_.wheel.
void ScriptHost::Wheel(int notches) { events_.push_back({Event::WheelEvent, "", notches}); }

// Takes two polls to play. After both, the button is up but its press still counts until
// MouseButtonPress asks for it.
void ScriptHost::Click(int row, int column, int buttons) {
    Press(buttons, row, column);
    Release();
}

void ScriptHost::Idle(int polls) {
    for (int i = 0; i < polls; ++i) events_.push_back({Event::IdleEvent, ""});
}

// One poll that moves the clock by the seconds given plus the millisecond each poll takes: Wait(2)
// adds 2.001.
void ScriptHost::Wait(double seconds) {
    Event e{Event::IdleEvent, ""};
    e.seconds = seconds;
    events_.push_back(e);
}

void ScriptHost::EndRequest(int signal) { events_.push_back({Event::EndEvent, "", 0, 0, 0, signal}); }

void ScriptHost::Present(const uint16_t*, const HardwareCursor&, bool) { ++presents; }

std::string ScriptHost::PollKey() {
    if (events_.empty()) throw ScriptEnded{};
    Event e = events_.front();
    events_.pop_front();
    // Time moves a little with each poll, so a loop that polls until a moment has come gets there.
    clock += 0.001;
    // A click adds two moves, its press and its release; a wheel turn adds one, however many
    // notches it has.
    if (e.kind != Event::KeyEvent && e.kind != Event::IdleEvent) ++motion_.moves;
    switch (e.kind) {
        case Event::KeyEvent:
            return e.key;
        case Event::PressEvent:
            // The new buttons replace the held ones, so a press of 1 followed by a press of 2
            // leaves only 2 held. Buttons 3 count as one press of each, at the same place.
            held_ = e.buttons;
            for (int b = 0; b < 2; ++b)
                if (e.buttons & (1 << b)) {
                    ++presses_[b];
                    lastX_[b] = e.x;
                    lastY_[b] = e.y;
                }
            return "";
        case Event::ReleaseEvent:
            held_ = 0;
            return "";
        case Event::MoveEvent:
            return "";
        case Event::WheelEvent:
            motion_.wheel += e.buttons;
            return "";
        case Event::IdleEvent:
            clock += e.seconds;
            // The clock has moved by now, so a card that renders by it can catch up with the wait
            // before it is asked to rest.
            if (card.StatusByte() == 0) card.Rest();
            return "";
        case Event::EndEvent:
            endSignal = e.signal;
            return "";
    }
    return "";
}

// Looks at the front event only: a key behind a mouse event or an idle poll is not waiting yet. An
// empty script answers false here and throws only in PollKey.
bool ScriptHost::KeyWaiting() { return !events_.empty() && events_.front().kind == Event::KeyEvent; }

bool ScriptHost::MouseReset() {
    held_ = 0;
    presses_[0] = presses_[1] = 0;
    motion_ = {};
    return mousePresent;
}

MouseReply ScriptHost::MouseButtonPress(int button) {
    MouseReply r;
    if (!mousePresent || button < 0 || button > 1) return r;
    r.state = held_;
    r.count = presses_[button];
    // Only the count of the button asked for is cleared; a second call gives count 0 with the same
    // position.
    presses_[button] = 0;
    r.x = lastX_[button];
    r.y = lastY_[button];
    return r;
}

MotionReply ScriptHost::MouseMotion() {
    MotionReply r = mousePresent ? motion_ : MotionReply{};
    // Cleared even when no mouse is present, so old motion does not turn up once a test sets
    // mousePresent.
    motion_ = {};
    return r;
}

double ScriptHost::Now() { return clock; }
// A negative wait adds nothing, which keeps the clock from running backwards.
void ScriptHost::Sleep(double seconds) { clock += seconds > 0 ? seconds : 0; }
void ScriptHost::Beep() { sounds.push_back("beep"); }
void ScriptHost::ErrorTone() { sounds.push_back("error"); }

// Starts nothing; the banner and the run are noted even when shellAvailable makes the answer
// false.
bool ScriptHost::RunShell(const std::string& banner) {
    shellBanner = banner;
    ++shellRuns;
    return shellAvailable;
}

SoundCard& ScriptHost::Card() { return card; }

}  // namespace host
