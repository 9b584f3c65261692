// The host tests use: keys and mouse events from a script, a virtual clock
// that advances only while the program pauses or waits, recorded beeps, the
// screen readable as cells (Program::Video), and a silent card that records
// every driver call. When the script runs out, the next PollKey throws
// ScriptEnded so a test can stop the program and assert.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

struct ScriptEnded {};

// A silent card that records driver and FM calls as text ("PlayMusic 72",
// "FmNoteOn 0 60 100", ...). Present and resident unless told otherwise.
// While music "plays" its status byte is 1 until stopped or reset.
class RecordingCard : public SoundCard {
public:
    bool present = true;
    bool resident = true;
    uint8_t status = 0;
    std::vector<std::string> calls;
    std::vector<uint8_t> instruments;  // copy of the last instrument table
    std::vector<uint8_t> music;        // copy of the music block played last
    std::vector<uint8_t> followed;     // copy of the image given to FollowMusic last
    // When set, every call is passed on to this card too (a real driver that
    // renders offline, say) and its status byte is the one reported.
    SoundCard* engine = nullptr;

    int DetectCard() override;
    bool DriverResident() override;
    uint8_t StatusByte() override;
    void StopMusic() override;
    void ResetDriver() override;
    void SetDriverClock(uint32_t divisor) override;
    void SetInstrumentTable(int count, const uint8_t* image, size_t imageLength,
                            size_t offset) override;
    void PlayMusic(const uint8_t* image, size_t imageLength, size_t offset) override;
    void LoopMusic(size_t loopOffset) override;
    void FollowMusic(const uint8_t* image, size_t imageLength, const MusicTakeOver& takeOver) override;
    void PauseMusic() override;
    void ResumeMusic() override;
    uint64_t MusicTick() override;
    void FmInit() override;
    void FmSetInstrumentTable(const uint8_t* records, int count) override;
    void FmReset() override;
    void FmNoteOn(int channel, int note, int velocity) override;
    void FmNoteOff(int channel, int note, int velocity) override;
    void FmProgramChange(int channel, int program) override;
    bool Tone(double hertz, double seconds) override;
    int Rest() override;
};

class ScriptHost : public Host {
public:
    ScriptHost();

    // --- Script
    void Key(const std::string& key);     // one key string
    void Type(const std::string& chars);  // one key per character
    // Mouse: buttons 1 left, 2 right, 3 both; position as a text cell.
    void Press(int buttons, int row, int column);
    void Release();
    void Move(int row, int column);  // the pointer moves onto a cell
    void Wheel(int notches);         // + down (towards the user), - up
    void Click(int row, int column, int buttons = 1);  // press then release
    // Polls that find nothing; like the terminal host's, each lets a card
    // that has been quiet for a while rest (SoundCard::Rest) when no music plays.
    void Idle(int polls = 1);
    void Wait(double seconds);  // a poll that finds nothing after that long
    // A signal asks the program to end when the script reaches this point:
    // that poll finds nothing and EndSignal answers the signal from then on.
    void EndRequest(int signal);
    bool ScriptEmpty() const { return events_.empty(); }

    // --- Recorded
    std::vector<std::string> sounds;  // "beep", "error"
    double clock = 0;
    int shellRuns = 0;
    bool shellAvailable = true;
    bool mousePresent = true;
    int presents = 0;
    RecordingCard card;
    // A hook a test can set to run when the program starts the shell.
    std::string shellBanner;
    // The program keeps no state between runs unless a test names a directory.
    std::string stateDirectory;
    int endSignal = 0;

    // --- Host
    void Present(const uint16_t* cells, const HardwareCursor& cursor,
                 bool mouseCursorShown) override;
    std::string PollKey() override;
    bool KeyWaiting() override;
    bool MouseReset() override;
    MouseReply MouseButtonPress(int button) override;
    MotionReply MouseMotion() override;
    double Now() override;
    void Sleep(double seconds) override;
    void Beep() override;
    void ErrorTone() override;
    bool RunShell(const std::string& banner) override;
    SoundCard& Card() override;
    std::string StateDirectory() override { return stateDirectory; }
    int EndSignal() override { return endSignal; }

private:
    struct Event {
        enum Kind { KeyEvent, PressEvent, ReleaseEvent, MoveEvent, WheelEvent, IdleEvent, EndEvent } kind;
        std::string key;
        int buttons = 0, x = 0, y = 0;
        int signal = 0;
        double seconds = 0;
    };
    std::deque<Event> events_;
    int held_ = 0;               // buttons down now
    int presses_[2] = {0, 0};    // presses since the last query, per button
    int lastX_[2] = {0, 0}, lastY_[2] = {0, 0};
    MotionReply motion_;  // since the last MouseMotion
};

}  // namespace host
