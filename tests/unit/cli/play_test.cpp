// `torquelle play` as a player meets it: the binary runs in a real pseudo-terminal (a detached tmux
// session), the test reads the screen as text and types keys, and then reads the save the session
// left. The waits are generous and poll the screen, so a slow machine only makes the test slower.
// Nothing waits a fixed time: every step waits for what the screen shows.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "engine/sqlite_store.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kTimeout = 40;  // seconds for any one step

struct Result {
    int status = -1;
    std::string output;
};

Result Shell(const std::string& command) {
    Result r;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Without a terminal, play (and no command at all) shows the demo instead. The runner's fixture
// content has no menu, so the demo stops at once: enough to see which way the command went.
TEST(PlayWithoutTerminal, RunsTheDemo) {
    for (const std::string args : {" play", ""}) {
        const Result r = Shell(std::string("'") + TQ_TORQUELLE_BIN + "'" + args + " --content '" + TQ_SOURCE_DIR +
                               "/tests/fixtures/runner' < /dev/null 2>&1");
        EXPECT_EQ(r.output.rfind("no terminal to play in: running torquelle demo\n", 0), 0u) << args << ": " << r.output;
        EXPECT_NE(r.output.find("== boot"), std::string::npos) << args << ": " << r.output;
    }
}

class PlayTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (Shell("command -v tmux >/dev/null 2>&1").status != 0) GTEST_SKIP() << "tmux is not installed (scripts/install-deps.sh installs it)";
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = fs::temp_directory_path() / ("tq_play_" + name + "_" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        socket_ = (root_ / "tmux.sock").string();
    }
    void TearDown() override {
        if (root_.empty()) return;
        Tmux("kill-server");
        fs::remove_all(root_);
    }

    // A fresh data directory whose ads answer quickly and stay up long enough (3 s of the game's
    // time, at least as long on the wall clock) for a poll of the screen to see them on a slow machine.
    fs::path DataDir(const std::string& name) {
        const fs::path d = root_ / name;
        fs::create_directories(d);
        std::ofstream(d / "ads.json") << R"({"latency": 0.2, "display": 3})";
        return d;
    }

    Result Tmux(const std::string& args) { return Shell("tmux -S '" + socket_ + "' -f /dev/null " + args + " 2>&1"); }

    // Runs play in a new terminal of the given size (with `env`, "NAME=value ...", in its
    // environment); afterwards the shell reports the exit status and whether the terminal is back
    // in its ordinary (line-editing, echoing) mode. No core files are written.
    void Start(const fs::path& data, int width, int height, const std::string& env = "") {
        const fs::path script = root_ / "play.sh";
        std::ofstream(script) << "ulimit -c 0\n"
                              << "cd '" << TQ_SOURCE_DIR << "' && " << (env.empty() ? "" : "env " + env + " ") << "'"
                              << TQ_TORQUELLE_BIN << "' play --data-dir '" << data.string() << "' --content content\n"
                              << "echo EXIT=$?\n"
                              << "if stty -a | grep -q -- -icanon; then echo TTY=raw; else echo TTY=cooked; fi\n"
                              << "if stty -a | grep -qE -- '(^| )-echo( |;|$)'; then echo ECHO=off; else echo ECHO=on; fi\n"
                              << "sleep 600\n";
        Tmux("kill-session -t play");
        const Result r = Tmux("new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " -s play 'sh " +
                              script.string() + "'");
        ASSERT_EQ(r.status, 0) << r.output;
    }

    std::string Screen() { return Tmux("capture-pane -p -t play").output; }
    void Press(const std::string& key) { Tmux("send-keys -t play " + key); }   // a named key: Up, Escape
    void Type(const std::string& text) { Tmux("send-keys -t play -l '" + text + "'"); }

    // Waits until the screen matches; returns the first group (or the whole match).
    std::optional<std::string> WaitFor(const std::string& pattern, double timeout = kTimeout) {
        const std::regex re(pattern);
        std::optional<std::string> found;
        WaitUntil(
            [&](const std::string& screen) {
                std::smatch m;
                if (!std::regex_search(screen, m, re)) return false;
                found = m.size() > 1 ? m[1].str() : m[0].str();
                return true;
            },
            "/" + pattern + "/", timeout);
        return found;
    }

    bool WaitUntil(const std::function<bool(const std::string&)>& ok, const std::string& what, double timeout = kTimeout) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        std::string screen;
        while (true) {
            screen = Screen();
            if (ok(screen)) return true;
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "waited " << timeout << " s for " << what << "; the screen:\n" << screen;
                return false;
            }
            std::this_thread::sleep_for(100ms);
        }
    }

    // Presses the button labelled `label` by the hotkey the screen shows until `done` holds for the
    // screen. A press is repeated only when, some seconds on, nothing has come of it and the button
    // is still there to press (a key that came while an ad covered the screen is lost). A button
    // out of reach ("[ ] Label") is never pressed.
    bool Choose(const std::string& label, const std::function<bool(const std::string&)>& done, const std::string& what) {
        const std::regex key(R"(\[([^ ])\] )" + label);
        std::optional<std::chrono::steady_clock::time_point> pressed;
        return WaitUntil(
            [&](const std::string& screen) {
                if (done(screen)) return true;
                std::smatch m;
                const auto now = std::chrono::steady_clock::now();
                if ((!pressed || now - *pressed > 8s) && std::regex_search(screen, m, key)) {
                    Type(m[1].str());
                    pressed = now;
                }
                return false;
            },
            "a press of " + label + " to show " + what, 2 * kTimeout);
    }
    bool Choose(const std::string& label, const std::string& expect) {
        const std::regex re(expect);
        return Choose(label, [&](const std::string& s) { return std::regex_search(s, re); }, "/" + expect + "/");
    }

    // The menu's main panel, in reach and with nothing over it.
    static bool OnMainMenu(const std::string& screen) {
        static const std::regex buttons(R"(TORQUELLE[\s\S]*\[[^ ]\] Play[\s\S]*\[[^ ]\] Mini Games +\[[^ ]\] Lucky Wheel)");
        static const std::regex box(R"(\+- \w)");  // the title of a box over it
        return std::regex_search(screen, buttons) && !std::regex_search(screen, box);
    }

    static bool AdScreen(const std::string& screen) { return screen.find("ADVERTISEMENT") != std::string::npos; }

    // Waits for a full-screen ad, closes it with x while it has a while to run (a press at its
    // very end could land on what comes after it), and waits until it is gone.
    bool PastAd() {
        if (!WaitUntil(AdScreen, "a full-screen ad")) return false;
        static const std::regex early(R"(closes in ([2-9]|\d\d+) s)");
        std::optional<std::chrono::steady_clock::time_point> pressed;
        return WaitUntil(
            [&](const std::string& screen) {
                if (!AdScreen(screen)) return true;
                const auto now = std::chrono::steady_clock::now();
                if ((!pressed || now - *pressed > 8s) && std::regex_search(screen, early)) {
                    Type("x");
                    pressed = now;
                }
                return false;
            },
            "the ad to close");
    }

    // The first group of `pattern` in the screen as a number ("1,250" reads 1250).
    static std::optional<long> Number(const std::string& screen, const std::string& pattern) {
        std::smatch m;
        if (!std::regex_search(screen, m, std::regex(pattern))) return std::nullopt;
        std::string digits;
        for (char c : m[1].str())
            if (c != ',') digits += c;
        return digits.empty() ? std::nullopt : std::optional<long>(std::stol(digits));
    }
    static std::optional<long> Coins(const std::string& screen) { return Number(screen, R"(\| coins (\d+) \|)"); }

    // A number read off the screen once it has stayed the same for two seconds (totals on screen
    // count up to a new value).
    std::optional<long> Settled(const std::function<std::optional<long>(const std::string&)>& read, const std::string& what) {
        std::optional<long> last;
        auto since = std::chrono::steady_clock::now();
        WaitUntil(
            [&](const std::string& screen) {
                const std::optional<long> now = read(screen);
                if (now != last) {
                    last = now;
                    since = std::chrono::steady_clock::now();
                }
                return last && std::chrono::steady_clock::now() - since >= 2s;
            },
            what + " to settle");
        return last;
    }

    // The car's speed on the status line.
    static std::optional<int> Speed(const std::string& screen) {
        std::smatch m;
        static const std::regex re(R"(\| (-?\d+) km/h)");
        if (!std::regex_search(screen, m, re)) return std::nullopt;
        return std::stoi(m[1].str());
    }

    // The pid of play, the child of the pane's shell.
    int PlayPid() {
        const std::string pane = Tmux("display -p -t play '#{pane_pid}'").output;
        const int shell = std::stoi(pane);
        std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
        int pid = 0;
        children >> pid;
        return pid;
    }

    static std::shared_ptr<tq::KeyValueStore> Save(const fs::path& data) {
        std::string warning;
        return tq::SqliteStore::Open((data / "save.db").string(), warning);
    }

    fs::path root_;
    std::string socket_;
};

// One session through the game: the daily reward, the lucky wheel, a mini-game, an ad break, a
// level driven, paused and resumed, and the quit.
TEST_F(PlayTerminal, WholeSessionFromBootToQuit) {
    const fs::path data = DataDir("data");
    Start(data, 100, 30);
    ASSERT_TRUE(WaitUntil(OnMainMenu, "the main menu"));

    // The daily reward: the day open now pays what it shows, on the status line at once.
    std::string screen = Screen();
    const std::optional<long> coinsBefore = Coins(screen);
    ASSERT_TRUE(coinsBefore) << screen;
    static const char* const kOpenDay = R"(\| (\d[\d,]*) Coins +\|[^\n]*\n[^\n]*\| \[[^ ]\] Claim)";
    ASSERT_TRUE(Choose("Daily Reward", kOpenDay));
    screen = Screen();
    const std::optional<long> daily = Number(screen, kOpenDay);
    ASSERT_TRUE(daily) << screen;
    EXPECT_GT(*daily, 0);
    ASSERT_TRUE(Choose("Claim", "Claimed"));
    EXPECT_TRUE(WaitUntil([&](const std::string& s) { return Coins(s) == *coinsBefore + *daily; },
                          "the coins to grow by " + std::to_string(*daily)));
    ASSERT_TRUE(Choose("Back", OnMainMenu, "the main menu"));

    // The lucky wheel: its spin and close in reach (the top bar shown with it stays a bar), and
    // its close back to the menu.
    ASSERT_TRUE(Choose("Lucky Wheel", R"(10 Free Spins Left[\s\S]*\[[^ ]\] Spin[\s\S]*\[[^ ]\] Close)"));
    ASSERT_TRUE(Choose("Close", OnMainMenu, "the main menu"));

    // The prize wheel from the mini-games panel: a spin costs its price, and the reward claimed
    // from the popup lands in the profile's totals.
    ASSERT_TRUE(Choose("Mini Games", R"(\[[^ ]\] Prize Wheel)"));
    static const std::regex totals(R"(\n (?:Gold|Energy|Life|Money|Gem\d)\n (\d+))");
    auto sumOfTotals = [&](const std::string& s) {
        long sum = 0;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), totals); it != std::sregex_iterator(); ++it)
            sum += std::stol((*it)[1].str());
        return std::optional<long>(sum);
    };
    // (Its totals are read once the profile shows: a fresh save starts with gold.)
    ASSERT_TRUE(Choose("Prize Wheel", R"(\n Gold\n [1-9][\s\S]*Spin cost\n [1-9][\s\S]*\[[^ ]\] Spin)"));
    screen = Screen();
    const std::optional<long> cost = Number(screen, R"(Spin cost\n (\d+))");
    ASSERT_TRUE(cost) << screen;
    const std::optional<long> totalsBefore = Settled(sumOfTotals, "the profile's totals");
    ASSERT_TRUE(totalsBefore);
    static const char* const kWon = R"(You won[\s\S]*?\| (\d+) +\|[\s\S]*\[[^ ]\] Claim)";
    ASSERT_TRUE(Choose("Spin", kWon));
    screen = Screen();
    const std::optional<long> won = Number(screen, kWon);
    ASSERT_TRUE(won) << screen;
    ASSERT_TRUE(Choose("Claim", [](const std::string& s) { return s.find("You won") == std::string::npos; }, "the popup to close"));
    const long totalsAfter = *totalsBefore - *cost + *won;
    EXPECT_TRUE(WaitUntil([&](const std::string& s) { return sumOfTotals(s) == totalsAfter; },
                          "the totals to add up to " + std::to_string(totalsAfter)));
    ASSERT_TRUE(Choose("Back", R"(\[[^ ]\] Prize Wheel)"));
    ASSERT_TRUE(Choose("Back", OnMainMenu, "the main menu"));

    // Modes, a mode, and its ad break: the interstitial over the whole screen, closed with x; then
    // the garage (its car's bars) and a level.
    ASSERT_TRUE(Choose("Modes", "Choose a mode"));
    ASSERT_TRUE(Choose("Checkpoint Race", R"(\| app paused[\s\S]*ADVERTISEMENT[\s\S]*interstitial[\s\S]*closes in \d+ s)"));
    ASSERT_TRUE(PastAd());
    ASSERT_TRUE(WaitFor(R"(Engine +\[[#-]+\][\s\S]*\[[^ ]\] Next)"));
    ASSERT_TRUE(Choose("Next", "Choose a level"));
    ASSERT_TRUE(Choose(R"(1\b)", " Gameplay \\| "));

    // The level: its HUD with the pause button, and the car on the map.
    ASSERT_TRUE(WaitFor(R"( Gameplay \| coins \d+ \| time x1 \| \d+ fps \| -?\d+ km/h)"));
    ASSERT_TRUE(WaitFor(R"(\[.\] II)"));

    // Hold the throttle until the car runs; it faces up the map. Then brake to a stop.
    ASSERT_TRUE(WaitUntil(
        [&](const std::string& s) {
            screen = s;
            Press("Up");
            std::this_thread::sleep_for(50ms);
            return Speed(s).value_or(0) >= 25;
        },
        "the car to reach 25 km/h"));
    {
        std::vector<std::string> rows;
        std::stringstream lines(screen);
        for (std::string line; std::getline(lines, line);) rows.push_back(line);
        bool headingUp = false;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const auto c = rows[r].find('@');
            if (c != std::string::npos && c < rows[r - 1].size() && rows[r - 1][c] == '^') headingUp = true;
        }
        EXPECT_TRUE(headingUp) << screen;
    }
    ASSERT_TRUE(WaitUntil(
        [&](const std::string& s) {
            Press("Down");
            std::this_thread::sleep_for(50ms);
            return Speed(s).value_or(99) <= 3;
        },
        "the car to stop"));

    // Esc pauses (after the level's interstitial step): time stands still.
    Press("Escape");
    ASSERT_TRUE(WaitFor(R"(Paused[\s\S]*\[.\] Resume)"));
    EXPECT_NE(Screen().find("| time x0 |"), std::string::npos);
    // Esc again resumes.
    Press("Escape");
    ASSERT_TRUE(WaitUntil(
        [](const std::string& s) {
            return s.find("Paused") == std::string::npos && s.find("| time x1 |") != std::string::npos &&
                   std::regex_search(s, std::regex(R"(\[.\] II)"));
        },
        "the level to run again"));

    // q saves, quits and gives the terminal back as it was.
    Type("q");
    ASSERT_TRUE(WaitFor("ECHO=o"));
    screen = Screen();
    EXPECT_NE(screen.find("EXIT=0"), std::string::npos) << screen;
    EXPECT_NE(screen.find("TTY=cooked"), std::string::npos) << screen;
    EXPECT_NE(screen.find("ECHO=on"), std::string::npos) << screen;

    // The save holds the choices the session made.
    auto save = Save(data);
    ASSERT_TRUE(save);
    EXPECT_TRUE(save->HasKey("selectedMode"));
    EXPECT_EQ(save->GetInt("selectedMode", -1), 0);
    EXPECT_TRUE(save->HasKey("SelectedCar"));
    EXPECT_TRUE(save->HasKey("Mode0Level"));
    EXPECT_EQ(save->GetInt("Mode0Level", -1), 0);
    EXPECT_EQ(save->GetInt("Coins", -1), *coinsBefore + *daily);
    EXPECT_EQ(save->GetInt("TotalFreeSpins", -1), 10);
    EXPECT_TRUE(save->HasKey("totalGold"));
}

TEST_F(PlayTerminal, SignalsEndTheSessionWithTheSaveFlushedAndTheTerminalRestored) {
    struct Case {
        int signal;
        const char* name;
    };
    for (const Case c : {Case{SIGTERM, "term"}, Case{SIGHUP, "hup"}}) {
        SCOPED_TRACE(c.name);
        const fs::path data = DataDir(c.name);
        Start(data, 80, 24);
        ASSERT_TRUE(Choose("Modes", "Choose a mode"));
        // The choice is stored at once; the interstitial step starts.
        ASSERT_TRUE(Choose("Drift", R"(Loading\.\.\.|ADVERTISEMENT|\[.\] Next)"));
        const int pid = PlayPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, c.signal), 0);
        ASSERT_TRUE(WaitFor("ECHO=o"));
        const std::string screen = Screen();
        EXPECT_NE(screen.find("EXIT=" + std::to_string(128 + c.signal)), std::string::npos) << screen;
        EXPECT_NE(screen.find("TTY=cooked"), std::string::npos) << screen;
        EXPECT_NE(screen.find("ECHO=on"), std::string::npos) << screen;
        auto save = Save(data);
        ASSERT_TRUE(save);
        EXPECT_EQ(save->GetInt("selectedMode", -1), 1);
    }
}

// The other signals that end a process: sent by another process, each ends the session as a quit
// does; met in the frame loop (a fault, an abort), each ends the process by the signal once the
// terminal is put back. Either way the shell gets its terminal back as it was, and what the game
// stored before is in the save.
class PlaySignals : public PlayTerminal {
protected:
    struct Case {
        int signal;
        const char* fault;  // null: sent with kill; else what the frame loop meets (tests/shims)
        bool choose;        // a mode chosen (and so stored) first
    };
    void Check(const Case& c) {
        const std::string name = std::string(strsignal(c.signal)) + (c.fault != nullptr ? " (a fault)" : " (sent)");
        SCOPED_TRACE(name);
        const fs::path data = DataDir("sig" + std::to_string(c.signal));
        const fs::path trigger = data / "fault-now";
        std::string env;
        if (c.fault != nullptr)
            env = "ASAN_OPTIONS=verify_asan_link_order=0:handle_abort=0 LD_PRELOAD='" + std::string(TQ_FAULT_SHIM) + "' TQ_FAULT=" + c.fault +
                  " TQ_FAULT_TRIGGER='" + trigger.string() + "'";
        Start(data, 80, 24, env);
        if (c.choose) {
            ASSERT_TRUE(Choose("Modes", "Choose a mode"));
            ASSERT_TRUE(Choose("Drift", R"(Loading\.\.\.|ADVERTISEMENT|\[.\] Next)"));
        } else {
            ASSERT_TRUE(WaitUntil(OnMainMenu, "the main menu"));
        }
        if (c.fault != nullptr) {
            std::ofstream(trigger) << "now\n";
        } else {
            const int pid = PlayPid();
            ASSERT_GT(pid, 0);
            ASSERT_EQ(kill(pid, c.signal), 0);
        }
        ASSERT_TRUE(WaitFor("ECHO=o"));
        const std::string screen = Screen();
        EXPECT_NE(screen.find("EXIT=" + std::to_string(128 + c.signal)), std::string::npos) << screen;
        EXPECT_NE(screen.find("TTY=cooked"), std::string::npos) << screen;
        EXPECT_NE(screen.find("ECHO=on"), std::string::npos) << screen;
        auto save = Save(data);
        ASSERT_TRUE(save);
        if (c.choose) {
            EXPECT_EQ(save->GetInt("selectedMode", -1), 1);
        }
    }
};

TEST_F(PlaySignals, SentByAnotherProcessEachEndsThePlayAsAQuitDoes) {
    for (const Case& c : {Case{SIGQUIT, nullptr, true}, Case{SIGUSR1, nullptr, false}, Case{SIGPIPE, nullptr, false},
                          Case{SIGABRT, nullptr, false}, Case{SIGSEGV, nullptr, false}})
        Check(c);
}

TEST_F(PlaySignals, AFaultInTheFrameLoopPutsTheTerminalBackBeforeTheProcessEnds) {
    for (const Case& c : {Case{SIGABRT, "abort", true}, Case{SIGSEGV, "segv", true}, Case{SIGBUS, "bus", true}, Case{SIGFPE, "fpe", true}})
        Check(c);
}

}  // namespace
