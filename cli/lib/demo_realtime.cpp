// `torquelle demo --realtime`: the demo's frames paced to the wall clock, and the play view of the
// running app drawn on standard output a number of times a second.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <iostream>
#include <memory>
#include <thread>

#include "cli/lib/demo_internal.h"
#include "cli/lib/play_ads.h"
#include "cli/lib/play_view.h"

namespace tq::demo {

namespace {

using Clock = std::chrono::steady_clock;

struct RealtimeState {
    bool on = false;
    bool started = false;
    Clock::time_point start;     // the wall-clock moment of simulated time 0
    double timeOffset = 0;       // simulated time of the apps that ended
    Clock::time_point lastDraw;
    std::deque<std::string> lines;
    play::ViewState view;
    bool stopped = false;  // the player pressed q or Esc
};

// The keys: standard input without line editing or echo while the view runs, so that q and Esc
// arrive at once, as they do in `torquelle play`. Ctrl-C still sends its signal; the terminal's
// modes are put back at the end, and by a signal that ends the process.
struct KeyboardModes {
    volatile std::sig_atomic_t taken = 0;
    termios before{};
};
KeyboardModes gKeyboard;
struct sigaction gOldHandlers[3];
constexpr int kEndingSignals[3] = {SIGINT, SIGTERM, SIGHUP};

void GiveKeyboardBack() {
    if (gKeyboard.taken == 0) return;
    gKeyboard.taken = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &gKeyboard.before);
}

extern "C" void OnEndingSignal(int signal) {
    GiveKeyboardBack();
    for (std::size_t i = 0; i < 3; ++i)
        if (kEndingSignals[i] == signal) sigaction(signal, &gOldHandlers[i], nullptr);
    raise(signal);
}

void TakeKeyboard() {
    if (gKeyboard.taken != 0 || isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &gKeyboard.before) != 0) return;
    termios raw = gKeyboard.before;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
    gKeyboard.taken = 1;
    struct sigaction sa {};
    sa.sa_handler = OnEndingSignal;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < 3; ++i) sigaction(kEndingSignals[i], &sa, &gOldHandlers[i]);
}

void ReleaseKeyboard() {
    if (gKeyboard.taken == 0) return;
    GiveKeyboardBack();
    for (std::size_t i = 0; i < 3; ++i) sigaction(kEndingSignals[i], &gOldHandlers[i], nullptr);
}

// q, or an Esc on its own (not the start of an arrow key's sequence), in what was typed since the
// last frame.
bool StopKeyTyped() {
    if (gKeyboard.taken == 0) return false;
    char buf[64];
    bool stop = false;
    for (ssize_t n; (n = read(STDIN_FILENO, buf, sizeof buf)) > 0;)
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == 'q' || buf[i] == 'Q') stop = true;
            if (buf[i] == 27 && (i + 1 == n || (buf[i + 1] != '[' && buf[i + 1] != 'O'))) stop = true;
        }
    return stop;
}

constexpr std::size_t kLogLines = 5;

void TerminalSize(int& width, int& height) {
    width = play::kMinWidth;
    height = play::kMinHeight;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        width = ws.ws_col;
        height = ws.ws_row;
    }
}

void Draw(RealtimeState& s, Engine& engine) {
    int width = 0, height = 0;
    TerminalSize(width, height);
    s.view.width = std::max(play::kMinWidth, width);
    s.view.height = std::max(play::kMinHeight, height - static_cast<int>(kLogLines) - 1);
    const play::View v = play::BuildView(engine, s.view);
    s.view.focus = v.focus;
    s.view.topCanvas = v.topCanvas;
    std::string frame = "\033[H\033[2J" + v.grid.Text() + "\n";
    for (const auto& l : s.lines) frame += l.substr(0, static_cast<std::size_t>(s.view.width)) + "\n";
    std::cout << frame << std::flush;
}

// Runs at the render step of every frame: waits until the frame's simulated moment has come on
// the wall clock, then draws the view (at most 20 times a second).
class RealtimeModule : public EngineModule {
public:
    std::shared_ptr<RealtimeState> state;

    void Render() override {
        if (!state || !state->on) return;
        Engine& e = Engine::Current();
        RealtimeState& s = *state;
        const double t = s.timeOffset + e.time().realTime;
        const auto now = Clock::now();
        if (!s.started) {
            s.started = true;
            s.start = now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
        }
        std::this_thread::sleep_until(s.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t)));
        if (!s.stopped && StopKeyTyped()) {
            // The app quits as when the game asks to; the demo's next step finds it gone.
            s.stopped = true;
            e.device().quitRequested = true;
        }
        if (Clock::now() - s.lastDraw >= std::chrono::milliseconds(50)) {
            s.lastDraw = Clock::now();
            Draw(s, e);
        }
    }
};

struct RealtimeSlot {
    std::shared_ptr<RealtimeState> state = std::make_shared<RealtimeState>();
};

void Attach(GameSession& session) {
    auto& slot = session.Service<RealtimeSlot>();
    if (!slot.state->on) return;
    session.engine().RequireModule<RealtimeModule>().state = slot.state;
}

const bool registered = [] {
    GameSession::AddStartHook("demo realtime", [](GameSession& s) { Attach(s); });
    return true;
}();

}  // namespace

void EnableRealtime(GameSession& session) {
    auto& slot = session.Service<RealtimeSlot>();
    slot.state->on = true;
    TakeKeyboard();
    Attach(session);
    session.AddAppEndListener([state = slot.state](Engine& e) { state->timeOffset += e.time().realTime; });
}

bool IsRealtime(GameSession& session) { return session.Service<RealtimeSlot>().state->on; }

bool StoppedByPlayer(GameSession& session) { return session.Service<RealtimeSlot>().state->stopped; }

void ShowLine(GameSession& session, const std::string& line) {
    auto& s = *session.Service<RealtimeSlot>().state;
    s.lines.push_back(line);
    while (s.lines.size() > kLogLines) s.lines.pop_front();
}

void EndRealtime(GameSession& session) {
    auto& s = *session.Service<RealtimeSlot>().state;
    if (!s.on) return;
    s.on = false;
    ReleaseKeyboard();
    std::cout << "\033[H\033[2J" << std::flush;
}

}  // namespace tq::demo
