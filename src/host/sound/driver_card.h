// The sound card over our music driver. With a live output (SDL device, WAV
// file) the audio thread owns the driver and the program's calls reach it
// through a briefly locked queue; an offline card applies them at once and
// renders only when asked, for tests and measurements.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "host/host.h"
#include "host/sound/music_driver.h"

namespace host {

struct CardCommand {
    enum Kind {
        Stop, Reset, SetClock, SetTable, Play, Loop, Follow, Pause, Resume,
        FmStart, FmTable, FmClear, NoteOn, NoteOff, Program, Beep
    } kind;
    int channel = 0, note = 0, value = 0;
    uint32_t divisor = 0;
    double hertz = 0, seconds = 0;
    size_t offset = 0;  // of a loop, in the music block
    uint64_t tick = 0;
};

// Without an output (STAVIT_AUDIO=none, or a device that will not open) the
// card is absent: DetectCard answers 0 and every call is ignored.
class DriverCard : public SoundCard {
public:
    explicit DriverCard(bool resident) : resident_(resident) {}

    int DetectCard() override;
    bool DriverResident() override { return resident_; }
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
    // After kRestSeconds in which nothing played or sounded, the output is let
    // go (ReleaseOutput); the next call takes it again.
    int Rest() override;

    // Before the first call that sounds: the tuning of every note.
    void SetTuning(Tuning tuning);

    // The audio thread's work for one block: the queued calls, then samples.
    void RenderBlock(int16_t* out, int frames);
    int OutputRate() const { return driver_ ? driver_->resampler.outRate : 0; }

protected:
    virtual bool OpenOutput() { return false; }
    virtual void CatchUp() {}  // an offline card renders up to "now" first
    virtual void TakeOutput() {}  // a card whose output was let go takes it again
    // Lets the output go for Rest; false: it cannot be let go.
    virtual bool ReleaseOutput() { return false; }
    // Called by OpenOutput once the rate is known, before any sample is asked for.
    void StartDriver(int outRate, bool live);
    // The output opened again, at this rate, before any sample is asked for.
    void RestartOutput(int outRate);
    // Frames in a row rendered with nothing queued, nothing playing and nothing sounding.
    long QuietFrames() const { return quietFrames_.load(); }
    bool QueueEmpty();
    MusicDriver& Driver() { return *driver_; }
    // The output was let go (no audio thread runs): calls apply at once.
    void SetOutputClosed(bool closed) { outputClosed_ = closed; }
    bool OutputClosed() const { return outputClosed_; }

private:
    void Submit(const CardCommand& c, const uint8_t* data = nullptr, size_t length = 0,
                const uint8_t* table = nullptr, int tableCount = 0);
    void Apply(const CardCommand& c);

    bool resident_;
    Tuning tuning_ = Tuning::A440;
    bool live_ = false;
    std::unique_ptr<MusicDriver> driver_;
    std::mutex mutex_;  // held only to queue or take calls and copy their data
    std::vector<CardCommand> queue_;
    std::atomic<uint8_t> status_{0};
    std::atomic<long> quietFrames_{0};
    std::atomic<uint64_t> tick_{0};  // the driver's tick after the last block
    bool outputClosed_ = false;
    // The data of the latest calls that carry some; calls queued together all
    // take effect at the same sample, so the latest copy is the one that counts.
    std::unique_ptr<uint8_t[]> stagedMusic_;
    size_t stagedMusicLength_ = 0;
    size_t playedOffset_ = 0;  // of the music block in the image PlayMusic was given
    std::unique_ptr<uint8_t[]> stagedFollow_;
    size_t stagedFollowLength_ = 0;
    uint8_t stagedFollowTable_[kPrograms * 16] = {};
    int stagedFollowTableCount_ = 0;
    uint8_t stagedTable_[kPrograms * 16] = {};
    int stagedTableCount_ = 0;
    uint8_t stagedFmTable_[kPrograms * 16] = {};
    int stagedFmTableCount_ = 0;
};

// A card that renders only when asked: Render appends to samples. Given a
// clock (the script host's virtual one), every call first renders up to it,
// so the driver keeps time with the program.
class OfflineCard : public DriverCard {
public:
    explicit OfflineCard(int outRate = 48000, const double* clock = nullptr, bool resident = true);
    void Render(int frames);
    void RenderSeconds(double seconds);
    // The chip the card plays on: its writes can be watched, its sound left out.
    OplChip& Chip() { return Driver().chip; }
    std::vector<int16_t> samples;
    bool keepSamples = true;
    long long rendered = 0;  // frames rendered, kept or not
    // Given a clock: the frames at which Rest stopped the rendering. Until the
    // next call nothing is rendered; that call renders the silence between.
    std::vector<long long> renderStops;

protected:
    bool OpenOutput() override { return true; }
    void CatchUp() override;
    void TakeOutput() override;
    bool ReleaseOutput() override;

private:
    const double* clock_;
};

}  // namespace host
