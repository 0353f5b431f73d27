// The game's side of `torquelle serve`: the session, the frame loop on the wall clock, the pages'
// messages drained once a frame and applied here, and the view sent back. The game is touched
// only on this thread; the network runs on its own (serve_net.cpp).
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/lib/game_session.h"
#include "cli/lib/game_view.h"
#include "cli/lib/serve.h"
#include "cli/lib/serve_access.h"
#include "cli/lib/serve_input.h"
#include "cli/lib/serve_message.h"
#include "cli/lib/serve_net.h"
#include "cli/lib/serve_players.h"
#include "cli/lib/serve_view.h"
#include "gameplay/level_autopilot.h"

namespace tq::serve {

namespace {

volatile std::sig_atomic_t gSignal = 0;
extern "C" void OnServeSignal(int signal) { gSignal = signal; }

// The signals that end the server are caught for as long as it lives; a page that goes away while
// a message is on its way raises no SIGPIPE.
class SignalGuard {
public:
    SignalGuard() {
        gSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = OnServeSignal;
        sigemptyset(&sa.sa_mask);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        for (std::size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], i + 1 < kCount ? &sa : &ignore, &old_[i]);
    }
    ~SignalGuard() {
        for (std::size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], &old_[i], nullptr);
    }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

private:
    static constexpr std::size_t kCount = 4;
    static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    struct sigaction old_[kCount] {};
};

std::shared_ptr<const std::string> Shared(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

std::string Hello(bool player) {
    return std::string(R"({"type":"hello","role":")") + (player ? "player" : "watcher") + R"(","version":1})";
}

std::string UrlHost(const std::string& address) {
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

}  // namespace

int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    if (options.webDir.empty() || !std::filesystem::is_directory(options.webDir, ec)) {
        err << (options.webDir.empty() ? std::string("no page folder found: give one with --web")
                                       : "page folder " + options.webDir + " does not exist")
            << "\n";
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
    if (options.autopilot) LevelAutopilot::Engage(true);

    // One line at a time from either thread.
    auto logMutex = std::make_shared<std::mutex>();
    auto log = [logMutex, &err](const std::string& line) {
        std::lock_guard<std::mutex> lock(*logMutex);
        err << "serve: " << line << "\n" << std::flush;
    };

    NetOptions no;
    no.address = options.host.empty() ? "127.0.0.1" : options.host;
    no.port = options.port;
    no.webDir = options.webDir;
    no.log = log;
    if (!options.host.empty()) {
        no.token = NewToken();
        if (no.token.empty()) {
            err << "cannot make a session token (no random source): not opening to a network\n";
            return 1;
        }
    }
    NetServer net(no);
    if (!net.Start(error)) {
        err << error << "\n";
        return 1;
    }
    const std::string url = "http://" + UrlHost(no.address) + ":" + std::to_string(net.port()) + "/" +
                            (no.token.empty() ? "" : "?token=" + no.token);
    if (!no.token.empty())
        log("warning: open to the network on " + no.address + ": anyone who can reach this machine and has the "
            "link (with its token) can play this game on your save; stop with Ctrl-C");
    out << "serving " << url << "\n" << std::flush;

    SignalGuard signals;
    RegisterGameViewFacts();
    ServeInput input;
    Players players;
    ViewStream view;
    view.Update(session.engine());
    std::int64_t frame = 0;
    std::uint64_t ack = 0;
    bool ackChanged = false;

    using Clock = std::chrono::steady_clock;
    const auto frameTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
    // A page's message starts the next frame early (so a key press shows within half a frame),
    // but never sooner than half a frame after the last one.
    const auto shortest = frameTime / 2;
    auto last = Clock::now();
    bool first = true;
    int status = 0;
    try {
        while (gSignal == 0) {
            for (NetEvent& e : net.inbox().Drain()) {
                switch (e.kind) {
                    case NetEvent::Kind::Open:
                        net.Send(e.connection, Shared(Hello(players.Join(e.connection))));
                        net.Send(e.connection, Shared(view.Snapshot(frame)));
                        break;
                    case NetEvent::Kind::Close:
                        if (players.IsPlayer(e.connection)) {
                            input.Release(session.engine());
                            input.Apply(Input{UprightInput{false}, std::nullopt}, session.engine());
                        }
                        if (const auto next = players.Leave(e.connection)) net.Send(*next, Shared(Hello(true)));
                        break;
                    case NetEvent::Kind::Text: {
                        if (!players.IsPlayer(e.connection)) break;  // watchers only watch
                        Input in;
                        if (!ParseInput(e.text, in, error)) {
                            log("connection " + std::to_string(e.connection) + ": message dropped: " + error);
                            break;
                        }
                        input.Apply(in, session.engine());
                        if (in.seq) {
                            ack = *in.seq;
                            ackChanged = true;
                        }
                        break;
                    }
                }
            }
            const auto now = Clock::now();
            if (input.Standing()) {
                // The page is held upright: the game stands still, no frame runs and no time passes.
                last = now;
                net.inbox().WaitUntil(last + frameTime);
                continue;
            }
            input.Drive(session.engine());
            const double dt = first ? 1.0 / 60 : std::min(0.25, std::chrono::duration<double>(now - last).count());
            first = false;
            last = now;
            session.options().frameLength = dt;
            session.Frame();
            if (session.HasQuit()) break;

            ++frame;
            view.Update(session.engine());
            if (std::string d = view.Delta(frame, ack, ackChanged); !d.empty()) {
                const auto shared = Shared(std::move(d));
                for (int c : players.all()) net.Send(c, shared);
            }
            ackChanged = false;

            net.inbox().WaitUntil(last + frameTime);
            if (Clock::now() < last + shortest) std::this_thread::sleep_until(last + shortest);
        }
    } catch (const std::exception& e) {
        session.Quit();
        net.Stop();
        err << "torquelle serve stopped: " << e.what() << "\n";
        return 1;
    }
    if (gSignal != 0) status = 128 + gSignal;
    session.Quit();
    net.Stop();
    return status;
}

}  // namespace tq::serve
