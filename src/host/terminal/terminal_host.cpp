// The terminal host: ncursesw draws the cell grid, the terminal's input is
// read and decoded here (keys and xterm mouse reports), the clock is
// std::chrono::steady_clock, and sound comes from the card of MakeSoundCard.
#include "host/terminal/terminal_host.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "host/files/state_files.h"
#include "host/terminal/cell_look.h"
#include "host/terminal/mouse_state.h"
#include "host/terminal/shell_launch.h"
#include "host/terminal/terminal_input.h"

namespace host {

namespace {

using namespace terminal;

constexpr int kRows = 25, kColumns = 80;
// PollKey's wait for input. With nothing due it waits until input, a resize or
// a signal comes, without waking; while a mouse button is held the program
// acts on it as long as it stays down, and while music plays the program
// keeps an eye on the music status.
constexpr int kPollWaitMs = 10;    // a button held
constexpr int kMusicPollMs = 20;  // music playing: the play position keeps up
const char kMouseOn[] = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
const char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

// What a signal handler needs to give the terminal back: plain bytes and the
// saved tty modes, written with async-signal-safe calls only.
char gRestoreBytes[512];
size_t gRestoreLength = 0;
struct termios gSavedModes;
volatile sig_atomic_t gTerminalTaken = 0;
volatile sig_atomic_t gResized = 0;
// Written to by signal handlers so that a signal that arrives just before the
// input wait begins still ends it.
int gWakePipe[2] = {-1, -1};
volatile sig_atomic_t gEndSignal = 0;

// Every other signal whose default action ends the process: the terminal is
// given back here, with async-signal-safe calls only, and the signal ends the
// process as it would have.
void RestoreFromSignal(int sig) {
    if (gTerminalTaken) {
        gTerminalTaken = 0;
        (void)!write(STDOUT_FILENO, gRestoreBytes, gRestoreLength);
        tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void NoteResize(int) {
    gResized = 1;
    WakeInputWait();
}

void OpenWakePipe() {
    if (gWakePipe[0] >= 0 || pipe(gWakePipe) != 0) return;
    for (int fd : gWakePipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

void DrainWakePipe() {
    char bytes[64];
    while (gWakePipe[0] >= 0 && read(gWakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Hang-up, terminate and interrupt ask the program to end; it keeps its
// unsaved song first, from its own flow (EndSignal). A repeat (a hang-up
// comes from the kernel and from the shell alike) changes nothing.
void NoteEndRequest(int sig) {
    if (!gEndSignal) gEndSignal = sig;
    WakeInputWait();
}

const int kEndSignals[] = {SIGHUP, SIGTERM, SIGINT};
const int kFatalSignals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,
                             SIGTRAP, SIGSYS,  SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM,
                             SIGPROF, SIGXCPU, SIGIO,   SIGSTKFLT, SIGPWR};

// A stack overflow still reaches the handler.
alignas(16) char gSignalStack[64 * 1024];

void CatchSignals() {
    stack_t stack{};
    stack.ss_sp = gSignalStack;
    stack.ss_size = sizeof gSignalStack;
    sigaltstack(&stack, nullptr);

    struct sigaction fatal {};
    fatal.sa_handler = RestoreFromSignal;
    fatal.sa_flags = SA_ONSTACK;
    for (int s : kFatalSignals) sigaction(s, &fatal, nullptr);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaction(s, &fatal, nullptr);

    struct sigaction end {};
    end.sa_handler = NoteEndRequest;  // no SA_RESTART: the signal wakes the input wait
    for (int s : kEndSignals) sigaction(s, &end, nullptr);

    struct sigaction resize {};
    resize.sa_handler = NoteResize;
    sigaction(SIGWINCH, &resize, nullptr);  // no SA_RESTART: a resize wakes the input wait

    signal(SIGPIPE, SIG_IGN);
    // A save past the file-size limit then fails as a full disk does, with
    // its message, instead of ending the program with the song unsaved.
    signal(SIGXFSZ, SIG_IGN);
}

void DefaultSignals() {
    for (int s : kFatalSignals) signal(s, SIG_DFL);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signal(s, SIG_DFL);
    for (int s : kEndSignals) signal(s, SIG_DFL);
    signal(SIGWINCH, SIG_DFL);
}

void Emit(const std::string& bytes) {
    fflush(stdout);
    (void)!write(STDOUT_FILENO, bytes.data(), bytes.size());
}

std::string Capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s && s != reinterpret_cast<char*>(-1) ? s : "";
}

class TerminalHost : public Host {
public:
    explicit TerminalHost(Tuning tuning) : tuning_(tuning) {}
    ~TerminalHost() override { Restore(); }

    bool Open();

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
    SoundCard& Card() override { return *card_; }
    std::string StateDirectory() override { return StateDirectoryPath(); }
    int EndSignal() override { return gEndSignal; }

private:
    void Restore();
    void Show();
    void ShowTooSmall();
    void DrawCell(int index, uint16_t cell);
    int PairFor(int foreground, int background);
    void ApplyCursorStyle(int style);
    void TakeResize();
    bool ReadInput(int timeoutMs);
    void Decode(bool complete);
    void Pump(int waitMs);

    Tuning tuning_;  // of the card Open makes
    std::unique_ptr<SoundCard> card_;
    SCREEN* screen_ = nullptr;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

    std::array<uint16_t, kRows * kColumns> frame_{};  // the program's cells
    std::array<uint16_t, kRows * kColumns> shown_{};  // what stdscr holds
    bool shownValid_ = false;
    bool tooSmallShown_ = false;
    HardwareCursor cursor_;
    int cursorRow_ = 0, cursorColumn_ = 0;  // where the terminal's cursor was put
    int cursorStyle_ = -1;                  // 0 hidden, 1 line, 2 block
    bool mouseCursorShown_ = false;
    bool hasCursorShapes_ = false;
    int colours_ = 8;
    short pairs_[8 * 16] = {};
    int nextPair_ = 1;

    std::string pending_;  // input bytes not decoded yet
    bool quiet_ = true;    // the last PollKey found no input, no resize, no signal
    std::deque<std::string> keys_;
    uint8_t eraseByte_ = 127;
    bool mouseOn_ = false;
    MouseTracker mouse_;
    long reads_ = 0;
    long answeredAt_[3] = {-1, -1, -1};
};

bool TerminalHost::Open() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "stavit: needs a terminal to run in\n");
        return false;
    }
    // Glyphs are written as UTF-8; C.UTF-8 stands in for a locale that has none.
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

    tcgetattr(STDIN_FILENO, &gSavedModes);
    if (gSavedModes.c_cc[VERASE] == 8 || gSavedModes.c_cc[VERASE] == 127)
        eraseByte_ = gSavedModes.c_cc[VERASE];

    const char* term = std::getenv("TERM");
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) {
        std::fprintf(stderr, "stavit: cannot use the terminal type \"%s\"\n", term ? term : "");
        return false;
    }
    // A terminal that cannot place its cursor (TERM=dumb) would show nothing.
    if (Capability("cup").empty()) {
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
        std::fprintf(stderr, "stavit: the terminal type \"%s\" cannot show a full screen\n",
                     term ? term : "");
        return false;
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    typeahead(-1);  // always finish a screen update, keys or not
    curs_set(0);
    if (has_colors()) {
        start_color();
        colours_ = COLORS >= 16 ? 16 : 8;
    }
    hasCursorShapes_ = !Capability("Ss").empty();
    card_ = MakeSoundCard(tuning_);

    std::string restore = std::string(kMouseOff) + "\x1b[0 q" + Capability("sgr0") +
                          Capability("cnorm") + Capability("rmcup");
    gRestoreLength = std::min(restore.size(), sizeof gRestoreBytes);
    std::memcpy(gRestoreBytes, restore.data(), gRestoreLength);
    gTerminalTaken = 1;
    OpenWakePipe();
    CatchSignals();

    erase();
    refresh();
    return true;
}

void TerminalHost::Restore() {
    if (!screen_) return;
    if (mouseOn_) Emit(kMouseOff);
    if (hasCursorShapes_) Emit("\x1b[0 q");
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    gTerminalTaken = 0;
    DefaultSignals();
}

// --- Display

int TerminalHost::PairFor(int foreground, int background) {
    if (!has_colors()) return 0;
    short& pair = pairs_[background * 16 + foreground];
    if (pair == 0 && nextPair_ < COLOR_PAIRS) {
        init_pair(nextPair_, foreground, background);
        pair = nextPair_++;
    }
    return pair;
}

void TerminalHost::DrawCell(int index, uint16_t cell) {
    TermColour c = MapAttribute(cell >> 8, colours_);
    attr_t attributes = (c.bold ? A_BOLD : 0) | (c.blink ? A_BLINK : 0);
    if (!has_colors() && c.background != 0) attributes |= A_REVERSE;
    wchar_t glyph[2] = {wchar_t(Cp437Glyph(cell & 0xFF)), 0};
    cchar_t look;
    setcchar(&look, glyph, attributes, PairFor(c.foreground, c.background), nullptr);
    mvwadd_wch(stdscr, index / kColumns, index % kColumns, &look);
}

void TerminalHost::ShowTooSmall() {
    attrset(A_NORMAL);
    erase();
    mvprintw(0, 0, "STAVIT needs a terminal of at least 80 x 25 characters.");
    mvprintw(1, 0, "This one is %d x %d: please make it larger.", COLS, LINES);
    curs_set(0);
    cursorStyle_ = -1;
    refresh();
    tooSmallShown_ = true;
    shownValid_ = false;
}

void TerminalHost::ApplyCursorStyle(int style) {
    if (style == cursorStyle_) return;
    cursorStyle_ = style;
    if (style == 0) {
        curs_set(0);
    } else if (hasCursorShapes_) {
        curs_set(1);
        Emit(style == 2 ? "\x1b[1 q" : "\x1b[3 q");  // blinking block or underline
    } else {
        curs_set(style == 2 ? 2 : 1);
    }
}

void TerminalHost::Show() {
    TakeResize();
    if (LINES < kRows || COLS < kColumns) {
        if (!tooSmallShown_) ShowTooSmall();
        return;
    }
    if (tooSmallShown_) {
        tooSmallShown_ = false;
        erase();
    }
    int pointer = mouseCursorShown_ && mouse_.row ? (mouse_.row - 1) * kColumns + mouse_.column - 1 : -1;
    bool changed = !shownValid_;
    for (int i = 0; i < kRows * kColumns; ++i) {
        uint16_t cell = i == pointer ? MouseCursorCell(frame_[i]) : frame_[i];
        if (shownValid_ && shown_[i] == cell) continue;
        DrawCell(i, cell);
        shown_[i] = cell;
        changed = true;
    }
    shownValid_ = true;
    int row = std::clamp(cursor_.row, 1, kRows), column = std::clamp(cursor_.column, 1, kColumns);
    if (changed || row != cursorRow_ || column != cursorColumn_) {
        wmove(stdscr, row - 1, column - 1);
        wnoutrefresh(stdscr);
        doupdate();
        cursorRow_ = row;
        cursorColumn_ = column;
    }
    ApplyCursorStyle(!cursor_.visible ? 0 : cursor_.startLine <= 4 ? 2 : 1);
}

void TerminalHost::Present(const uint16_t* cells, const HardwareCursor& cursor,
                           bool mouseCursorShown) {
    std::copy(cells, cells + kRows * kColumns, frame_.begin());
    cursor_ = cursor;
    mouseCursorShown_ = mouseCursorShown;
    Show();
}

void TerminalHost::TakeResize() {
    if (!gResized) return;
    gResized = 0;
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    shownValid_ = false;
    tooSmallShown_ = false;
    cursorStyle_ = -1;
}

// --- Input

// Waits up to timeoutMs (-1: without end) for input, and returns early when a
// signal comes (EINTR or the wake pipe), the resize signal among them. False
// when the time ran out with nothing.
bool TerminalHost::ReadInput(int timeoutMs) {
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}};
    int ready = poll(fds, gWakePipe[0] >= 0 ? 2 : 1, timeoutMs);
    bool woken = ready != 0 || gResized;
    if (ready > 0 && fds[1].revents) DrainWakePipe();
    struct pollfd& in = fds[0];
    ready = ready > 0 && in.revents ? 1 : 0;
    while (ready > 0) {
        char bytes[4096];
        ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n > 0) {
            pending_.append(bytes, n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            NoteEndRequest(SIGHUP);  // the terminal is gone
            return true;
        }
        in.revents = 0;
        ready = poll(&in, 1, 0);
    }
    if (gResized) Show();  // the frame goes on screen in the new size at once
    return woken;
}

void TerminalHost::Decode(bool complete) {
    InputEvent event;
    size_t used;
    while (!pending_.empty() && (used = DecodeInput(pending_, complete, eraseByte_, event)) > 0) {
        pending_.erase(0, used);
        if (event.kind == InputEvent::Key)
            keys_.push_back(event.key);
        else if (event.kind == InputEvent::Mouse && mouseOn_)
            ApplyMouse(mouse_, event.mouse);
    }
}

// waitMs -1: as long as nothing is due (see kPollWaitMs).
void TerminalHost::Pump(int waitMs) {
    ++reads_;
    BeginMouseRead(mouse_);
    if (waitMs < 0 && mouse_.held) waitMs = kPollWaitMs;
    if (waitMs < 0 && card_->StatusByte() != 0) waitMs = kMusicPollMs;
    if (waitMs < 0) waitMs = card_->Rest();
    if (ReadInput(waitMs)) quiet_ = false;
    Decode(false);
    if (!pending_.empty()) {  // a sequence has begun: give it a moment to finish
        ReadInput(kEscapeDelayMs);
        Decode(false);
        Decode(true);
    }
}

// The program draws some of what input changed only on its next pass (the
// mouse cursor shown again after a click), so the wait without end comes
// only after a poll that found nothing.
std::string TerminalHost::PollKey() {
    if (keys_.empty()) {
        int wait = quiet_ ? -1 : kPollWaitMs;
        quiet_ = true;
        Pump(wait);
    }
    if (keys_.empty()) return "";
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
}

bool TerminalHost::KeyWaiting() {
    if (keys_.empty()) Pump(0);
    return !keys_.empty();
}

// --- Mouse

bool TerminalHost::MouseReset() {
    const char* setting = std::getenv("STAVIT_MOUSE");
    bool wanted = !(setting && std::strcmp(setting, "off") == 0);
    mouse_ = MouseTracker{};
    if (wanted != mouseOn_) Emit(wanted ? kMouseOn : kMouseOff);
    mouseOn_ = wanted;
    return wanted;
}

MouseReply TerminalHost::MouseButtonPress(int button) {
    if (!mouseOn_) return {};
    // Asked again with no keyboard poll in between: read the reports first.
    if (button >= 0 && button <= 2) {
        if (answeredAt_[button] == reads_) Pump(kPollWaitMs);
        answeredAt_[button] = reads_;
    }
    return ButtonReply(mouse_, button);
}

MotionReply TerminalHost::MouseMotion() {
    if (!mouseOn_) return {};
    return MotionCounters(mouse_);
}

// --- Time and sound

double TerminalHost::Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// Keys typed meanwhile wait in the terminal's input queue. A signal that asks
// the program to end cuts the sleep short.
void TerminalHost::Sleep(double seconds) {
    if (seconds <= 0) return;
    timespec left{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
    while (!gEndSignal && nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void TerminalHost::Beep() {
    if (!card_->Tone(800, 0.1)) beep();
}

void TerminalHost::ErrorTone() {
    if (!card_->Tone(999, 1 / 18.2)) beep();
}

// --- Command shell

bool TerminalHost::RunShell(const std::string& banner) {
    if (mouseOn_) Emit(kMouseOff);
    def_prog_mode();
    endwin();
    // The shell's transcript goes to the alternate screen too, so that the
    // screen from before the program is there again when it ends.
    Emit(Capability("smcup") + "\x1b[0;37;40m\x1b[H\x1b[2J" + banner + "\r\n");

    const char* tmp = std::getenv("TMPDIR");
    std::string startFile = std::string(tmp && *tmp ? tmp : "/tmp") + "/stavit-shell-XXXXXX";
    int fd = mkstemp(startFile.data());
    ShellLaunch plan = PlanShell(std::getenv("SHELL"), fd >= 0 ? startFile : "/dev/null",
                                 std::getenv("ENV"));
    if (fd >= 0) {
        (void)!write(fd, plan.startFileText.data(), plan.startFileText.size());
        close(fd);
    }
    bool started = RunInterpreter(plan);
    if (fd >= 0) unlink(startFile.c_str());

    reset_prog_mode();
    if (mouseOn_) Emit(kMouseOn);
    gResized = 1;  // the size may have changed meanwhile; redraw everything
    pending_.clear();
    Show();
    return started;
}

}  // namespace

void WakeInputWait() {
    const int saved = errno;  // the code the handler interrupted may be reading it
    if (gWakePipe[1] >= 0) (void)!write(gWakePipe[1], "", 1);
    errno = saved;
}

void EndBySignal(int sig) {
    signal(sig, SIG_DFL);
    raise(sig);
}

std::unique_ptr<Host> MakeTerminalHost(Tuning tuning) {
    auto host = std::make_unique<TerminalHost>(tuning);
    if (!host->Open()) return nullptr;
    return host;
}

}  // namespace host
