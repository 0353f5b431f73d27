// The world of `torquelle play` as a player meets it in a real pseudo-terminal (tmux_session.h):
// the mini-games played to a paid claim from what their pictures show, a checkpoint level won by
// following the HUD's gate arrow, the game standing still behind the "too small" screen, the
// realtime demo left with q or Esc, and the key protocol of terminals that report key releases
// switched on and off again.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "tests/unit/cli/tmux_session.h"

namespace {

using namespace tq_test;

class PlayWorldTerminal : public TmuxSession {
protected:
    // Runs `torquelle ARGS` in a new terminal, reporting its exit and the terminal's mode after it.
    void StartCommand(const std::string& args, int width, int height) {
        const fs::path script = root_ / "command.sh";
        std::ofstream(script) << "ulimit -c 0\n"
                              << "cd '" << TQ_SOURCE_DIR << "' && '" << TQ_TORQUELLE_BIN << "' " << args << "\n"
                              << "echo EXIT=$?\n"
                              << "if stty -a | grep -q -- -icanon; then echo TTY=raw; else echo TTY=cooked; fi\n"
                              << "sleep 600\n";
        Tmux("kill-session -t play");
        // A server that is still going away after its last session was killed refuses the new
        // session ("server exited unexpectedly"): the next try starts a fresh one.
        Result r;
        for (int attempt = 0; attempt < 5; ++attempt) {
            r = Tmux("new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " -s play 'sh " + script.string() + "'");
            if (r.status == 0) break;
            std::this_thread::sleep_for(200ms);
        }
        ASSERT_EQ(r.status, 0) << r.output;
    }

    // The sum of the profile's totals on screen (the game's picture may go on to the right of them).
    static std::optional<long> SumOfTotals(const std::string& s) {
        static const std::regex totals(R"(\n (?:Gold|Energy|Life|Money|Star|Gem\d) (\d+)(?=[ \n]))");
        long sum = 0;
        bool any = false;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), totals); it != std::sregex_iterator(); ++it) {
            sum += std::stol((*it)[1].str());
            any = true;
        }
        return any ? std::optional<long>(sum) : std::nullopt;
    }

    // The prize popup ("You grabbed" for the claw) and its amount.
    static constexpr const char* kWon = R"(You (?:won|grabbed)[\s\S]*?\| (?:[a-z][a-z0-9]* )?(\d+) +\|[\s\S]*\[[^ ]\] Claim)";
    static bool PopupGone(const std::string& s) { return s.find("You won") == std::string::npos && s.find("You grabbed") == std::string::npos; }
};

// Each mini-game from the Mini Games panel to a claimed prize and back: the knife hit and the
// prize wheel pay the piece their picture shows under the knife or the pointer; every claim lands
// in the profile's totals, less what the plays cost.
TEST_F(PlayWorldTerminal, EveryMiniGamePlaysToAPaidClaimAndBackToTheMenu) {
    const fs::path data = DataDir("data");
    Start(data, 100, 30);
    ASSERT_TRUE(WaitUntil(OnMainMenu, "the main menu"));
    ASSERT_TRUE(Choose("Mini Games", R"(\[[^ ]\] Prize Wheel)"));

    struct Game {
        const char* name;
        const char* play;
        const char* cost;     // the label over the price of a play
        const char* picture;  // what the picture says stands where, when the popup shows: the prize's amount
        const char* leave;
    };
    const Game games[] = {
        {"Knife Hit", "Throw", "Throw cost", R"(knife stuck in \d: [a-z0-9]+ (\d+))", "Close"},
        {"Prize Wheel", "Spin", "Spin cost", R"(\n *pointer at \d: [a-z0-9]+ (\d+))", "Back"},
        {"Coin Drop", "Drop", "Drop cost", nullptr, "Close"},
        {"Claw Machine", "Pull", "Pull cost", nullptr, "Close"},
    };
    for (const Game& g : games) {
        SCOPED_TRACE(g.name);
        const std::string ready = std::string(g.cost) + R"( (\d+)[\s\S]*\[[^ ]\] )" + g.play;
        ASSERT_TRUE(Choose(g.name, ready));
        const std::optional<long> cost = Number(Screen(), ready);
        ASSERT_TRUE(cost);
        const std::optional<long> before = Settled(SumOfTotals, "the profile's totals");
        ASSERT_TRUE(before);
        // The claw can miss: it is pulled again until it holds a prize.
        ASSERT_TRUE(Choose(g.play, kWon));
        const std::string screen = Screen();
        const std::optional<long> won = Number(screen, kWon);
        ASSERT_TRUE(won) << screen;
        if (g.picture != nullptr) {
            EXPECT_EQ(Number(screen, g.picture), won) << screen;
        }
        ASSERT_TRUE(Choose("Claim", PopupGone, "the popup to close"));
        const std::optional<long> after = Settled(SumOfTotals, "the totals after the claim");
        ASSERT_TRUE(after);
        const long spent = *before + *won - *after;
        EXPECT_GT(spent, 0) << "before " << *before << ", won " << *won << ", after " << *after;
        EXPECT_EQ(spent % *cost, 0) << "before " << *before << ", won " << *won << ", after " << *after << ", cost " << *cost;
        if (std::string(g.name) != "Claw Machine") {
            EXPECT_EQ(spent, *cost);
        }
        ASSERT_TRUE(Choose(g.leave, R"(\[[^ ]\] Prize Wheel[\s\S]*\[[^ ]\] Claw Machine)"));
    }
    ASSERT_TRUE(Choose("Back", OnMainMenu, "the main menu"));
}

// The first checkpoint level, driven by what the HUD says: throttle, and steer to the side the
// gate arrow points, until the level is complete. On the way, the terminal made too small for the
// view stops the game: the car is where it was when the screen comes back.
TEST_F(PlayWorldTerminal, ACheckpointLevelIsWonByFollowingTheGateArrow) {
    const fs::path data = DataDir("data");
    Start(data, 100, 30);
    ASSERT_TRUE(Choose("Modes", "Choose a mode"));
    ASSERT_TRUE(Choose("Checkpoint Race", R"(ADVERTISEMENT)"));
    ASSERT_TRUE(PastAd());
    ASSERT_TRUE(Choose("Next", "Choose a level"));
    ASSERT_TRUE(Choose(R"(1\b)", " Gameplay \\| "));
    static const std::regex gate(R"(gate (\d)/(\d) \[(.)\] (\d+) m ([a-z-]+) \((\d+) deg\))");
    ASSERT_TRUE(WaitFor(R"(gate 1/3 \[.\] \d+ m)"));

    bool pausedChecked = false;
    std::string last;
    const bool won = WaitUntil(
        [&](const std::string& s) {
            last = s;
            if (s.find("Level Complete") != std::string::npos) return true;
            std::smatch m;
            if (!std::regex_search(s, m, gate)) return false;
            const std::string side = m[5].str();
            const int bearing = std::stoi(m[6].str());
            const int speed = Speed(s).value_or(0);
            if (!pausedChecked && speed >= 40) {
                // Too small: nothing moves; back to its size, the car is still where it was.
                pausedChecked = true;
                const long distance = std::stol(m[4].str());
                Tmux("resize-window -t play -x 60 -y 20");
                EXPECT_TRUE(WaitFor("needs a terminal of at least 80x24"));
                std::this_thread::sleep_for(2s);
                Tmux("resize-window -t play -x 100 -y 30");
                EXPECT_TRUE(WaitFor(R"(gate 1/3 \[.\] \d+ m)"));
                std::smatch again;
                const std::string now = Screen();
                EXPECT_TRUE(std::regex_search(now, again, gate)) << now;
                if (again.empty()) return false;
                EXPECT_LE(std::labs(std::stol(again[4].str()) - distance), 6) << "the car moved behind the too-small screen";
                return false;
            }
            if (speed < 45 || bearing > 60) Press("Up");
            if (bearing > 8) Press(side.find("left") != std::string::npos ? "Left" : "Right");
            std::this_thread::sleep_for(30ms);
            return false;
        },
        "the level to be won by the gate arrow", 240);
    EXPECT_TRUE(won) << last;
    EXPECT_TRUE(pausedChecked);
}

TEST_F(PlayWorldTerminal, TheRealtimeDemoStopsOnQOrEsc) {
    for (const char* key : {"q", "Escape"}) {
        SCOPED_TRACE(key);
        StartCommand("demo --realtime --content content", 100, 35);
        ASSERT_TRUE(WaitFor(R"(Menu \| coins)"));
        Press(key);
        ASSERT_TRUE(WaitFor("TTY=\\w+"));
        const std::string screen = Screen();
        EXPECT_NE(screen.find("stopped by the player"), std::string::npos) << screen;
        EXPECT_NE(screen.find("EXIT=0"), std::string::npos) << screen;
        EXPECT_NE(screen.find("TTY=cooked"), std::string::npos) << screen;
    }
}

// A terminal of our own on a pseudo-terminal: it answers the key protocol's query (or only the
// device attributes), reads what play writes, and types key reports.
class KeyProtocolTerminal : public ::testing::Test {
protected:
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (!data_.empty()) fs::remove_all(data_);
    }

    void Start(bool answers) {
        answers_ = answers;
        data_ = fs::temp_directory_path() / ("tq_keys_" + std::to_string(getpid()));
        fs::remove_all(data_);
        fs::create_directories(data_);
        winsize ws{};
        ws.ws_row = 30;
        ws.ws_col = 100;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            const std::string dataDir = data_.string(), content = std::string(TQ_SOURCE_DIR) + "/content";
            execl(TQ_TORQUELLE_BIN, TQ_TORQUELLE_BIN, "play", "--data-dir", dataDir.c_str(), "--content", content.c_str(), nullptr);
            _exit(127);
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }

    // Reads what play writes until `what` is in it (answering the queries on the way).
    bool ReadUntil(const std::string& what, double seconds = kTimeout) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (out_.find(what) != std::string::npos) return true;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;  // play ended
            out_.append(buf, static_cast<std::size_t>(n));
            if (!asked_ && out_.find("\033[?u") != std::string::npos) {
                asked_ = true;
                Send(answers_ ? "\033[?0u\033[?62;22c" : "\033[?62;22c");
            }
        }
        return out_.find(what) != std::string::npos;
    }

    void Send(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    // Play's exit status (128 + the signal for one that ended it); -1 when it is still running
    // after the step's timeout (it is killed then).
    int Wait() {
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kTimeout);
        pid_t done = 0;
        while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) {
            ReadUntil("\001", 0.05);  // keep reading, so that play is never blocked writing
            std::this_thread::sleep_for(10ms);
        }
        if (done != pid_) return -1;  // TearDown kills it
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool answers_ = false, asked_ = false;
    std::string out_;
    fs::path data_;
};

TEST_F(KeyProtocolTerminal, KeyReportsAreSwitchedOnWhenAnsweredAndOffOnEveryWayOut) {
    struct Case {
        const char* name;
        bool sigterm;  // else the q key, as a key report
    };
    for (const Case c : {Case{"q", false}, Case{"SIGTERM", true}}) {
        SCOPED_TRACE(c.name);
        out_.clear();
        asked_ = false;
        Start(true);
        ASSERT_TRUE(ReadUntil("\033[>15u")) << testing::PrintToString(out_.substr(0, 400));
        ASSERT_TRUE(ReadUntil("TORQUELLE"));
        if (c.sigterm) kill(pid_, SIGTERM);
        else Send("\033[113u\033[113;1:3u");
        const std::size_t on = out_.find("\033[>15u");
        const int status = Wait();
        EXPECT_EQ(status, c.sigterm ? 128 + SIGTERM : 0);
        EXPECT_NE(out_.find("\033[<u", on), std::string::npos) << "the terminal's key mode was not put back";
        TearDown();
        pid_ = -1;
        master_ = -1;
    }
}

TEST_F(KeyProtocolTerminal, ATerminalThatDoesNotAnswerKeepsItsKeys) {
    Start(false);
    ASSERT_TRUE(ReadUntil("TORQUELLE"));
    EXPECT_EQ(out_.find("\033[>"), std::string::npos);
    Send("q");
    EXPECT_EQ(Wait(), 0);
}

}  // namespace
