// The terminal side of `torquelle play`: ncurses, the frame loop on the wall clock, the keys and
// the signals. Everything shown comes from BuildView; everything pressed goes to PlayController.
#include <curses.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "cli/lib/game_session.h"
#include "cli/lib/play.h"
#include "cli/lib/play_ads.h"
#include "cli/lib/play_input.h"
#include "cli/lib/play_view.h"

namespace tq::play {

namespace {

volatile std::sig_atomic_t gSignal = 0;

extern "C" void OnSignal(int signal) { gSignal = signal; }

// Catches the signals that end a session for as long as it lives, and puts the old handlers back.
class SignalGuard {
public:
    SignalGuard() {
        gSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        for (std::size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], &sa, &old_[i]);
    }
    ~SignalGuard() {
        for (std::size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], &old_[i], nullptr);
    }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

private:
    static constexpr std::size_t kCount = 3;
    static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction old_[kCount] {};
};

// The terminal in the game's mode for as long as it lives; restored by End or the destructor.
class Curses {
public:
    Curses() {
        initscr();
        raw();  // Ctrl-C arrives as a key; Ctrl-Z and Ctrl-\ do nothing
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        nodelay(stdscr, TRUE);
        set_escdelay(25);
        curs_set(0);
        leaveok(stdscr, TRUE);
    }
    ~Curses() { End(); }
    Curses(const Curses&) = delete;
    Curses& operator=(const Curses&) = delete;
    void End() {
        if (ended_) return;
        ended_ = true;
        endwin();
    }

private:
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
        case 3: return kKeyCtrlC;
        default: return ch >= ' ' && ch < 127 ? ch : -1;
    }
}

void Draw(const Grid& g) {
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    for (int y = 0; y < g.height() && y < rows; ++y)
        for (int x = 0; x < g.width() && x < cols; ++x) {
            const Cell& c = g.at(x, y);
            chtype ch = static_cast<unsigned char>(c.ch);
            if (c.attr & kBold) ch |= A_BOLD;
            if (c.attr & kDim) ch |= A_DIM;
            if (c.attr & kReverse) ch |= A_REVERSE;
            if (c.attr & kUnderline) ch |= A_UNDERLINE;
            mvaddch(y, x, ch);  // the last cell of the screen reports an error after drawing
        }
    wnoutrefresh(stdscr);
    doupdate();
}

}  // namespace

int RunPlay(const PlayOptions& options, std::ostream& err) {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        err << "torquelle play needs a terminal on its input and output; try torquelle demo or torquelle run\n";
        return 1;
    }
    if (options.contentDir.empty()) {
        err << "no content folder found: give one with --content\n";
        return 1;
    }
    std::string message;
    auto store = OpenStore(options.dataDir, message);
    if (!message.empty()) err << message << "\n";
    if (!store) return 1;

    SessionOptions so;
    so.contentDir = options.contentDir;
    so.dataDir = options.dataDir;
    so.seed = options.seed;
    GameSession session(so, store);
    std::string error;
    if (!session.Boot(error)) {
        err << error << "\n";
        return 1;
    }

    SignalGuard signals;
    PlayController controller;
    AdWatch ads;
    View view;
    int status = 0;
    {
        Curses curses;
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
                for (int ch; (ch = getch()) != ERR;) {
                    const int key = MapKey(ch);
                    if (key >= 0) controller.Key(key, view, session.engine(), seconds(now));
                }
                if (controller.quit() || gSignal != 0) break;

                controller.Drive(session.engine(), seconds(now));
                const double dt = first ? 1.0 / 60 : std::min(0.25, std::chrono::duration<double>(now - last).count());
                first = false;
                last = now;
                session.options().frameLength = dt;
                session.Frame();
                if (session.HasQuit()) break;

                ++fpsFrames;
                if (now - fpsSince >= std::chrono::milliseconds(500)) {
                    controller.state().fps = fpsFrames / std::chrono::duration<double>(now - fpsSince).count();
                    fpsFrames = 0;
                    fpsSince = now;
                }
                ViewState& state = controller.state();
                getmaxyx(stdscr, state.height, state.width);
                state.ads = ads.Query(session.engine());
                view = BuildView(session.engine(), state);
                controller.Saw(view);
                Draw(view.grid);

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
