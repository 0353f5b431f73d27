// `torquelle play` as a player meets it, in a real pseudo-terminal (tmux_session.h): a whole session,
// and the signals that end one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/cli/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tq_test::Result;
using tq_test::Shell;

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

class PlayTerminal : public tq_test::TmuxSession {};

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
    // (The wheel's picture may go on to the right of the profile's lines.)
    static const std::regex totals(R"(\n (?:Gold|Energy|Life|Money|Gem\d) (\d+)(?=[ \n]))");
    auto sumOfTotals = [&](const std::string& s) {
        long sum = 0;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), totals); it != std::sregex_iterator(); ++it)
            sum += std::stol((*it)[1].str());
        return std::optional<long>(sum);
    };
    // (Its totals are read once the profile shows: a fresh save starts with gold.)
    ASSERT_TRUE(Choose("Prize Wheel", R"(\n Gold [1-9][\s\S]*Spin cost [1-9][\s\S]*\[[^ ]\] Spin)"));
    screen = Screen();
    const std::optional<long> cost = Number(screen, R"(Spin cost (\d+))");
    ASSERT_TRUE(cost) << screen;
    const std::optional<long> totalsBefore = Settled(sumOfTotals, "the profile's totals");
    ASSERT_TRUE(totalsBefore);
    static const char* const kWon = R"(You won[\s\S]*?\| (?:[a-z][a-z0-9 ]* )?(\d+) +\|[\s\S]*\[[^ ]\] Claim)";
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
