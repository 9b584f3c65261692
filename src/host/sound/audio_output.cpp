// The card's outputs: an SDL audio device or a WAV file written in real time,
// and the choice between them (STAVIT_AUDIO, STAVIT_FMDRV).
#include <SDL.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/sound/driver_card.h"
#include "host/sound/wav_file.h"

namespace host {

namespace {

constexpr int kPreferredRate = 48000;

// Audio libraries report a missing device on stderr, which would scribble over
// the terminal screen; keep them quiet while the device is looked for.
struct QuietStderr {
    int saved = dup(2);
    QuietStderr() {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2), close(null);
    }
    ~QuietStderr() {
        if (saved >= 0) dup2(saved, 2), close(saved);
    }
};

// Once the card rests (DriverCard::Rest) its device is let go, and with it
// SDL's audio thread, so that an idle program costs nothing; the next call
// takes it again, within milliseconds.
class SdlCard : public DriverCard {
public:
    using DriverCard::DriverCard;
    ~SdlCard() override {
        if (device_) SDL_CloseAudioDevice(device_);  // waits for a callback under way
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

protected:
    bool ReleaseOutput() override {
        if (!device_) return false;
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        return true;
    }

    bool OpenOutput() override {
        QuietStderr quiet;
        if (!initialised_) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
            initialised_ = true;
        }
        if (!OpenDevice()) return false;
        StartDriver(rate_, true);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void TakeOutput() override {
        if (device_ || !initialised_) return;
        QuietStderr quiet;
        if (!OpenDevice()) return;  // still none: the calls apply at once, unheard
        RestartOutput(rate_);
        SetOutputClosed(false);
        SDL_PauseAudioDevice(device_, 0);
    }

private:
    bool OpenDevice() {
        SDL_AudioSpec want{}, have{};
        want.freq = kPreferredRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;  // about 11 ms: notes start as soon as they are asked for
        want.callback = Callback;
        want.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        rate_ = have.freq;
        return device_ != 0;
    }
    static void Callback(void* self, Uint8* stream, int bytes) {
        static_cast<SdlCard*>(self)->RenderBlock(reinterpret_cast<int16_t*>(stream), bytes / 2);
    }
    bool initialised_ = false;
    SDL_AudioDeviceID device_ = 0;
    int rate_ = kPreferredRate;
};

// Everything the card plays, silence included, goes to the file at the pace
// of the wall clock, in 10 ms blocks. While the card rests its thread stops;
// the silence of that time is written when it starts again, or at the end.
class WavCard : public DriverCard {
public:
    WavCard(std::string path, bool resident) : DriverCard(resident), path_(std::move(path)) {}
    ~WavCard() override {
        StopThread();
        if (OutputClosed()) WriteSilence();
        WavClose(wav_);
    }

protected:
    bool OpenOutput() override {
        if (!WavOpen(wav_, path_, kPreferredRate)) return false;
        StartDriver(kPreferredRate, true);
        start_ = std::chrono::steady_clock::now();
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    bool ReleaseOutput() override {
        StopThread();
        return true;
    }
    void TakeOutput() override {
        if (!OutputClosed() || thread_.joinable()) return;
        WriteSilence();
        RestartOutput(kPreferredRate);
        SetOutputClosed(false);
        stop_ = false;
        thread_ = std::thread([this] { Run(); });
    }

private:
    static constexpr int kBlock = kPreferredRate / 100;

    void Run() {
        int16_t block[kBlock];
        while (!stop_) {
            RenderBlock(block, kBlock);
            WavAppend(wav_, block, kBlock);
            if (++blocks_ % 100 == 0) WavUpdateHeader(wav_);
            std::this_thread::sleep_until(start_ + std::chrono::milliseconds(10 * blocks_));
        }
    }
    void StopThread() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The blocks the wall clock has passed since the thread stopped.
    void WriteSilence() {
        const int16_t silence[kBlock] = {};
        auto now = std::chrono::steady_clock::now();
        for (; start_ + std::chrono::milliseconds(10 * (blocks_ + 1)) <= now; ++blocks_)
            WavAppend(wav_, silence, kBlock);
        WavUpdateHeader(wav_);
    }
    std::string path_;
    WavWriter wav_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::chrono::steady_clock::time_point start_;
    long long blocks_ = 0;  // written since start_
};

}  // namespace

// An unknown STAVIT_AUDIO value, like "none", leaves the program without a card.
std::unique_ptr<SoundCard> MakeSoundCard(Tuning tuning) {
    const char* fmdrv = std::getenv("STAVIT_FMDRV");
    bool resident = !(fmdrv && strcasecmp(fmdrv, "off") == 0);
    const char* audio = std::getenv("STAVIT_AUDIO");
    std::string mode = audio ? audio : "";
    std::unique_ptr<SoundCard> card;
    if (mode.empty() || strcasecmp(mode.c_str(), "sdl") == 0)
        card = std::make_unique<SdlCard>(resident);
    else if (mode.size() > 4 && strncasecmp(mode.c_str(), "wav:", 4) == 0)
        card = std::make_unique<WavCard>(mode.substr(4), resident);
    else
        card = std::make_unique<DriverCard>(resident);
    static_cast<DriverCard&>(*card).SetTuning(tuning);
    card->DetectCard();  // open the output now, so that beeps use it from the start
    return card;
}

}  // namespace host
