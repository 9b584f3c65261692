// The machine under the program: display, keyboard, mouse, clock, speaker,
// command shell and sound card. Two complete hosts implement it: the terminal
// host people use and the script host tests use. Only host/ includes system,
// ncurses, SDL or emulator headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The text cursor the program places on the cell grid.
struct HardwareCursor {
    int row = 1;
    int column = 1;
    bool visible = false;
    int startLine = 6;  // scan lines of the cursor shape (0-7)
    int endLine = 7;
};

namespace host {

// Mouse driver answer to "button press information" (function 5).
struct MouseReply {
    int state = 0;  // bit 0 left, bit 1 right, bit 2 middle: held down now
    int count = 0;  // presses of the asked button since the last call for it
    int x = 0;      // virtual pixels of the last press of that button
    int y = 0;
};

// Mouse driver answer to "read motion counters" (function 11), with the
// wheel turns that wheel-aware drivers add: what the mouse did since the
// last call.
struct MotionReply {
    int moves = 0;  // pointer reports: moves, presses, releases, wheel turns
    int wheel = 0;  // notches: + towards the user (down), - away (up)
};

// Exact equal temperament at A440, or the sound card's own frequency table
// (worked out for a 50 kHz chip clock, so about 10 cents flat on the card).
enum class Tuning : uint8_t { A440, Card };

// Music that takes over from the music playing (SoundCard::FollowMusic):
// offsets into the image handed over with it.
struct MusicTakeOver {
    uint64_t tick = 0;            // of the music playing
    int instruments = 0;          // records of 16 bytes at instrumentOffset
    size_t instrumentOffset = 0;
    size_t musicOffset = 0;
    size_t loopOffset = 0;        // where it goes on from its end; 0: it ends there
};

// The sound card with its resident music driver and FM-music functions.
// Images are handed over with their whole length so the player never reads
// outside them; the card copies what it needs when playback starts.
class SoundCard {
public:
    virtual ~SoundCard() = default;

    virtual int DetectCard() = 0;        // 6 when an output is open, else 0
    virtual bool DriverResident() = 0;   // the music driver is there
    virtual uint8_t StatusByte() = 0;    // non-zero while playing or paused
    virtual void StopMusic() = 0;
    virtual void ResetDriver() = 0;
    // 1193180 / ticks per second; wider than the PC timer's 16 bits so that
    // songs slower than 19 ticks per second keep their speed (0 stands for 65536)
    virtual void SetDriverClock(uint32_t divisor) = 0;
    // count records of 16 bytes at image[offset]; bytes past imageLength do not exist
    virtual void SetInstrumentTable(int count, const uint8_t* image, size_t imageLength,
                                    size_t offset) = 0;
    // music block at image[offset]
    virtual void PlayMusic(const uint8_t* image, size_t imageLength, size_t offset) = 0;
    // The music started last goes on at image[loopOffset] (of the image it
    // was started from) whenever it reaches its end, each pass on the tick
    // the last one ended, until it is stopped. A pass that takes no time ends it.
    virtual void LoopMusic(size_t loopOffset) = 0;
    // Music to follow the music playing: at the tick of the take-over (at
    // once when that has passed) the notes still sounding end, and its
    // instruments and music block go on from there, the block's first delta
    // counted from that tick. While it waits a later call takes its place;
    // the music's end, a stop, a reset or a new start drops it.
    virtual void FollowMusic(const uint8_t* image, size_t imageLength, const MusicTakeOver& takeOver) = 0;
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;
    // The tick of the music block the driver has reached since PlayMusic.
    virtual uint64_t MusicTick() { return 0; }

    virtual void FmInit() = 0;
    virtual void FmSetInstrumentTable(const uint8_t* records, int count) = 0;
    virtual void FmReset() = 0;
    virtual void FmNoteOn(int channel, int note, int velocity) = 0;
    virtual void FmNoteOff(int channel, int note, int velocity) = 0;
    virtual void FmProgramChange(int channel, int program) = 0;

    // A plain tone through the card's output; false when no output is open.
    virtual bool Tone(double hertz, double seconds) = 0;

    // For a host about to wait for input: a card silent for a while lets its
    // output device go (it takes it again with the next call). Returns how
    // long the host may wait, in milliseconds, before it asks again; -1: as
    // long as it likes.
    virtual int Rest() { return -1; }
};

class Host {
public:
    virtual ~Host() = default;

    // Show the 2000 cells (character low byte, attribute high byte), the
    // hardware cursor, and the mouse text cursor when it is shown.
    virtual void Present(const uint16_t* cells, const HardwareCursor& cursor,
                         bool mouseCursorShown) = 0;

    // "" when no key is waiting, one byte, or a zero byte and a scan code.
    // With no key waiting it waits for one: while music plays or a mouse
    // button is held, a few tens of milliseconds at most; otherwise until
    // input (a key or a mouse report), a resize or a signal comes, however
    // long that takes. A signal (EINTR) or a resize ends the wait with "", so
    // the caller can act on what the signal handler noted; so does a mouse
    // report that brings no key.
    virtual std::string PollKey() = 0;
    // True when a key is waiting (it stays waiting).
    virtual bool KeyWaiting() = 0;

    virtual bool MouseReset() = 0;  // true when a mouse is there
    virtual MouseReply MouseButtonPress(int button) = 0;
    virtual MotionReply MouseMotion() = 0;

    virtual double Now() = 0;               // monotonic seconds
    virtual void Sleep(double seconds) = 0;  // the program waits (virtual in tests)

    virtual void Beep() = 0;
    virtual void ErrorTone() = 0;

    // Hand the terminal to an interactive command interpreter and take it
    // back. Returns false when no interpreter could be started.
    virtual bool RunShell(const std::string& banner) = 0;

    virtual SoundCard& Card() = 0;

    // Where the program keeps what must outlive it (the recovery copy of an
    // unsaved song); "" for nowhere.
    virtual std::string StateDirectory() { return ""; }
    // The signal (hang-up, terminate, interrupt) that asked the program to
    // end, 0 while none came. Waits return early once one has come, so that
    // the program can finish from its own flow.
    virtual int EndSignal() { return 0; }
};

// The card the terminal host uses, chosen by STAVIT_AUDIO: "sdl" (default),
// "wav:PATH" or "none" (no card present). STAVIT_FMDRV=off: the music driver
// is not resident. Its notes sound in the given tuning.
std::unique_ptr<SoundCard> MakeSoundCard(Tuning tuning = Tuning::A440);

}  // namespace host
