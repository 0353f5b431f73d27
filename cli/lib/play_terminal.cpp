// The terminal side of `torquelle play`: ncurses, the frame loop on the wall clock, the keys and
// the signals. Everything shown comes from BuildView; everything pressed goes to PlayController.
#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "cli/lib/game_session.h"
#include "cli/lib/play.h"
#include "cli/lib/play_ads.h"
#include "cli/lib/play_input.h"
#include "cli/lib/play_key_reports.h"
#include "cli/lib/play_view.h"

namespace tq::play {

namespace {

volatile std::sig_atomic_t gSignal = 0;

// What puts the terminal back from inside a signal handler, where curses cannot be called: the
// terminal's modes from before the game took it, and the terminal's own sequences that leave the
// game's screen (normal screen, cursor shown, attributes off, cursor keys back in normal mode).
// Filled while curses runs; only async-signal-safe calls read them.
struct TerminalRestore {
    volatile std::sig_atomic_t active = 0;
    termios modes{};
    char sequences[256] = {};
    std::size_t length = 0;
};
TerminalRestore gRestore;

void RestoreTerminalNow() {
    if (gRestore.active == 0) return;
    gRestore.active = 0;
    if (gRestore.length > 0) {
        const ssize_t written = write(STDOUT_FILENO, gRestore.sequences, gRestore.length);
        (void)written;  // nothing more can be done about a terminal that is gone
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &gRestore.modes);
}

// A signal that ends the session: the frame loop ends it as a quit does (the save flushed, the
// terminal restored) and play exits with 128 + the signal.
extern "C" void OnSignal(int signal) { gSignal = signal; }

// A fault (a bad address, an arithmetic trap) or an abort cannot go back to the frame loop: the
// terminal is put back here and the signal is taken again with its default action, so the process
// ends as it would have (with its core dump, where those are kept). Every write was already
// committed to the save when it returned. The same signal sent by another process ends the session
// as a quit does.
extern "C" void OnFatalSignal(int signal, siginfo_t* info, void*) {
    const bool sent = info != nullptr && (info->si_code == SI_USER || info->si_code == SI_QUEUE) && info->si_pid != getpid();
    if (sent) {
        gSignal = signal;
        return;
    }
    RestoreTerminalNow();
    std::signal(signal, SIG_DFL);
    raise(signal);  // blocked until this handler returns, then delivered with the default action
}

// Catches the signals that end a session for as long as it lives, and puts the old handlers back.
class SignalGuard {
public:
    SignalGuard() {
        gSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        struct sigaction fatal {};
        fatal.sa_sigaction = OnFatalSignal;
        sigemptyset(&fatal.sa_mask);
        fatal.sa_flags = SA_SIGINFO;
        for (std::size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], i < kEnding ? &sa : &fatal, &old_[i]);
    }
    ~SignalGuard() {
        for (std::size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], &old_[i], nullptr);
    }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

private:
    // The first kEnding end the session; the others are faults and aborts.
    static constexpr std::size_t kEnding = 6, kCount = 10;
    static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGPIPE,
                                             SIGABRT, SIGSEGV, SIGBUS, SIGFPE};
    struct sigaction old_[kCount] {};
};

void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Asks the terminal, before curses takes it, whether it reports key releases: the keyboard
// protocol's query, then the device attributes every terminal answers. An answer to the first
// before the second's means yes; no answer within the wait means no.
bool TerminalReportsKeys() {
    if (const char* keys = std::getenv("TQ_KEYS"); keys != nullptr && std::string_view(keys) == "legacy") return false;
    termios before{};
    if (tcgetattr(STDIN_FILENO, &before) != 0) return false;
    termios quiet = before;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) return false;
    WriteAll(kKeyReportQuery);
    std::string reply;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!RepliedToAttributes(reply) && std::chrono::steady_clock::now() < end) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 50) <= 0) continue;
        char buf[256];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) reply.append(buf, static_cast<std::size_t>(n));
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &before);
    return ReportsKeys(reply);
}

// The terminal in the game's mode for as long as it lives; restored by End or the destructor (or,
// on a fault, by the signal handler).
class Curses {
public:
    // With `reportKeys` the terminal reports every key's press, repeat and release as escape
    // sequences, read by KeyReportParser rather than curses.
    explicit Curses(bool reportKeys) : reportKeys_(reportKeys) {
        termios modes{};
        const bool haveModes = tcgetattr(STDIN_FILENO, &modes) == 0;
        initscr();
        raw();  // Ctrl-C arrives as a key; Ctrl-Z and Ctrl-\ do nothing
        noecho();
        nonl();
        keypad(stdscr, reportKeys ? FALSE : TRUE);
        nodelay(stdscr, TRUE);
        set_escdelay(25);
        curs_set(0);
        leaveok(stdscr, TRUE);
        if (haveModes) Prepare(modes);
        if (reportKeys_) {
            refresh();  // curses has written its start: the protocol's mode goes after it
            WriteAll("\033[>" + std::to_string(kKeyReportFlags) + "u");
        }
    }
    ~Curses() { End(); }
    Curses(const Curses&) = delete;
    Curses& operator=(const Curses&) = delete;
    void End() {
        if (ended_) return;
        ended_ = true;
        gRestore.active = 0;
        if (reportKeys_) WriteAll(kKeyReportPop);
        endwin();
    }
    bool reportKeys() const { return reportKeys_; }

private:
    void Prepare(const termios& modes) {
        gRestore.modes = modes;
        gRestore.length = 0;
        if (reportKeys_) {
            std::memcpy(gRestore.sequences, kKeyReportPop.data(), kKeyReportPop.size());
            gRestore.length = kKeyReportPop.size();
        }
        for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
            const char* seq = tigetstr(cap);
            if (seq == nullptr || seq == reinterpret_cast<const char*>(-1)) continue;
            const std::size_t n = std::strlen(seq);
            if (gRestore.length + n >= sizeof gRestore.sequences) break;
            std::memcpy(gRestore.sequences + gRestore.length, seq, n);
            gRestore.length += n;
        }
        gRestore.active = 1;
    }
    bool reportKeys_ = false;
    bool ended_ = false;
};

int MapKey(int ch) {
    switch (ch) {
        case KEY_UP: return kKeyUp;
        case KEY_DOWN: return kKeyDown;
        case KEY_LEFT: return kKeyLeft;
        case KEY_RIGHT: return kKeyRight;
        case KEY_ENTER:
        case '\r':
        case '\n': return kKeyEnter;
        case 27: return kKeyEscape;
        case '\t': return kKeyTab;
        case KEY_BTAB: return kKeyBackTab;
        case KEY_PPAGE: return kKeyPageUp;
        case KEY_NPAGE: return kKeyPageDown;
        case 3: return kKeyCtrlC;
        default: return ch >= ' ' && ch < 127 ? ch : -1;
    }
}

// Writes into curses the cells that differ from the grid drawn last (all of them after a change of
// the screen's or the grid's size): curses then compares less, and a still screen costs little.
class ScreenWriter {
public:
    void Draw(const Grid& g) {
        int rows = 0, cols = 0;
        getmaxyx(stdscr, rows, cols);
        const bool all = rows != rows_ || cols != cols_ || g.width() != last_.width() || g.height() != last_.height();
        for (int y = 0; y < g.height() && y < rows; ++y)
            for (int x = 0; x < g.width() && x < cols; ++x) {
                const Cell& c = g.at(x, y);
                if (!all) {
                    const Cell& was = last_.at(x, y);
                    if (was.ch == c.ch && was.attr == c.attr) continue;
                }
                chtype ch = static_cast<unsigned char>(c.ch);
                if (c.attr & kBold) ch |= A_BOLD;
                if (c.attr & kDim) ch |= A_DIM;
                if (c.attr & kReverse) ch |= A_REVERSE;
                if (c.attr & kUnderline) ch |= A_UNDERLINE;
                mvaddch(y, x, ch);  // the last cell of the screen reports an error after drawing
            }
        wnoutrefresh(stdscr);
        doupdate();
        last_ = g;
        rows_ = rows;
        cols_ = cols;
    }

private:
    Grid last_;
    int rows_ = -1, cols_ = -1;
};

}  // namespace

int RunPlay(const PlayOptions& options, std::ostream& err) {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        err << "torquelle play needs a terminal on its input and output; try torquelle demo or torquelle run\n";
        return 1;
    }
    SessionOptions so;
    so.contentDir = options.contentDir;
    so.dataDir = options.dataDir;
    so.seed = options.seed;
    const std::unique_ptr<GameSession> opened = OpenPlayerSession(so, err);
    if (!opened) return 1;
    GameSession& session = *opened;
    std::string error;
    if (!session.Boot(error)) {
        err << error << "\n";
        return 1;
    }

    SignalGuard signals;
    PlayController controller;
    View view;
    ScreenWriter screen;
    int status = 0;
    {
        Curses curses(TerminalReportsKeys());
        controller.driving().SetReleasesReported(curses.reportKeys());
        KeyReportParser reports;
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        const auto frameTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
        auto seconds = [&](Clock::time_point t) { return std::chrono::duration<double>(t - start).count(); };
        auto last = start, nextFrame = start, fpsSince = start;
        int fpsFrames = 0;
        bool first = true;
        try {
            while (true) {
                const auto now = Clock::now();
                if (curses.reportKeys()) {
                    // Without curses' key handling its size follows the terminal's by hand.
                    winsize ws{};
                    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
                        (ws.ws_row != LINES || ws.ws_col != COLS))
                        resizeterm(ws.ws_row, ws.ws_col);
                    std::string bytes;
                    for (int ch; (ch = getch()) != ERR;)
                        if (ch >= 0 && ch < 256) bytes += static_cast<char>(ch);
                    for (const KeyEvent& e : reports.Feed(bytes)) {
                        if (e.action == KeyAction::Release) controller.KeyUp(e.key);
                        else controller.Key(e.key, view, session.engine(), seconds(now));
                    }
                } else {
                    for (int ch; (ch = getch()) != ERR;) {
                        const int key = MapKey(ch);
                        if (key >= 0) controller.Key(key, view, session.engine(), seconds(now));
                    }
                }
                if (controller.quit() || gSignal != 0) break;

                ViewState& state = controller.state();
                getmaxyx(stdscr, state.height, state.width);
                // Behind the "too small" screen the game stands still: no frame runs, no time passes.
                const bool tooSmall = state.width < kMinWidth || state.height < kMinHeight;
                const double dt = first ? 1.0 / 60 : std::min(0.25, std::chrono::duration<double>(now - last).count());
                last = now;
                if (!tooSmall) {
                    controller.Drive(session.engine(), seconds(now));
                    first = false;
                    session.options().frameLength = dt;
                    session.Frame();
                    if (session.HasQuit()) break;
                }

                ++fpsFrames;
                if (now - fpsSince >= std::chrono::milliseconds(500)) {
                    controller.state().fps = fpsFrames / std::chrono::duration<double>(now - fpsSince).count();
                    fpsFrames = 0;
                    fpsSince = now;
                }
                view = BuildView(session.engine(), state);
                controller.Saw(view);
                screen.Draw(view.grid);

                nextFrame += frameTime;
                if (nextFrame < Clock::now()) nextFrame = Clock::now();  // running late: no catching up
                std::this_thread::sleep_until(nextFrame);
            }
        } catch (const std::exception& e) {
            session.Quit();
            curses.End();
            err << "torquelle play stopped: " << e.what() << "\n";
            return 1;
        }
        if (gSignal != 0) status = 128 + gSignal;
        // The save first: after SIGHUP the terminal may be gone.
        session.Quit();
        curses.End();
    }
    return status;
}

}  // namespace tq::play
