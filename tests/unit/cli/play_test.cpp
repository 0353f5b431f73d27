// `torquelle play` as a player meets it: the binary runs in a real pseudo-terminal (a detached tmux
// session), the test reads the screen as text and types keys, and then reads the save the session
// left. The waits are generous and poll the screen, so a slow machine only makes the test slower.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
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

    // A fresh data directory whose ads answer and close quickly, so the session moves on fast.
    fs::path DataDir(const std::string& name) {
        const fs::path d = root_ / name;
        fs::create_directories(d);
        std::ofstream(d / "ads.json") << R"({"latency": 0.2, "display": 1})";
        return d;
    }

    Result Tmux(const std::string& args) { return Shell("tmux -S '" + socket_ + "' -f /dev/null " + args + " 2>&1"); }

    // Runs play in a new terminal of the given size; afterwards the shell reports the exit status
    // and whether the terminal is back in its ordinary (line-editing, echoing) mode.
    void Start(const fs::path& data, int width, int height) {
        const fs::path script = root_ / "play.sh";
        std::ofstream(script) << "cd '" << TQ_SOURCE_DIR << "' && '" << TQ_TORQUELLE_BIN << "' play --data-dir '" << data.string()
                              << "' --content content\n"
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

    // Presses the button labelled `label` by the hotkey the screen shows until the screen matches
    // `expect`. A press is repeated only when, some seconds on, nothing has come of it and the
    // button is still there to press (a key that came while an ad covered the screen is lost).
    bool Choose(const std::string& label, const std::string& expect) {
        const std::regex key(R"(\[(.)\] )" + label), done(expect);
        std::optional<std::chrono::steady_clock::time_point> pressed;
        return WaitUntil(
            [&](const std::string& screen) {
                if (std::regex_search(screen, done)) return true;
                std::smatch m;
                const auto now = std::chrono::steady_clock::now();
                if ((!pressed || now - *pressed > 8s) && std::regex_search(screen, m, key)) {
                    Type(m[1].str());
                    pressed = now;
                }
                return false;
            },
            "a press of " + label + " to show /" + expect + "/", 2 * kTimeout);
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

TEST_F(PlayTerminal, BootMenuLevelDrivePauseResumeQuit) {
    const fs::path data = DataDir("data");
    Start(data, 100, 30);
    ASSERT_TRUE(WaitFor("TORQUELLE"));

    // The menu: modes, a mode, the garage (its car's bars), a level.
    ASSERT_TRUE(Choose("Modes", "Choose a mode"));
    ASSERT_TRUE(Choose("Checkpoint Race", R"(Engine +\[[#-]+\][\s\S]*\[.\] Next)"));
    ASSERT_TRUE(Choose("Next", "Choose a level"));
    ASSERT_TRUE(Choose(R"(1\b)", " Gameplay \\| "));

    // The level: its HUD with the pause button, and the car on the map.
    ASSERT_TRUE(WaitFor(R"( Gameplay \| coins \d+ \| time x1 \| \d+ fps \| -?\d+ km/h)"));
    ASSERT_TRUE(WaitFor(R"(\[.\] II)"));

    // Hold the throttle until the car runs; it faces up the map. Then brake to a stop.
    std::string screen;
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

}  // namespace
