// A fixture for tests that run `torquelle play` as a player meets it: the binary runs in a real
// pseudo-terminal (a detached tmux session), the test reads the screen as text and types keys, and
// then reads the save the session left. The waits are generous and poll the screen, so a slow
// machine only makes the test slower. Nothing waits a fixed time: every step waits for what the
// screen shows. A test file derives its own fixture from TmuxSession.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "engine/sqlite_store.h"
#include "tests/unit/shell.h"

namespace tq_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kTimeout = 40;  // seconds for any one step


class TmuxSession : public ::testing::Test {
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
        // The game may still be closing its save as the server goes: try again until it is gone.
        std::error_code ec;
        for (int i = 0; i < 50 && fs::exists(root_); ++i) {
            fs::remove_all(root_, ec);
            if (fs::exists(root_)) std::this_thread::sleep_for(100ms);
        }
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
        // Killing the last session ends the server; a new session that meets it on its way out
        // is refused ("server exited unexpectedly"), and the next try starts a fresh server.
        Result r;
        for (int attempt = 0; attempt < 5; ++attempt) {
            r = Tmux("new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " -s play 'sh " +
                     script.string() + "'");
            if (r.status == 0) break;
            std::this_thread::sleep_for(200ms);
        }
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

}  // namespace tq_test
