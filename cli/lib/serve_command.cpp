// The game's side of `torquelle serve`: the session, the frame loop on the wall clock, the pages'
// messages drained once a frame and applied here, and the view sent back. The game is touched
// only on this thread; the network runs on its own (serve_net.cpp).
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "cli/lib/game_session.h"
#include "cli/lib/game_view.h"
#include "cli/lib/serve.h"
#include "cli/lib/serve_access.h"
#include "cli/lib/serve_addresses.h"
#include "cli/lib/serve_input.h"
#include "cli/lib/serve_message.h"
#include "cli/lib/serve_net.h"
#include "cli/lib/serve_pacing.h"
#include "cli/lib/serve_players.h"
#include "cli/lib/serve_view.h"
#include "gameplay/level_autopilot.h"

namespace tq::serve {

namespace {

// A handler may do little more than set a flag of this type; the frame loop tests it once a frame
// and does the real shutdown outside the handler.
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
        // All but the last entry get the handler and the last is ignored, so SIGPIPE must stay at
        // the end of kSignals. The earlier actions are kept in old_ for the destructor to put
        // back.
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

// The text is const and shared, so one frame's change can be handed to every page's Send as the
// same string, with no page able to alter what another gets.
std::shared_ptr<const std::string> Shared(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

std::string Hello(bool player) {
    return std::string(R"({"type":"hello","role":")") + (player ? "player" : "watcher") + R"(","version":1})";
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
    // A token on loopback too: any user of the machine can reach a loopback port. There it is kept
    // with the save, so a page left open reconnects after a restart; opened to a network, every
    // start makes a new one (as it does on an in-memory save, which has no folder to keep it in).
    if (options.host.empty() && !options.dataDir.empty()) {
        no.token = KeptToken(options.dataDir, error);
        if (no.token.empty()) log(error + ": this start makes one of its own");
    }
    if (no.token.empty()) no.token = NewToken();
    if (no.token.empty()) {
        err << "cannot make a session token (no random source): not serving\n";
        return 1;
    }
    NetServer net(no);
    if (!net.Start(error)) {
        err << error << "\n";
        return 1;
    }
    const std::vector<std::string> urls = PageUrls(no.address, net.port(), no.token);
    if (!options.host.empty())
        log("warning: open to the network on " + no.address + ": anyone who can reach this machine and has the "
            "link (with its token) can play this game on your save; stop with Ctrl-C");
    out << "serving " << urls.front() << "\n";
    for (std::size_t i = 1; i < urls.size(); ++i) out << "also at " << urls[i] << "\n";
    out << std::flush;

    SignalGuard signals;
    RegisterGameViewFacts();
    ServeInput input;
    Players players;
    ViewStream view;
    std::int64_t frame = 0;
    std::uint64_t ack = 0;
    bool ackChanged = false;
    std::set<int> warnedKeys;  // connections told once that a key code was refused

    using Clock = std::chrono::steady_clock;
    const auto frameTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
    FramePacer pacer(frameTime);
    bool waitingForPage = !options.startNow;  // the game's first frame waits for the first page
    int status = 0;
    try {
        while (gSignal == 0) {
            for (NetEvent& e : net.inbox().Drain()) {
                switch (e.kind) {
                    case NetEvent::Kind::Open:
                        if (players.Join(e.connection)) ack = 0;  // a new player's deltas count its own inputs
                        net.Send(e.connection, Shared(Hello(players.IsPlayer(e.connection))));
                        net.Send(e.connection, Shared(view.Snapshot(session.engine(), frame)));
                        break;
                    case NetEvent::Kind::Close:
                        warnedKeys.erase(e.connection);
                        if (players.IsPlayer(e.connection)) {
                            input.Release(session.engine());
                            ack = 0;
                            ackChanged = false;
                        }
                        if (const auto next = players.Leave(e.connection)) net.Send(*next, Shared(Hello(true)));
                        break;
                    case NetEvent::Kind::Text: {
                        if (!players.IsPlayer(e.connection)) break;  // watchers only watch
                        Input in;
                        if (!ParseInput(e.text, in, error)) {
                            // A page may try every key it has; one line says so, not one a key.
                            const bool keyCode = error.rfind("key code ", 0) == 0;
                            if (!keyCode || warnedKeys.insert(e.connection).second)
                                log("connection " + std::to_string(e.connection) + ": message dropped: " + error +
                                    (keyCode ? " (further refused keys are not logged)" : ""));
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
            if (waitingForPage) {
                if (players.all().empty()) {
                    net.inbox().WaitUntil(Clock::now() + frameTime);
                    continue;
                }
                waitingForPage = false;
            }
            input.Drive(session.engine());
            session.options().frameLength = pacer.Start(Clock::now());
            session.Frame();
            if (session.HasQuit()) break;

            ++frame;
            if (players.all().empty()) {
                view.Forget();  // nobody to show it to
            } else {
                view.Update(session.engine());
                if (std::string d = view.Delta(frame, ack, ackChanged); !d.empty()) {
                    const auto shared = Shared(std::move(d));
                    for (int c : players.all()) net.Send(c, shared);
                }
            }
            ackChanged = false;

            net.inbox().WaitUntil(pacer.Due());
            if (Clock::now() < pacer.Soonest()) std::this_thread::sleep_until(pacer.Soonest());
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
