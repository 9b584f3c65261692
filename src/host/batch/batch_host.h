// The host of the command-line exports: no terminal, no keyboard, no mouse,
// a clock that advances only while the program waits, and an offline card
// with the same music driver, FM chip and resampler as the live ones, which
// renders as fast as the processor allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "host/batch/chip_quiet.h"
#include "host/host.h"
#include "host/sound/driver_card.h"

struct VgmLog;

namespace host {

constexpr int kExportRate = 48000;  // the rate of the live outputs

struct RenderedMusic {
    long long frames = 0;  // handed over
    bool cut = false;      // the music was still playing at the limit
    bool refused = false;  // the taker wanted no more
};

// Takes the samples of one block as they are rendered; false: stop.
using SampleTaker = std::function<bool(const int16_t* samples, size_t count)>;

// Every call goes to both cards; the answers are the first one's.
class TwinCards : public SoundCard {
public:
    TwinCards(SoundCard& a, SoundCard& b) : a_(a), b_(b) {}
    int DetectCard() override { return b_.DetectCard(), a_.DetectCard(); }
    bool DriverResident() override { return a_.DriverResident(); }
    uint8_t StatusByte() override { return a_.StatusByte(); }
    void StopMusic() override { a_.StopMusic(), b_.StopMusic(); }
    void ResetDriver() override { a_.ResetDriver(), b_.ResetDriver(); }
    void SetDriverClock(uint32_t divisor) override { a_.SetDriverClock(divisor), b_.SetDriverClock(divisor); }
    void SetInstrumentTable(int count, const uint8_t* image, size_t imageLength, size_t offset) override {
        a_.SetInstrumentTable(count, image, imageLength, offset), b_.SetInstrumentTable(count, image, imageLength, offset);
    }
    void PlayMusic(const uint8_t* image, size_t imageLength, size_t offset) override {
        a_.PlayMusic(image, imageLength, offset), b_.PlayMusic(image, imageLength, offset);
    }
    void LoopMusic(size_t loopOffset) override { a_.LoopMusic(loopOffset), b_.LoopMusic(loopOffset); }
    void FollowMusic(const uint8_t* image, size_t imageLength, const MusicTakeOver& takeOver) override {
        a_.FollowMusic(image, imageLength, takeOver), b_.FollowMusic(image, imageLength, takeOver);
    }
    void PauseMusic() override { a_.PauseMusic(), b_.PauseMusic(); }
    void ResumeMusic() override { a_.ResumeMusic(), b_.ResumeMusic(); }
    uint64_t MusicTick() override { return a_.MusicTick(); }
    void FmInit() override { a_.FmInit(), b_.FmInit(); }
    void FmSetInstrumentTable(const uint8_t* records, int count) override {
        a_.FmSetInstrumentTable(records, count), b_.FmSetInstrumentTable(records, count);
    }
    void FmReset() override { a_.FmReset(), b_.FmReset(); }
    void FmNoteOn(int channel, int note, int velocity) override {
        a_.FmNoteOn(channel, note, velocity), b_.FmNoteOn(channel, note, velocity);
    }
    void FmNoteOff(int channel, int note, int velocity) override {
        a_.FmNoteOff(channel, note, velocity), b_.FmNoteOff(channel, note, velocity);
    }
    void FmProgramChange(int channel, int program) override {
        a_.FmProgramChange(channel, program), b_.FmProgramChange(channel, program);
    }
    bool Tone(double hertz, double seconds) override { return b_.Tone(hertz, seconds), a_.Tone(hertz, seconds); }

private:
    SoundCard &a_, &b_;
};

class BatchHost : public Host {
public:
    explicit BatchHost(Tuning tuning = Tuning::A440);

    void Present(const uint16_t*, const HardwareCursor&, bool) override {}
    // Every question the program might ask is answered with Esc.
    std::string PollKey() override { return "\x1b"; }
    bool KeyWaiting() override { return true; }
    bool MouseReset() override { return false; }
    MouseReply MouseButtonPress(int) override { return {}; }
    MotionReply MouseMotion() override { return {}; }
    double Now() override { return clock_; }
    void Sleep(double seconds) override { clock_ += seconds > 0 ? seconds : 0; }
    void Beep() override {}
    void ErrorTone() override {}
    bool RunShell(const std::string&) override { return false; }
    SoundCard& Card() override { return cards_; }

    // What the card plays from now on, until the music has ended (the status
    // byte is 0 and expectedSeconds, the time of its end of track, have
    // passed) and its last notes have faded (at most 2 s more), or until
    // maxSeconds of it, handed to take block by block, so that no length of
    // music is held in memory. On a terminal, stderr shows how far it has
    // come once it takes longer than a second.
    // Without sound the chip only takes the writes, which are all a log
    // needs, and take is given no samples (nullptr, 0), until a moment in
    // the last seconds before the expected end, or before them, when every
    // operator still sounding at the end is certainly silent: from there the
    // chip sounds again, unheard, so that the end is found where the last
    // notes have faded, as with sound. That moment is found first, by a twin
    // card that takes the same calls and plays the same music without sound.
    RenderedMusic RenderMusic(double maxSeconds, double expectedSeconds, const std::string& label,
                              const SampleTaker& take, bool sound = true);
    // Every register write of the chip from now on goes into log, timed from
    // now; nullptr stops it.
    void LogChip(VgmLog* log);

private:
    // The block boundary, in frames from now, from which the chip must sound
    // for its last notes to fade as with sound: at or before soundFrom, each
    // operator that may sound at the music's end certainly silent; 0 if none.
    long long QuietBefore(long long soundFrom, long long most, long long end);
    // Renders the twin on (without sound) to the card's frame.
    void TwinCatchUp();

    OfflineCard card_, twin_;
    TwinCards cards_{card_, twin_};
    ChipQuiet quiet_;  // the twin's chip
    bool twinInStep_ = true;  // the twin has rendered what the card has
    double clock_ = 0;
};

}  // namespace host
