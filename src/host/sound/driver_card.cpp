/*
 * Turns sound card calls into commands for one music driver, which renders the samples, often on
 * an audio thread. Submit copies the data a command needs into staging buffers, then applies the
 * command at once or, while a live output is open, queues it for RenderBlock. The mutex guards the
 * queue and the staging buffers; status_ and tick_ carry answers back to the program. Rest lets a
 * silent output go and the next command takes it back. StartDriver has to come first, and
 * OfflineCard runs the same path without a thread, by a clock or on request.
 */
#include "host/sound/driver_card.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

// OpenOutput is expected to call StartDriver, which sets driver_. When it fails, the next call
// tries again; once a driver exists the answer stays 6, even while the output is let go.
int DriverCard::DetectCard() {
    if (!driver_) OpenOutput();
    return driver_ ? 6 : 0;
}

// Call it before the output starts to render, because RenderBlock uses driver_ unchecked. With
// live set, a thread of the output calls RenderBlock and commands go through the queue.
void DriverCard::StartDriver(int outRate, bool live) {
    auto d = std::make_unique<MusicDriver>();
    DriverInit(*d, outRate);
    d->tuning = tuning_;
    stagedMusic_ = std::make_unique<uint8_t[]>(kMusicCapacity);
    stagedFollow_ = std::make_unique<uint8_t[]>(kMusicCapacity);
    // Up to 256 waiting commands then need no allocation while the lock is held; clearing the
    // queue keeps the room.
    queue_.reserve(256);
    live_ = live;
    driver_ = std::move(d);
}

void DriverCard::SetTuning(Tuning tuning) {
    tuning_ = tuning;
    // A driver that another thread may be rendering is left alone. A tuning set before DetectCard
    // is picked up by StartDriver.
    if (driver_ && (!live_ || outputClosed_)) driver_->tuning = tuning;
}

uint8_t DriverCard::StatusByte() {
    if (!driver_) return 0;
    // The driver belongs to the rendering thread now, so only the copy in status_ may be read.
    // Otherwise no thread renders, and the driver can be asked directly once CatchUp has brought
    // it up to the present.
    if (live_ && !outputClosed_) return status_.load();
    CatchUp();
    return driver_->status;
}

// For an output opened again, perhaps at another rate: the music and the chip keep their state. It
// needs a driver and no thread rendering. The quiet count starts over, so the output stays for at
// least another second.
void DriverCard::RestartOutput(int outRate) {
    ResamplerInit(driver_->resampler, outRate);
    LimiterInit(driver_->limiter, driver_->resampler.outRate);
    quietFrames_ = 0;
}

bool DriverCard::QueueEmpty() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.empty();
}

// CatchUp comes first so that the time before the command is rendered without it. Both it and
// TakeOutput run before the lock is taken, because they may call RenderBlock, which tries the same
// mutex. The data is copied before returning, so the caller need not keep it.
void DriverCard::Submit(const CardCommand& c, const uint8_t* data, size_t length, const uint8_t* table,
                        int tableCount) {
    if (!driver_) return;
    CatchUp();
    TakeOutput();
    std::lock_guard<std::mutex> lock(mutex_);
    if (c.kind == CardCommand::Follow) {
        stagedFollowLength_ = std::min(length, kMusicCapacity);
        // Data may be null when the length is 0, and memcpy must not be given a null pointer even
        // then.
        if (stagedFollowLength_) std::memcpy(stagedFollow_.get(), data, stagedFollowLength_);
        stagedFollowTableCount_ = std::clamp(tableCount, 0, kPrograms);
        if (stagedFollowTableCount_) std::memcpy(stagedFollowTable_, table, size_t(stagedFollowTableCount_) * 16);
    } else if (c.kind == CardCommand::Play) {
        stagedMusicLength_ = std::min(length, kMusicCapacity);
        if (stagedMusicLength_) std::memcpy(stagedMusic_.get(), data, stagedMusicLength_);
    } else if (c.kind == CardCommand::SetTable || c.kind == CardCommand::FmTable) {
        bool fm = c.kind == CardCommand::FmTable;
        // The length is in bytes: 48 make 3 records, and a remainder under 16 is dropped.
        int count = int(std::min<size_t>(length / 16, kPrograms));
        if (count) std::memcpy(fm ? stagedFmTable_ : stagedTable_, data, size_t(count) * 16);
        (fm ? stagedFmTableCount_ : stagedTableCount_) = count;
    }
    // With no thread rendering, nobody would empty the queue. This also covers an output that
    // could not be taken back.
    if (!live_ || outputClosed_) return Apply(c);
    queue_.push_back(c);
    // The status a caller reads right after must already tell the new state.
    if (c.kind == CardCommand::Stop || c.kind == CardCommand::Reset) status_ = 0;
    if (c.kind == CardCommand::Play) status_ = 1;
    if (c.kind == CardCommand::Play || c.kind == CardCommand::Reset) tick_ = 0;
}

// Called with mutex_ held, from Submit or RenderBlock, since it reads the staging buffers.
void DriverCard::Apply(const CardCommand& c) {
    MusicDriver& d = *driver_;
    switch (c.kind) {
        case CardCommand::Stop: DriverStop(d); break;
        case CardCommand::Reset: DriverReset(d); break;
        case CardCommand::SetClock: DriverSetClock(d, c.divisor); break;
        case CardCommand::SetTable: DriverSetInstruments(d, stagedTable_, stagedTableCount_); break;
        case CardCommand::Play: DriverPlay(d, stagedMusic_.get(), stagedMusicLength_); break;
        case CardCommand::Loop: DriverLoop(d, c.offset); break;
        case CardCommand::Follow:
            DriverFollow(d, stagedFollow_.get(), stagedFollowLength_, c.offset, stagedFollowTable_,
                         stagedFollowTableCount_, c.tick);
            break;
        case CardCommand::Pause: DriverPause(d); break;
        case CardCommand::Resume: DriverResume(d); break;
        // Without host:: the class's own methods of the same names would hide these functions.
        case CardCommand::FmStart: host::FmInit(d); break;
        case CardCommand::FmTable: host::FmSetInstrumentTable(d, stagedFmTable_, stagedFmTableCount_); break;
        case CardCommand::FmClear: host::FmReset(d); break;
        case CardCommand::NoteOn: host::FmNoteOn(d, c.channel, c.note, c.value); break;
        case CardCommand::NoteOff: host::FmNoteOff(d, c.channel, c.note); break;
        case CardCommand::Program: host::FmProgramChange(d, c.channel, c.value); break;
        case CardCommand::Beep: DriverTone(d, c.hertz, c.seconds); break;
    }
}

// Commands take effect at the start of a block: with 512 frames at 48000 Hz, in steps of about
// 10.7 ms.
void DriverCard::RenderBlock(int16_t* out, int frames) {
    // Never wait for the program: calls that find the queue busy go with the next block.
    if (live_ && mutex_.try_lock()) {
        for (const CardCommand& c : queue_) Apply(c);
        queue_.clear();
        // Set under the lock with the queue just emptied, so it cannot undo the status Submit gave
        // for a command still waiting.
        status_ = driver_->status;
        mutex_.unlock();
    }
    DriverRender(*driver_, out, frames);
    const MusicDriver& d = *driver_;
    // All four conditions must hold before a frame counts as quiet, the resampler's included, or
    // the end of a sound could be cut off when the output goes. One block that fails them sets the
    // count back to 0.
    bool quiet = !d.player.playing && d.chip.silent && d.resampler.quiet >= kResampleTaps && d.tone.remaining == 0;
    quietFrames_ = quiet ? quietFrames_ + frames : 0;
    // A Play or Reset queued meanwhile already set the tick the program
    // reads; this block's is the old music's and must not overwrite it.
    if (mutex_.try_lock()) {
        if (queue_.empty()) tick_ = DriverTick(*driver_);
        mutex_.unlock();
    }
}

uint64_t DriverCard::MusicTick() {
    if (!driver_) return 0;
    if (live_ && !outputClosed_) return tick_.load();
    CatchUp();
    return DriverTick(*driver_);
}

// A second of silence: the last release has ended, and nothing is asked of
// the card meanwhile. With releases ended kReleaseSeconds after the music,
// the output is let go within 5 s of its end.
constexpr double kRestSeconds = 1;

int DriverCard::Rest() {
    if (!driver_ || outputClosed_) return -1;
    CatchUp();
    long due = long(kRestSeconds * OutputRate()), quiet = QuietFrames();
    // At 48000 Hz with 12000 quiet frames, 36000 are left: 750 ms, and 10 more so that the next
    // call does not come just short of the second.
    if (quiet < due) return int(1000 * (due - quiet) / OutputRate()) + 10;
    // A waiting command may start a sound, and one left in the queue of a closed output would not
    // be applied, so a block has to take it first.
    if (!QueueEmpty()) return 100;
    if (!ReleaseOutput()) return -1;
    // Only after ReleaseOutput has ended the rendering: from here on Submit and StatusByte touch
    // the driver from the program's thread.
    SetOutputClosed(true);
    return -1;
}

void DriverCard::StopMusic() { Submit({CardCommand::Stop}); }
void DriverCard::ResetDriver() { Submit({CardCommand::Reset}); }

// Divisor 0 is 65536, as the PC timer counts it.
void DriverCard::SetDriverClock(uint32_t divisor) {
    CardCommand c{CardCommand::SetClock};
    c.divisor = divisor;
    Submit(c);
}

// Records that do not lie wholly inside the image do not exist.
void DriverCard::SetInstrumentTable(int count, const uint8_t* image, size_t imageLength,
                                    size_t offset) {
    // With 100 bytes and offset 60, the 40 bytes left hold 2 whole records, so a count of 5
    // becomes 2.
    size_t available = offset < imageLength ? (imageLength - offset) / 16 : 0;
    size_t records = std::min<size_t>(std::max(count, 0), std::min<size_t>(available, kPrograms));
    Submit({CardCommand::SetTable}, records ? image + offset : nullptr, records * 16);
}

// A block that starts past the end of the image is empty: the music ends at once.
void DriverCard::PlayMusic(const uint8_t* image, size_t imageLength, size_t offset) {
    size_t length = offset < imageLength ? imageLength - offset : 0;
    // The driver gets only the block, not the image, so LoopMusic needs this start to convert its
    // offset.
    playedOffset_ = offset;
    Submit({CardCommand::Play}, length ? image + offset : nullptr, length);
}

// A loop before the block's start is none.
void DriverCard::LoopMusic(size_t loopOffset) {
    CardCommand c{CardCommand::Loop};
    // For a block played from 72, a loop at 200 becomes 128, and a loop at 72 becomes 0, the
    // block's first byte.
    c.offset = loopOffset >= playedOffset_ ? loopOffset - playedOffset_ : kNoLoop;
    Submit(c);
}

// As PlayMusic and SetInstrumentTable take them: what lies outside the image
// does not exist.
void DriverCard::FollowMusic(const uint8_t* image, size_t imageLength, const MusicTakeOver& t) {
    const size_t offset = t.musicOffset, length = offset < imageLength ? imageLength - offset : 0;
    const size_t table = t.instrumentOffset;
    const size_t available = table < imageLength ? (imageLength - table) / 16 : 0;
    const int records = int(std::min<size_t>(std::max(t.instruments, 0), std::min<size_t>(available, kPrograms)));
    CardCommand c{CardCommand::Follow};
    // An offset of 0 means no loop here, unlike in LoopMusic, where 0 is a real place when the
    // block starts at 0. Music at 300 with its loop at 340 gives 40.
    c.offset = t.loopOffset != 0 && t.loopOffset >= offset ? t.loopOffset - offset : kNoLoop;
    c.tick = t.tick;
    Submit(c, length ? image + offset : nullptr, length, records ? image + table : nullptr, records);
}

void DriverCard::PauseMusic() { Submit({CardCommand::Pause}); }
void DriverCard::ResumeMusic() { Submit({CardCommand::Resume}); }
void DriverCard::FmInit() { Submit({CardCommand::FmStart}); }

void DriverCard::FmSetInstrumentTable(const uint8_t* records, int count) {
    // Null records count as none, whatever count says, so Submit does not copy from null.
    size_t n = records ? size_t(std::clamp(count, 0, kPrograms)) : 0;
    Submit({CardCommand::FmTable}, records, n * 16);
}

void DriverCard::FmReset() { Submit({CardCommand::FmClear}); }

void DriverCard::FmNoteOn(int channel, int note, int velocity) {
    CardCommand c{CardCommand::NoteOn};
    c.channel = channel, c.note = note, c.value = velocity;
    Submit(c);
}

void DriverCard::FmNoteOff(int channel, int note, int) {
    CardCommand c{CardCommand::NoteOff};
    c.channel = channel, c.note = note;
    Submit(c);
}

void DriverCard::FmProgramChange(int channel, int program) {
    CardCommand c{CardCommand::Program};
    c.channel = channel, c.value = program;
    Submit(c);
}

bool DriverCard::Tone(double hertz, double seconds) {
    if (!driver_) return false;
    CardCommand c{CardCommand::Beep};
    c.hertz = hertz, c.seconds = seconds;
    Submit(c);
    return true;
}

// The driver starts here, so DetectCard finds it without opening anything. The clock is only
// pointed to and must outlive the card; null leaves rendering to Render and RenderSeconds.
OfflineCard::OfflineCard(int outRate, const double* clock, bool resident)
    : DriverCard(resident), clock_(clock) {
    StartDriver(outRate, false);
}

void OfflineCard::Render(int frames) {
    int16_t block[1024];
    // 2500 frames go out as blocks of 1024, 1024 and 452.
    while (frames > 0) {
        int n = std::min(frames, 1024);
        RenderBlock(block, n);
        if (keepSamples) samples.insert(samples.end(), block, block + n);
        rendered += n;
        frames -= n;
    }
}

void OfflineCard::RenderSeconds(double seconds) { Render(int(std::lround(seconds * OutputRate()))); }

void OfflineCard::CatchUp() {
    if (!clock_ || OutputClosed()) return;
    // The target is counted from clock zero, not from the last call, so rounding errors do not add
    // up: 2.5 s at 48000 Hz is frame 120000, and with 119000 rendered 1000 follow. A clock that
    // stood still renders nothing.
    long long target = std::llround(*clock_ * OutputRate());
    if (target > rendered) Render(int(target - rendered));
}

// Without a clock there is nothing to stop: the card renders only when asked.
bool OfflineCard::ReleaseOutput() {
    if (!clock_) return false;
    renderStops.push_back(rendered);
    return true;
}

void OfflineCard::TakeOutput() {
    if (!OutputClosed()) return;
    // The flag has to go first, because CatchUp returns at once while the output is closed. It
    // then renders the time of the rest, which keeps rendered in step with the clock before the
    // new command applies.
    SetOutputClosed(false);
    CatchUp();
}

}  // namespace host
