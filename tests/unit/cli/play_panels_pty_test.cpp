// The panels of `torquelle play` in a real pseudo-terminal (tmux_session.h): a panel over another
// takes the keys, keys stay with their buttons, and mini-games are played to a paid claim and left.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "tests/unit/cli/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PlayPanels : public tq_test::TmuxSession {
protected:
    // A data directory whose save already holds coins for the menu and the slot machine.
    fs::path RichDataDir(const std::string& name) {
        const fs::path d = DataDir(name);
        auto save = Save(d);
        EXPECT_TRUE(save);
        if (save) {
            save->SetInt("Coins", 5000);
            save->SetInt("totalCoin", 2000);
        }
        return d;
    }

    // The key shown for the button labelled `label`, if it has one.
    static std::optional<char> KeyOf(const std::string& screen, const std::string& label) {
        std::smatch m;
        if (!std::regex_search(screen, m, std::regex(R"(\[([^ ])\] )" + label))) return std::nullopt;
        return m[1].str()[0];
    }
};

TEST_F(PlayPanels, ThePanelOnTopTakesTheKeysAndWhatIsUnderItHasNone) {
    Start(DataDir("daily"), 100, 30);
    // Play's key is read off the very screen that shows the menu: a box may come over it a moment later.
    std::optional<char> play;
    ASSERT_TRUE(WaitUntil([&](const std::string& s) { return OnMainMenu(s) && (play = KeyOf(s, "Play")).has_value(); }, "the main menu"));
    ASSERT_TRUE(Choose("Daily Reward", R"(\+- Daily Reward[\s\S]*\[[^ ]\] Claim)"));
    std::string screen = Screen();
    EXPECT_NE(screen.find("[ ] Play"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[ ] Mini Games"), std::string::npos) << screen;

    // Play's key is the daily panel's own now: it claims the day, and the garage stays shut.
    ASSERT_EQ(KeyOf(screen, "Claim"), play) << screen;
    Type(std::string(1, *play));
    ASSERT_TRUE(WaitFor("Claimed"));
    screen = Screen();
    EXPECT_EQ(screen.find("Engine "), std::string::npos) << screen;
    EXPECT_NE(screen.find("+- Daily Reward"), std::string::npos) << screen;

    // Esc is the panel's own Back; on the main menu, with no way back of its own, it does nothing.
    Press("Escape");
    ASSERT_TRUE(WaitUntil(OnMainMenu, "the main menu"));
    Press("Escape");
    Type("?");
    ASSERT_TRUE(WaitFor(R"(\+- Keys )"));
    Type("x");
    ASSERT_TRUE(WaitUntil(OnMainMenu, "the main menu again"));

    // The lucky wheel's purse is its own, apart from the game's coins; Esc is its Close.
    ASSERT_TRUE(Choose("Lucky Wheel", R"(\n wheel coins [\d,]+[ \n][\s\S]*\[[^ ]\] Spin)"));
    Press("Escape");
    ASSERT_TRUE(WaitUntil(OnMainMenu, "the main menu after the wheel"));
}

TEST_F(PlayPanels, GarageKeysStayPutAcrossAPurchase) {
    const fs::path data = RichDataDir("garage");
    Start(data, 100, 30);
    ASSERT_TRUE(WaitUntil(OnMainMenu, "the main menu"));
    ASSERT_TRUE(Choose("Garage", R"(Engine +\[[#-]+\][\s\S]*\[[^ ]\] Next)"));
    std::string screen = Screen();
    const std::optional<char> next = KeyOf(screen, "Next"), back = KeyOf(screen, "Back");
    ASSERT_TRUE(next && back) << screen;
    EXPECT_NE(screen.find("car 0 on show: "), std::string::npos) << screen;
    EXPECT_NE(screen.find("| mode: Checkpoint Race"), std::string::npos) << screen;

    // The next car is for sale: its Buy button appears before Next, and Next keeps its key.
    ASSERT_TRUE(Choose(">", R"(\[[^ ]\] Buy: \d+)"));
    screen = Screen();
    EXPECT_NE(screen.find("car 1 on show: "), std::string::npos) << screen;
    EXPECT_EQ(KeyOf(screen, "Next"), next) << screen;
    EXPECT_EQ(KeyOf(screen, "Back"), back) << screen;
    const std::optional<long> before = Coins(screen);
    ASSERT_TRUE(before);
    ASSERT_TRUE(Choose(R"(Buy: \d+)", [&](const std::string& s) { return Coins(s) && *Coins(s) < *before; }, "the coins to drop"));
    // The purchase's message over the garage takes the keys until it is closed.
    ASSERT_TRUE(WaitFor(R"(\+- Prompt [\s\S]*Unlocked)"));
    screen = Screen();
    EXPECT_FALSE(KeyOf(screen, "Next")) << screen;
    ASSERT_TRUE(Choose("Close", [](const std::string& s) { return s.find("+- Prompt") == std::string::npos; }, "the message to close"));
    screen = Screen();
    EXPECT_EQ(screen.find("] Buy:"), std::string::npos) << screen;
    EXPECT_EQ(KeyOf(screen, "Next"), next) << screen;
    EXPECT_EQ(KeyOf(screen, "Back"), back) << screen;
    ASSERT_TRUE(Choose("Next", "Choose a level"));
}

// The slot machine from the mini-games panel: pulls until three of a kind, the claim paid into the
// machine's own coins or diamonds, and Esc back to the panel and the menu.
TEST_F(PlayPanels, SlotMachineToAPaidClaimAndBack) {
    Start(RichDataDir("slot"), 100, 30);
    ASSERT_TRUE(WaitUntil(OnMainMenu, "the main menu"));
    ASSERT_TRUE(Choose("Mini Games", R"(\[[^ ]\] Slot Machine)"));
    ASSERT_TRUE(Choose("Slot Machine", R"(\+- Pay Table[\s\S]*\[[^ ]\] Pull)"));
    std::string screen = Screen();
    // The pay table reads beside the machine, in words, and leaves its buttons in reach.
    EXPECT_TRUE(std::regex_search(screen, std::regex(R"(\| (\w+) \1 \1 =\d+ (coin|diamond) +\|)"))) << screen;
    for (const char* label : {"Pull", "Handle", "Back"}) EXPECT_TRUE(KeyOf(screen, label)) << label << "\n" << screen;

    static const char* const kWon = R"(Three of a kind![\s\S]*?\| (coin|diamond) (\d+) +\|[\s\S]*\[[^ ]\] Claim )";
    const auto purse = [](const std::string& s, const std::string& currency) {
        return Number(s, currency == "coin" ? R"(\n Coins ([\d,]+)\b)" : R"(\n Diamonds ([\d,]+)\b)");
    };
    std::smatch m;
    ASSERT_TRUE(WaitUntil(
        [&](const std::string& s) {
            if (std::regex_search(s, m, std::regex(kWon))) return true;
            if (const auto pull = KeyOf(s, "Pull")) Type(std::string(1, *pull));
            std::this_thread::sleep_for(300ms);
            return false;
        },
        "three of a kind", 4 * tq_test::kTimeout));
    screen = Screen();
    ASSERT_TRUE(std::regex_search(screen, m, std::regex(kWon))) << screen;
    const std::string currency = m[1].str();
    const long prize = std::stol(m[2].str());
    const std::optional<long> before = purse(screen, currency);
    ASSERT_TRUE(before) << screen;
    ASSERT_TRUE(Choose("Claim ", [](const std::string& s) { return s.find("Three of a kind!") == std::string::npos; }, "the popup to close"));
    EXPECT_TRUE(WaitUntil([&](const std::string& s) { return purse(s, currency) == *before + prize; },
                          "the machine's " + currency + " to grow by " + std::to_string(prize)));

    Press("Escape");
    ASSERT_TRUE(WaitFor(R"(\[[^ ]\] Slot Machine)"));
    EXPECT_EQ(Screen().find("Pay Table"), std::string::npos);
    ASSERT_TRUE(Choose("Back", OnMainMenu, "the main menu"));
}

// The treasure hunt: every key opens a box, the popup lists what they held in words, the claim
// lands in the totals, and Esc closes the game.
TEST_F(PlayPanels, TreasureHuntToAPaidClaimAndBack) {
    Start(DataDir("hunt"), 100, 30);
    ASSERT_TRUE(WaitUntil(OnMainMenu, "the main menu"));
    ASSERT_TRUE(Choose("Mini Games", R"(\[[^ ]\] Treasure Hunt)"));
    ASSERT_TRUE(Choose("Treasure Hunt", R"(\n Gold \d+\n[\s\S]*\[[^ ]\] Box 1)"));
    static const std::regex total(R"(\n (Gold|Energy|Life|Money|Gem1|Gem2) (\d+)(?=\n))");
    const auto sum = [](const std::string& s) {
        long n = 0;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), total); it != std::sregex_iterator(); ++it) n += std::stol((*it)[2].str());
        return n;
    };
    const std::optional<long> settled = Settled([&](const std::string& s) { return std::optional<long>(sum(s)); }, "the totals");
    ASSERT_TRUE(settled);
    const long before = *settled;
    ASSERT_GT(before, 0);
    static const std::regex found(R"(You found[\s\S]*?\[[^ ]\] Claim )");
    for (int box = 1; box <= 9; ++box) {
        if (std::regex_search(Screen(), found)) break;
        const std::string label = "Box " + std::to_string(box) + R"( \*)";
        ASSERT_TRUE(Choose(label, [&](const std::string& s) { return std::regex_search(s, found) || !KeyOf(s, label); }, "box " + std::to_string(box) + " to open"));
    }
    ASSERT_TRUE(WaitFor(R"(You found[\s\S]*\[[^ ]\] Claim )"));
    // What the boxes held, each by its word and amount.
    std::string screen = Screen();
    long prizes = 0;
    static const std::regex prizeLine(R"(\| (gold|energy|life|money|gem1|gem2) (\d+) +\|)");
    for (auto it = std::sregex_iterator(screen.begin(), screen.end(), prizeLine); it != std::sregex_iterator(); ++it)
        prizes += std::stol((*it)[2].str());
    ASSERT_GT(prizes, 0) << screen;
    ASSERT_TRUE(Choose("Claim ", [](const std::string& s) { return s.find("You found") == std::string::npos; }, "the popup to close"));
    EXPECT_TRUE(WaitUntil([&](const std::string& s) { return sum(s) == before + prizes; }, "the totals to grow from " + std::to_string(before) + " by " + std::to_string(prizes)));
    Press("Escape");
    ASSERT_TRUE(WaitFor(R"(\[[^ ]\] Treasure Hunt)"));
    ASSERT_TRUE(Choose("Back", OnMainMenu, "the main menu"));
}

}  // namespace
