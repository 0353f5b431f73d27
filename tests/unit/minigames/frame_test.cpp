// The mini-game frame's shared rules: loading totals with defaults and the early flush, the
// count-up on either clock, the chance pick, payments at the limits, grouped numbers; the frame a
// controller owns, whose fields are the controller's own to scenes, scripts and copies; and the
// menu entry that opens a game over the menu and brings the menu back when the game unloads.
#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "minigames/common/controller_frame.h"
#include "minigames/common/mini_game_entry.h"
#include "minigames/common/mini_game_frame.h"
#include "tests/unit/minigames/minigame_test_util.h"

using namespace tq;
using namespace minigametest;

namespace {

// A component that keeps two totals, as a controller's frame does.
class Purse : public Component {
public:
    TQ_TYPE_NAME("Test.MiniGamePurse")
    MiniGameFrame::Totals totals{MiniGameFrame::StoredTotal(MiniGameFrame::Gold), MiniGameFrame::StoredTotal(MiniGameFrame::Gem1)};
    // The order of the initialiser above fixes these indexes: Gold is entry 0 and Gem1 entry 1.
    // The operations the tests expect from the store follow the same order.
    MiniGameFrame::StoredTotal& gold() { return totals[0]; }
    MiniGameFrame::StoredTotal& gem() { return totals[1]; }
    static void Bind(ClassBinder<Purse>&) {}
};
TQ_REGISTER(Purse);

struct FrameTest : ::testing::Test {
    Engine engine;
    // Members initialise from top to bottom, so the engine exists before its scene, and the
    // recording store is in use before the purse is created.
    Scene& scene = engine.CreateScene("Game");
    std::shared_ptr<RecordingStore> store = UseRecordingStore(engine);
    Purse* purse = engine.CreateObject("Controller")->CreateComponent<Purse>();
    FrameTest() {
        purse->gold().label = AddText(engine, "Gold");
        purse->gem().label = AddText(engine, "Gem");
    }
};

TEST_F(FrameTest, FirstVisitWritesDefaultsFlushingTheMainCurrencyAtOnce) {
    MiniGameFrame::LoadTotals(engine, purse->totals);
    // Gold's default is followed by a save of its own; Gem1's waits for the save that ends the
    // load. The second visit, which writes no defaults, shows that closing save alone.
    EXPECT_EQ(store->ops, (std::vector<std::string>{"set totalGold=100", "save", "set totalGem1=0", "save"}));
    EXPECT_EQ(purse->gold().total, 100);

    // A later visit reads what is stored and flushes once.
    store->SetInt("totalGold", 7);
    store->SetInt("totalGem1", 3);
    // Drops what the first visit recorded, so that the comparison below sees the second load by
    // itself.
    store->ops.clear();
    MiniGameFrame::LoadTotals(engine, purse->totals);
    EXPECT_EQ(store->ops, (std::vector<std::string>{"save"}));
    EXPECT_EQ(purse->gold().total, 7);
    EXPECT_EQ(purse->gem().total, 3);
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
    // Zero and negative totals count as stored values, not as missing ones. The lowest int is
    // spelt as a subtraction because 2147483648 does not fit an int before the minus sign applies.
    for (const auto& [stored, expected] : cases) {
        store->Set("totalGold", stored);
        MiniGameFrame::LoadTotals(engine, purse->totals);
        // The stored 2.5 gives the default 100, not a truncated 2.
        EXPECT_EQ(purse->gold().total, expected) << StoredValueForLog(stored);
        EXPECT_EQ(store->Get("totalGold"), std::optional<StoredValue>(stored)) << "the load leaves a stored value alone";
    }
    EXPECT_EQ(CountLog(engine, "totalGold", LogLevel::Error), 0);
}

TEST_F(FrameTest, TotalsAreStoredAtOnceAndTheRealTimeCountUpShowsThemInHalfASecondWithTimeStopped) {
    purse->gold().total = 100;
    purse->gem().total = 40;
    // With game time stopped, the count-up can move only if it reads the real clock.
    engine.time().SetScale(0);
    engine.Frame(1.0 / 60);
    MiniGameFrame::StoreAndCountUp(*purse, purse->totals);
    // One commit for the claim's totals, made durable once.
    const std::vector<std::string> stored{"set totalGold=100", "set totalGem1=40", "save"};
    EXPECT_EQ(store->ops, stored);
    // previous starts at 0, so the label reads 0 before a frame has passed since the start.
    EXPECT_EQ(purse->gold().label->text, "0");
    engine.RunFor(0.25, 1.0 / 60);
    const int midway = std::stoi(purse->gold().label->text);
    // Halfway through the half second the label should be near 50. The wide bounds leave room for
    // where the frames fall.
    EXPECT_GT(midway, 30);
    EXPECT_LT(midway, 70);
    // Brings the run to 0.52 s, just past the end of the count-up.
    engine.RunFor(0.27, 1.0 / 60);
    EXPECT_EQ(purse->gold().label->text, "100");
    EXPECT_EQ(purse->gem().label->text, "40");
    // A finished count-up moves previous up to the total, so the next one starts from 100 and not
    // from 0.
    EXPECT_EQ(purse->gold().previous, 100);
    EXPECT_EQ(store->ops, stored);  // the count-up itself stores nothing
}

TEST_F(FrameTest, GameTimeCountUpStandsStillAtTimeScaleZero) {
    purse->gold().total = 100;
    engine.time().SetScale(0);
    engine.Frame(1.0 / 60);
    // The second option, false here, is the one the next test turns on to skip unchanged totals
    // during the count.
    purse->StartRoutine(MiniGameFrame::CountUp(purse->engine(), &purse->totals, {MiniGameFrame::Clock::Game, false}));
    // Two seconds of frames are four times the count-up's length, yet at scale zero none of them
    // moves it.
    engine.RunFor(2, 1.0 / 60);
    EXPECT_EQ(purse->gold().label->text, "0");
    engine.time().SetScale(1);
    engine.RunFor(0.55, 1.0 / 60);
    EXPECT_EQ(purse->gold().label->text, "100");
}

TEST_F(FrameTest, ChangedOnlyCountUpLeavesUnchangedLabelsAlone) {
    // Total equals previous for gold, so it counts as unchanged; the gem's total goes from 0 to 10
    // and does count up.
    purse->gold().total = 50;
    purse->gold().previous = 50;
    purse->gem().total = 10;
    purse->gold().label->text = "scene text";
    purse->StartRoutine(MiniGameFrame::CountUp(purse->engine(), &purse->totals, {MiniGameFrame::Clock::Real, true}));
    // 0.2 s is still inside the count-up; the further 0.4 s below takes it past its end at 0.5 s.
    engine.RunFor(0.2, 1.0 / 60);
    EXPECT_EQ(purse->gold().label->text, "scene text");
    engine.RunFor(0.4, 1.0 / 60);
    EXPECT_EQ(purse->gold().label->text, "50");  // the final step shows every total
    EXPECT_EQ(purse->gem().label->text, "10");
}

// A controller reduced to its frame. Its categories are numbered unlike the currency table's
// order, and Star is one it keeps no total of.
class FramedGame : public Component {
public:
    TQ_TYPE_NAME("Test.FramedGame")
    enum class RewardEnum { None = 0, Gem1 = 1, Gold = 2, Star = 3 };
    // Found through the enum argument's own class; the pointer carries only the type. A name's
    // position in the list must equal its enumerator's value, so the two have to change together.
    friend std::vector<std::string> EnumNamesOf(RewardEnum*) { return {"None", "Gem1", "Gold", "Star"}; }
    // This order is also the order in which the frame's fields are published: the gold field comes
    // before the gem one within each group.
    static constexpr const MiniGameFrame::Currency* kTotals[] = {&MiniGameFrame::Gold, &MiniGameFrame::Gem1};
    static constexpr MiniGameFrame::FrameSetup kFrame{kTotals};
    MiniGameFrame::ControllerFrame frame{kFrame};
    // Publishes the frame's fields as fields of FramedGame itself, reached through the member
    // pointer, so scripts name totalGold and not a path through frame.
    static void Bind(ClassBinder<FramedGame>& b) { MiniGameFrame::ControllerFrame::Bind(b, &FramedGame::frame, kFrame); }
};
TQ_REGISTER(FramedGame);

TEST_F(FrameTest, TheFramesFieldsAreTheControllersOwnToScriptsAndCopies) {
    const TypeInfo& info = Registry::Of<FramedGame>();
    std::vector<std::string> names;
    for (const FieldInfo& f : info.fields) names.push_back(f.name);
    // The whole list is compared, order included: the keys, totals, previous values and labels for
    // each currency, then the fields shared by the frame.
    EXPECT_EQ(names, (std::vector<std::string>{"goldString", "gem1String", "totalGold", "totalGem1", "previousGold", "previousGem1",
                                               "totalGoldText", "totalGem1Text", "rewardMultiplier", "popupPanel", "confetiEffect"}));

    SceneObject* root = engine.CreateObject("Game");
    auto* game = root->CreateComponent<FramedGame>();
    std::string error;
    ASSERT_TRUE(info.FindField("totalGem1")->set(game, Value(std::int64_t{42}), {}, error)) << error;
    // Changes the key the gem total is stored under. The copy made below inherits it, which the
    // load at the end relies on.
    ASSERT_TRUE(info.FindField("gem1String")->set(game, Value(std::string("gems")), {}, error)) << error;
    EXPECT_EQ(game->frame[MiniGameFrame::Gem1].total, 42);
    EXPECT_EQ(info.FindField("totalGem1")->get(game).AsInt(), 42);
    // The label is made first and the popup second, both under the root, so that they are copied
    // with it and stand at child 0 and child 1 below.
    game->frame[MiniGameFrame::Gold].label = AddText(engine, "Gold", &root->transform());
    game->frame.popupPanel = engine.CreateObject("Popup", &root->transform());

    // A copy's frame points at the copy's own label and popup, and keeps the copied values.
    SceneObject* copy = engine.CopyObject(*root);
    auto* copied = copy->ComponentOn<FramedGame>();
    ASSERT_NE(copied, nullptr);
    // A reference into the copied tree must be moved to the matching child; if it still pointed at
    // the original, the copy would write on the other game's label.
    EXPECT_EQ(copied->frame[MiniGameFrame::Gold].label.get(), copy->transform().GetChild(0).object().ComponentOn<Text>());
    EXPECT_EQ(copied->frame.popupPanel.get(), &copy->transform().GetChild(1).object());
    EXPECT_EQ(copied->frame[MiniGameFrame::Gem1].total, 42);
    EXPECT_EQ(copied->frame[MiniGameFrame::Gem1].key, "gems");

    // Loading reads under the key the scene set.
    store->SetInt("gems", 7);
    copied->frame.GetPlayerProgress(*copied);
    EXPECT_EQ(copied->frame[MiniGameFrame::Gem1].total, 7);
    // The copy's load replaced its own 42 with 7; the original's total is separate and stays.
    EXPECT_EQ(game->frame[MiniGameFrame::Gem1].total, 42);
}

TEST_F(FrameTest, ClaimsPayByCategoryNameAndADoubleOnlyTheNextClaim) {
    using Cat = FramedGame::RewardEnum;
    auto* game = engine.CreateObject("Game")->CreateComponent<FramedGame>();
    MiniGameFrame::ControllerFrame& frame = game->frame;
    // The address itself is compared: a payment goes through this pointer, so it must be the
    // frame's own total and not a copy.
    EXPECT_EQ(frame.TotalOf(Cat::Gold), &frame[MiniGameFrame::Gold].total);
    EXPECT_EQ(frame.TotalOf(Cat::Gem1), &frame[MiniGameFrame::Gem1].total);
    EXPECT_EQ(frame.TotalOf(Cat::None), nullptr);
    EXPECT_EQ(frame.TotalOf(Cat::Star), nullptr);
    // 9 is past the end of the name list. The cast is well defined because a scoped enum has int
    // beneath it, so the lookup has to cope with such a value and return null.
    EXPECT_EQ(frame.TotalOf(static_cast<Cat>(9)), nullptr);

    // A whole claim is the payment and then FinishClaim, which runs here even when Pay refuses.
    auto claim = [&](Cat c, int amount) {
        const bool paid = frame.Pay(c, amount);
        frame.FinishClaim(*game);
        return paid;
    };
    // The claim runs inside the callback while the multiplier is 2, so it pays 5 * 2 = 10. The
    // multiplier is back at 1 afterwards, so the same claim below adds 5 and the total is 15.
    frame.DoubleReward(engine, [&] { EXPECT_TRUE(claim(Cat::Gem1, 5)); });
    EXPECT_TRUE(Logged(engine, "Rewards multiplier setted as 2"));
    EXPECT_EQ(frame.rewardMultiplier, 1);
    EXPECT_TRUE(claim(Cat::Gem1, 5));
    EXPECT_EQ(frame[MiniGameFrame::Gem1].total, 15);
    EXPECT_EQ(store->GetInt("totalGem1"), 15);  // stored by the claim's count-up, at once

    const std::size_t ops = store->ops.size();
    frame.DoubleReward(engine, [&] { EXPECT_FALSE(claim(Cat::Star, 5)); });
    // A claim that pays nothing still uses up the doubling; otherwise it would carry over to a
    // later claim.
    EXPECT_EQ(frame.rewardMultiplier, 1);
    EXPECT_EQ(frame[MiniGameFrame::Gem1].total, 15);
    EXPECT_EQ(frame[MiniGameFrame::Gold].total, 0);
    // The three operations are one set for each of the two kept totals and the save that closes
    // the commit.
    EXPECT_EQ(store->ops.size(), ops + 3);  // the same totals stored again in one commit, nothing else

    frame.CallRewardedAd(engine);
    EXPECT_EQ(CountLog(engine, MiniGameFrame::kRewardedAdHook, LogLevel::Warning), 1);
    EXPECT_EQ(frame.rewardMultiplier, 1);
}

TEST_F(FrameTest, ACurrencyTheGameDoesNotKeepIsNeitherLoadedNorStored) {
    auto* game = engine.CreateObject("Game")->CreateComponent<FramedGame>();
    // Asking for a currency outside kTotals logs an error but still gives something that can be
    // written to, so the assignment is valid and simply does not last.
    game->frame[MiniGameFrame::Star].total = 5;
    EXPECT_EQ(CountLog(engine, "keeps no Star total", LogLevel::Error), 1);
    game->frame.GetPlayerProgress(*game);
    EXPECT_FALSE(store->HasKey("totalStar"));
    // The 5 written above is gone: neither the load nor this second access brings it back.
    EXPECT_EQ(game->frame[MiniGameFrame::Star].total, 0);
}

TEST(MiniGameFrameRules, CountUpValueIsTheFlooredShareOfTheWay) {
    // The arguments are start, end and elapsed seconds of a half-second count. 0.125 s is a
    // quarter of the way, giving 25; 3 s is held at the end value; counting down from 100, 0.1 s
    // is a fifth of the way, giving 80.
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
    // Thresholds are inclusive upper bounds taken in list order: a draw of 30 picks entry 0 and 31
    // picks entry 1. When no threshold reaches the draw, as with 50 over 10 and 20 or with an
    // empty list, the previous index is returned.
    for (const auto& c : cases)
        EXPECT_EQ(MiniGameFrame::PickByChance(c.thresholds, [](int t) { return t; }, c.draw, c.previous), c.expected)
            << "draw " << c.draw << " over " << c.thresholds.size() << " entries";

    // Over every draw, 30/60/100 gives 31, 30 and 39 in 100.
    int counts[3] = {0, 0, 0};
    // The draws run from 0 to 99, so the first entry takes 0 to 30, which is 31 values, the second
    // 31 to 60 and the third 61 to 99.
    for (int r = 0; r < 100; ++r) ++counts[MiniGameFrame::PickByChance(std::vector<int>{30, 60, 100}, [](int t) { return t; }, r, 0)];
    EXPECT_EQ(counts[0], 31);
    EXPECT_EQ(counts[1], 30);
    EXPECT_EQ(counts[2], 39);
}

TEST(MiniGameFrameRules, PaymentsHoldAtTheLimitsAndNeedATotal) {
    int total = 10;
    EXPECT_TRUE(MiniGameFrame::PayReward(&total, 5, 2));
    EXPECT_EQ(total, 20);
    // Adding 1000000 * 2 would pass the top of int, so the total must stop at 2147483647 instead
    // of wrapping to a negative balance.
    total = 2147483000;
    EXPECT_TRUE(MiniGameFrame::PayReward(&total, 1000000, 2));
    EXPECT_EQ(total, 2147483647);
    // Null is what TotalOf returns for a category without a total, so the two calls can be chained
    // and the refusal reported as false.
    EXPECT_FALSE(MiniGameFrame::PayReward(nullptr, 5, 1));
}

TEST(MiniGameFrameRules, GroupedNumbers) {
    const std::pair<long long, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {2000, "2,000"}, {10000, "10,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"},
        {-9223372036854775807LL - 1, "-9,223,372,036,854,775,808"},
    };
    // The lowest long long is included because its magnitude does not fit the type, so negating it
    // before formatting would overflow.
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
        // The builder puts Close into the scene it is handed, not into the menu, so the exit
        // belongs to the game and goes when the game unloads.
        engine.RegisterScene(-1, "Game", [](Scene& s, std::string&) {
            s.engine().CreateObject("Close", nullptr, &s)->CreateComponent<MiniGameExit>();
            return true;
        });
        mainPanel = engine.CreateObject("MainPanel")->CreateComponent<Canvas>();
        topBar = engine.CreateObject("TopBar")->CreateComponent<Canvas>();
        gamesPanel = engine.CreateObject("MiniGamesPanel")->CreateComponent<Canvas>();
        // Starts hidden, so the tests can tell a panel that was hidden before a game opened from
        // one hidden by the opening.
        HidePanel(gamesPanel);
        entry = engine.CreateObject("Managers")->CreateComponent<MiniGameEntry>();
        // The entry is given the main and games panels but not the top bar. That the top bar is
        // hidden and restored as well shows it handles panels beyond its own fields.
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
    // The scene is looked for after a frame, since opening requests a load that need not be
    // finished when the call returns.
    engine.Frame(1.0 / 60);
    ASSERT_NE(engine.FindLoadedScene("Game"), nullptr);
    EXPECT_FALSE(IsPanelShown(gamesPanel));
    EXPECT_FALSE(IsPanelShown(topBar));
    EXPECT_EQ(entry->OpenScene(), "Game");

    entry->OpenMiniGame("Game");  // a second one while open is refused
    EXPECT_EQ(CountLog(engine, "is still open", LogLevel::Warning), 1);

    // Imitates a game that stopped time before it was left; without the reset on leaving, the menu
    // would stay frozen.
    engine.time().SetScale(0);
    engine.FindPath("Game:/Close")->ComponentOn<MiniGameExit>()->LeaveMiniGame();
    engine.Frame(1.0 / 60);
    EXPECT_EQ(engine.FindLoadedScene("Game"), nullptr);
    EXPECT_TRUE(IsPanelShown(gamesPanel));
    EXPECT_TRUE(IsPanelShown(topBar));
    EXPECT_FALSE(IsPanelShown(mainPanel));  // it was hidden before the game opened
    EXPECT_EQ(engine.time().gameTimeScale, 1);
    EXPECT_FALSE(entry->IsGameOpen());
}

TEST_F(EntryTest, AnUnknownOrFailedSceneLeavesTheMenuOnShow) {
    entry->OpenMiniGame("NoSuchGame");
    EXPECT_EQ(CountLog(engine, "no scene named \"NoSuchGame\"", LogLevel::Error), 1);
    // An unknown name is refused within the call, so no frame is needed before the menu is
    // checked.
    EXPECT_TRUE(IsPanelShown(mainPanel));

    engine.RegisterScene(-1, "Broken", [](Scene&, std::string& error) {
        error = "broken";
        return false;
    });
    // Broken is a registered name, so the request is accepted and the menu hides; the failure
    // appears only when the builder runs, and the menu must then come back.
    entry->OpenMiniGame("Broken");
    EXPECT_FALSE(IsPanelShown(mainPanel));
    engine.RunFrames(3, 1.0 / 60);
    EXPECT_TRUE(IsPanelShown(mainPanel));
    EXPECT_FALSE(entry->IsGameOpen());
    EXPECT_TRUE(Logged(engine, "Broken did not load"));
}

}  // namespace
