// The mini-game frame's shared rules: loading totals with defaults and the early flush, the
// count-up on either clock, the chance pick, payments at the limits, grouped numbers, and the
// menu entry that opens a game over the menu and brings the menu back when the game unloads.
#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "minigames/common/mini_game_entry.h"
#include "minigames/common/mini_game_frame.h"
#include "tests/unit/minigames/minigame_test_util.h"

using namespace tq;
using namespace minigametest;

namespace {

// A component that owns a purse of two totals, as a controller does.
class Purse : public Component {
public:
    TQ_TYPE_NAME("Test.MiniGamePurse")
    std::string goldString = "totalGold", gemString = "totalGem1";
    int totalGold = 0, previousGold = 0, totalGem1 = 0, previousGem1 = 0;
    Ref<Text> goldText, gemText;
    MiniGameFrame::Totals Totals() {
        return {{&goldString, 100, &totalGold, &previousGold, &goldText, true}, {&gemString, 0, &totalGem1, &previousGem1, &gemText, false}};
    }
    static void Bind(ClassBinder<Purse>&) {}
};
TQ_REGISTER(Purse);

struct FrameTest : ::testing::Test {
    Engine engine;
    Scene& scene = engine.CreateScene("Game");
    std::shared_ptr<RecordingStore> store = UseRecordingStore(engine);
    Purse* purse = engine.CreateObject("Controller")->AddComponent<Purse>();
    FrameTest() {
        purse->goldText = AddText(engine, "Gold");
        purse->gemText = AddText(engine, "Gem");
    }
};

TEST_F(FrameTest, FirstVisitWritesDefaultsFlushingTheMainCurrencyAtOnce) {
    MiniGameFrame::LoadTotals(purse->Totals());
    EXPECT_EQ(store->ops, (std::vector<std::string>{"set totalGold=100", "save", "set totalGem1=0", "save"}));
    EXPECT_EQ(purse->totalGold, 100);

    // A later visit reads what is stored and flushes once.
    store->SetInt("totalGold", 7);
    store->SetInt("totalGem1", 3);
    store->ops.clear();
    MiniGameFrame::LoadTotals(purse->Totals());
    EXPECT_EQ(store->ops, (std::vector<std::string>{"save"}));
    EXPECT_EQ(purse->totalGold, 7);
    EXPECT_EQ(purse->totalGem1, 3);
}

TEST_F(FrameTest, AStoredTotalIsReadAsStoredAndOnlyAnUnreadableOneFallsBack) {
    // A value that cannot be read as an integer plays as the default (the store warns of it).
    const std::pair<StoredValue, int> cases[] = {
        {StoredValue(std::int32_t{-30}), -30},
        {StoredValue(std::int32_t{-2147483647 - 1}), -2147483647 - 1},
        {StoredValue(std::int32_t{0}), 0},
        {StoredValue(std::string("lots")), 100},
        {StoredValue(2.5f), 100},
    };
    for (const auto& [stored, expected] : cases) {
        store->Set("totalGold", stored);
        MiniGameFrame::LoadTotals(purse->Totals());
        EXPECT_EQ(purse->totalGold, expected) << StoredValueForLog(stored);
        EXPECT_EQ(store->Get("totalGold"), std::optional<StoredValue>(stored)) << "the load leaves a stored value alone";
    }
    EXPECT_EQ(CountLog(engine, "totalGold", LogLevel::Error), 0);
}

TEST_F(FrameTest, TotalsAreStoredAtOnceAndTheRealTimeCountUpShowsThemInHalfASecondWithTimeStopped) {
    purse->totalGold = 100;
    purse->totalGem1 = 40;
    Time::SetTimeScale(0);
    engine.Frame(1.0 / 60);
    MiniGameFrame::StoreAndCountUp(*purse, purse->Totals());
    const std::vector<std::string> stored{"set totalGold=100", "save", "set totalGem1=40", "save"};
    EXPECT_EQ(store->ops, stored);
    EXPECT_EQ(purse->goldText->text, "0");
    engine.RunFor(0.25, 1.0 / 60);
    const int midway = std::stoi(purse->goldText->text);
    EXPECT_GT(midway, 30);
    EXPECT_LT(midway, 70);
    engine.RunFor(0.27, 1.0 / 60);
    EXPECT_EQ(purse->goldText->text, "100");
    EXPECT_EQ(purse->gemText->text, "40");
    EXPECT_EQ(purse->previousGold, 100);
    EXPECT_EQ(store->ops, stored);  // the count-up itself stores nothing
}

TEST_F(FrameTest, GameTimeCountUpStandsStillAtTimeScaleZero) {
    purse->totalGold = 100;
    Time::SetTimeScale(0);
    engine.Frame(1.0 / 60);
    purse->StartCoroutine(MiniGameFrame::CountUp(purse->Totals(), {MiniGameFrame::Clock::Game, false}));
    engine.RunFor(2, 1.0 / 60);
    EXPECT_EQ(purse->goldText->text, "0");
    Time::SetTimeScale(1);
    engine.RunFor(0.55, 1.0 / 60);
    EXPECT_EQ(purse->goldText->text, "100");
}

TEST_F(FrameTest, ChangedOnlyCountUpLeavesUnchangedLabelsAlone) {
    purse->totalGold = 50;
    purse->previousGold = 50;
    purse->totalGem1 = 10;
    purse->goldText->text = "scene text";
    purse->StartCoroutine(MiniGameFrame::CountUp(purse->Totals(), {MiniGameFrame::Clock::Real, true}));
    engine.RunFor(0.2, 1.0 / 60);
    EXPECT_EQ(purse->goldText->text, "scene text");
    engine.RunFor(0.4, 1.0 / 60);
    EXPECT_EQ(purse->goldText->text, "50");  // the final step shows every total
    EXPECT_EQ(purse->gemText->text, "10");
}

TEST(MiniGameFrameRules, CountUpValueIsTheFlooredShareOfTheWay) {
    EXPECT_EQ(MiniGameFrame::CountUpValue(0, 100, 0), 0);
    EXPECT_EQ(MiniGameFrame::CountUpValue(0, 100, 0.125), 25);
    EXPECT_EQ(MiniGameFrame::CountUpValue(0, 100, 0.5), 100);
    EXPECT_EQ(MiniGameFrame::CountUpValue(0, 100, 3), 100);
    EXPECT_EQ(MiniGameFrame::CountUpValue(100, 0, 0.1), 80);
    EXPECT_EQ(MiniGameFrame::CountUpValue(10, 7, 0.25), 8);  // 8.5 floors to 8
}

TEST(MiniGameFrameRules, ChancePickTakesTheFirstThresholdAtLeastTheDraw) {
    struct Case {
        std::vector<int> thresholds;
        int draw, previous, expected;
    };
    const Case cases[] = {
        {{30, 60, 100}, 0, 0, 0},  {{30, 60, 100}, 30, 0, 0}, {{30, 60, 100}, 31, 0, 1}, {{30, 60, 100}, 60, 0, 1},
        {{30, 60, 100}, 61, 0, 2}, {{30, 60, 100}, 99, 0, 2}, {{10, 20}, 50, 0, 0},      {{10, 20}, 50, 1, 1},
        {{50, 40, 100}, 45, 0, 0}, {{50, 40, 100}, 60, 0, 2},  // a threshold below the one before is never chosen
        {{}, 10, 3, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MiniGameFrame::PickByChance(c.thresholds, [](int t) { return t; }, c.draw, c.previous), c.expected)
            << "draw " << c.draw << " over " << c.thresholds.size() << " entries";

    // Over every draw, 30/60/100 gives 31, 30 and 39 in 100.
    int counts[3] = {0, 0, 0};
    for (int r = 0; r < 100; ++r) ++counts[MiniGameFrame::PickByChance(std::vector<int>{30, 60, 100}, [](int t) { return t; }, r, 0)];
    EXPECT_EQ(counts[0], 31);
    EXPECT_EQ(counts[1], 30);
    EXPECT_EQ(counts[2], 39);
}

TEST(MiniGameFrameRules, PaymentsHoldAtTheLimitsAndNeedATotal) {
    int total = 10;
    EXPECT_TRUE(MiniGameFrame::PayReward(&total, 5, 2));
    EXPECT_EQ(total, 20);
    total = 2147483000;
    EXPECT_TRUE(MiniGameFrame::PayReward(&total, 1000000, 2));
    EXPECT_EQ(total, 2147483647);
    EXPECT_FALSE(MiniGameFrame::PayReward(nullptr, 5, 1));
}

TEST(MiniGameFrameRules, GroupedNumbers) {
    const std::pair<long long, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {2000, "2,000"}, {10000, "10,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"},
        {-9223372036854775807LL - 1, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(MiniGameFrame::FormatGrouped(v), text);
}

// The menu with two panels on show and the entry, and a game scene built in code.
struct EntryTest : ::testing::Test {
    Engine engine;
    Scene& menu = engine.CreateScene("Menu", 1);
    Canvas* mainPanel = nullptr;
    Canvas* topBar = nullptr;
    Canvas* gamesPanel = nullptr;
    MiniGameEntry* entry = nullptr;
    EntryTest() {
        engine.RegisterScene(-1, "Game", [](Scene& s, std::string&) {
            Engine::Current().CreateObject("Close", nullptr, &s)->AddComponent<MiniGameExit>();
            return true;
        });
        mainPanel = engine.CreateObject("MainPanel")->AddComponent<Canvas>();
        topBar = engine.CreateObject("TopBar")->AddComponent<Canvas>();
        gamesPanel = engine.CreateObject("MiniGamesPanel")->AddComponent<Canvas>();
        HidePanel(gamesPanel);
        entry = engine.CreateObject("Managers")->AddComponent<MiniGameEntry>();
        entry->mainPanel = mainPanel;
        entry->miniGamesPanel = gamesPanel;
        engine.Frame(1.0 / 60);
    }
};

TEST_F(EntryTest, AGameOpensOverTheHiddenMenuAndLeavingShowsItAgainAtTimeScaleOne) {
    entry->OpenMiniGamesPanel();
    EXPECT_TRUE(IsPanelShown(gamesPanel));
    EXPECT_FALSE(IsPanelShown(mainPanel));
    entry->OpenMiniGame("Game");
    engine.Frame(1.0 / 60);
    ASSERT_NE(engine.FindLoadedScene("Game"), nullptr);
    EXPECT_FALSE(IsPanelShown(gamesPanel));
    EXPECT_FALSE(IsPanelShown(topBar));
    EXPECT_EQ(entry->OpenScene(), "Game");

    entry->OpenMiniGame("Game");  // a second one while open is refused
    EXPECT_EQ(CountLog(engine, "is still open", LogLevel::Warning), 1);

    Time::SetTimeScale(0);
    engine.FindPath("Game:/Close")->GetComponent<MiniGameExit>()->LeaveMiniGame();
    engine.Frame(1.0 / 60);
    EXPECT_EQ(engine.FindLoadedScene("Game"), nullptr);
    EXPECT_TRUE(IsPanelShown(gamesPanel));
    EXPECT_TRUE(IsPanelShown(topBar));
    EXPECT_FALSE(IsPanelShown(mainPanel));  // it was hidden before the game opened
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(entry->IsGameOpen());
}

TEST_F(EntryTest, AnUnknownOrFailedSceneLeavesTheMenuOnShow) {
    entry->OpenMiniGame("NoSuchGame");
    EXPECT_EQ(CountLog(engine, "no scene named \"NoSuchGame\"", LogLevel::Error), 1);
    EXPECT_TRUE(IsPanelShown(mainPanel));

    engine.RegisterScene(-1, "Broken", [](Scene&, std::string& error) {
        error = "broken";
        return false;
    });
    entry->OpenMiniGame("Broken");
    EXPECT_FALSE(IsPanelShown(mainPanel));
    engine.RunFrames(3, 1.0 / 60);
    EXPECT_TRUE(IsPanelShown(mainPanel));
    EXPECT_FALSE(entry->IsGameOpen());
    EXPECT_TRUE(Logged(engine, "Broken did not load"));
}

}  // namespace
