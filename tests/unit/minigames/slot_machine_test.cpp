// The slot machine: reel geometry, the sure-win steering, chance-only pulls, the charge, claims,
// the pay table, leaving, and the content rule on the number of slot types.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/scene_file.h"
#include "minigames/slot_machine/slot_machine.h"
#include "tests/unit/minigames/minigame_test_util.h"

using namespace tq;
using namespace minigametest;
using Machine = SlotMachine::MiniGameController;
using SlotMachine::Column;
using Cat = Machine::RewardEnum;

namespace {

// A test sets configure if it needs to, calls Load, and then drives the controller or a reel
// directly. The machine is built in code by Build, so game stays null and reels stays empty until
// the scene has been loaded.
struct SlotMachineTest : ::testing::Test {
    Engine engine;
    std::shared_ptr<RecordingStore> store = UseRecordingStore(engine);
    Machine* game = nullptr;
    std::vector<Column*> reels;
    // Runs at the end of Build, so it can override any default set there. It has to be assigned
    // before Load; a later assignment has no effect on a machine already built.
    std::function<void(Machine&)> configure;

    SlotMachineTest() {
        engine.CreateScene("Menu", 1);
        engine.RegisterScene(-1, "SlotMachine", [this](Scene& s, std::string&) {
            Build(s);
            return true;
        });
    }

    void Build(Scene& s) {
        Engine& e = engine;
        SceneObject* root = e.CreateObject("Machine", nullptr, &s);
        game = root->CreateComponent<Machine>();
        game->frame[MiniGameFrame::Coin].label = e.CreateObject("Coins", &root->transform())->CreateComponent<Text>();
        game->frame[MiniGameFrame::Diamond].label = e.CreateObject("Diamonds", &root->transform())->CreateComponent<Text>();
        game->priceText = e.CreateObject("Price", &root->transform())->CreateComponent<Text>();
        // The panel is created before the amount and icon because both are parented to it. It
        // starts hidden, so a test that finds it active knows the game opened it.
        game->frame.popupPanel = e.CreateObject("Popup", &root->transform());
        game->frame.popupPanel->SetActiveFlag(false);
        game->rewardTextPopup = e.CreateObject("Amount", &game->frame.popupPanel->transform())->CreateComponent<Text>();
        game->rewardImagePopup = e.CreateObject("Icon", &game->frame.popupPanel->transform())->CreateComponent<Image>();
        game->pullButton = e.CreateObject("Pull", &root->transform())->CreateComponent<Button>();
        game->pullHandle = e.CreateObject("Handle", &root->transform())->CreateComponent<Button>();
        game->rewardIconGold = "coin-icon";
        game->rewardIconDiamond = "diamond-icon";
        game->pullCost = 10;
        const Cat cats[] = {Cat::Coin, Cat::Diamond, Cat::Coin, Cat::None, Cat::Coin, Cat::Diamond, Cat::Coin};
        // Each value differs, so the popup amount identifies the type: index 0 is worth 5, index 3
        // is worth 20, index 6 is worth 35. Index 3 has no category, which gives the tests a
        // winning stop that pays nothing.
        for (int i = 0; i < 7; ++i) game->SlotTypes.push_back({cats[i], 5 * (i + 1), 100, "symbol" + std::to_string(i)});
        // If the scene is built again, pointers to the earlier reels must not remain beside the
        // new ones.
        reels.clear();
        for (int r = 0; r < 3; ++r) {
            SceneObject* strip = e.CreateObject("Reel" + std::to_string(r), &root->transform());
            auto* col = strip->CreateComponent<Column>();
            for (int i = 0; i < 7; ++i) col->rowImages.emplace_back(e.CreateObject("Cell" + std::to_string(i), &strip->transform())->CreateComponent<Image>());
            col->minShiftCount = 10;
            col->maxShiftCount = 30;
            game->rows.emplace_back(col);
            reels.push_back(col);
        }
        if (configure) configure(*game);
    }

    void Load() {
        std::string error;
        ASSERT_TRUE(engine.LoadSceneNow("SlotMachine", true, error)) << error;
        engine.Frame(1.0 / 60);
    }
    void Frames(double seconds) { engine.RunFor(seconds, 1.0 / 60); }
    // Sets the slot number and the strip height together, since the two must agree at 150 units a
    // cell: position 5 puts the strip at y -750.
    void PlaceReel(Column* c, int position) {
        c->currentSlot = position;
        c->transform().SetLocalPosition(Vec3(0, -150.0f * static_cast<float>(position), 0));
    }
    // Also true when reels is empty, so it means something only after Load.
    bool Stopped() const {
        for (Column* c : reels)
            if (!c->ColumnStopped()) return false;
        return true;
    }
};

TEST(SlotMachineRules, ReelStepsAndStopPositions) {
    // The last pair is the wrap: -900 is the seventh cell (6 x 150), and the next step returns to
    // 0 instead of going on to -1050.
    const std::pair<float, float> steps[] = {{0, -150}, {-150, -300}, {-750, -900}, {-900, 0}};
    for (const auto& [y, next] : steps) EXPECT_FLOAT_EQ(Column::StepY(y), next) << y;
    // Heights between cells go to the nearest one, and exact halves go to the even slot: -75 is
    // 0.5 cells and gives 0, -225 is 1.5 and gives 2, -375 is 2.5 and also gives 2. -440 is about
    // 2.93 and gives 3.
    const std::pair<float, int> stops[] = {{0, 0}, {-450, 3}, {-900, 6}, {-75, 0}, {-225, 2}, {-375, 2}, {-440, 3}};
    for (const auto& [y, slot] : stops) EXPECT_EQ(Column::SlotAt(y), slot) << y;
}

TEST_F(SlotMachineTest, StartShowsThePriceLoadsThePurseAndDressesTheReels) {
    Load();
    EXPECT_EQ(game->priceText->text, "10");
    EXPECT_EQ(game->frame[MiniGameFrame::Coin].total, 100);
    // The order matters here: the starting purse is written first and the save follows it.
    EXPECT_EQ(store->ops.front(), "set totalCoin=100");
    EXPECT_EQ(store->ops[1], "save");
    // Cell 4 shows the symbol of type 4 on each reel, so a stop position can be used directly as
    // an index into SlotTypes.
    for (Column* c : reels) EXPECT_EQ(c->rowImages[4]->sprite, "symbol4");
    Frames(0.6);
    EXPECT_EQ(game->frame[MiniGameFrame::Coin].label->text, "100");
    // The default of -1 tells a stored zero from a key that was never written.
    EXPECT_EQ(store->GetInt("totalDiamond", -1), 0);
}

TEST_F(SlotMachineTest, ASureWinFromPositionFiveToTwoTakesTwentyFiveStepsAndTwoAndAHalfSeconds) {
    Load();
    Column* c = reels[0];
    PlaceReel(c, 5);
    // The upper bound is exclusive, so the range 23 to 24 leaves 23 as the one possible draw and
    // makes the spin repeatable.
    c->minShiftCount = 23;
    c->maxShiftCount = 24;
    // Choosing the target by hand skips CheckResults, so this exercises the steering of a single
    // reel with no charge and no random choice of type.
    game->nextSlotSelected = true;
    game->nextSlotIndex = 2;
    c->StartRotating();
    EXPECT_EQ(c->randomShiftCount, 23);
    // From 5 to 2 going forward is 7 - 5 + 2 = 4 cells. Three full turns add 21, giving 25 steps,
    // and (5 + 25) mod 7 = 2 confirms the stop.
    EXPECT_EQ(c->cellCount, 4);
    EXPECT_EQ(c->randomValue, 25);
    EXPECT_FALSE(c->ColumnStopped());
    // At 0.1 s a step the 25th step falls at 2.5 s, so the checks at 2.45 s and 2.55 s bracket it.
    Frames(2.45);
    EXPECT_FALSE(c->ColumnStopped());
    Frames(0.1);
    EXPECT_TRUE(c->ColumnStopped());
    EXPECT_EQ(c->currentSlot, 2);
    EXPECT_FLOAT_EQ(c->transform().localPosition().y, -300);
}

TEST_F(SlotMachineTest, ChanceRatioHundredAlwaysPaysTheChosenType) {
    configure = [](Machine& m) {
        m.chanceRatio = 100;
        // The numbers rise to 100 in gaps of 14, 14, 14, 15, 14, 14 and 15, rather than being a
        // separate chance for each type.
        const int thresholds[] = {14, 28, 42, 57, 71, 85, 100};
        for (int i = 0; i < 7; ++i) m.SlotTypes[static_cast<std::size_t>(i)].rewardChance = thresholds[i];
    };
    Load();
    // Twelve pulls cost 120, more than the starting 100, and wins may be diamonds or nothing. The
    // larger purse keeps a refused pull from ending the run.
    game->frame[MiniGameFrame::Coin].total = 1000;
    std::set<int> chosenTypes;
    for (int pull = 0; pull < 12; ++pull) {
        game->CheckResults();
        EXPECT_TRUE(game->nextSlotSelected);
        EXPECT_FALSE(game->pullButton->IsInteractable());
        const int chosen = game->nextSlotIndex;
        chosenTypes.insert(chosen);
        Frames(4.3);  // at most 13 + 28 steps of 0.1 s
        // The checks below read final positions, so the test stops here if a reel is still
        // turning. The longest spin of 41 steps takes 4.1 s, which leaves 0.2 s to spare.
        ASSERT_TRUE(Stopped()) << pull;
        for (Column* c : reels) EXPECT_EQ(c->currentSlot, chosen) << pull;
        Frames(0.6);
        EXPECT_TRUE(game->frame.popupPanel->activeOwn()) << pull;
        EXPECT_EQ(game->rewardTextPopup->text, std::to_string(5 * (chosen + 1)));
        // The claim is what turns the pull controls back on, as the next two lines check, so it
        // comes before the next pull.
        game->ClaimReward();
        EXPECT_TRUE(game->pullButton->IsInteractable());
        EXPECT_TRUE(game->pullHandle->IsInteractable());
        // Each pull starts from where the reels stopped; vary the starts.
        PlaceReel(reels[1], (pull * 3) % 7);
    }
    // Guards against a choice that keeps landing on the same one or two types, which the per-pull
    // checks above would not notice.
    EXPECT_GT(chosenTypes.size(), 2u);
}

TEST_F(SlotMachineTest, ChanceRatioZeroPaysOnlyWhenTheReelsHappenToMatch) {
    configure = [](Machine& m) {
        m.chanceRatio = 0;
        for (auto& t : m.SlotTypes) t.rewardChance = 0;
    };
    Load();
    Frames(0.6);
    // The range 3 to 4 fixes each spin at three steps. All reels start at 0, so they match at 3
    // without any steering.
    for (Column* c : reels) {
        c->minShiftCount = 3;
        c->maxShiftCount = 4;
    }
    game->CheckResults();
    EXPECT_FALSE(game->nextSlotSelected);
    // The cost is taken when the pull starts, before the outcome is known: 100 - 10 = 90.
    EXPECT_EQ(game->frame[MiniGameFrame::Coin].total, 90);
    Frames(0.5);
    ASSERT_TRUE(Stopped());
    for (Column* c : reels) EXPECT_EQ(c->currentSlot, 3);
    Frames(0.6);
    EXPECT_TRUE(game->frame.popupPanel->activeOwn());
    // With no type chosen beforehand, the matching stop itself becomes the index that the claim
    // pays from.
    EXPECT_EQ(game->nextSlotIndex, 3);
    EXPECT_EQ(game->rewardTextPopup->text, "20");
    game->ClaimReward();  // type 3 is None: nothing paid
    EXPECT_TRUE(Logged(engine, std::string(MiniGameFrame::kNoCategoryForSlot) + "3"));
    EXPECT_EQ(game->frame[MiniGameFrame::Coin].total, 90);

    // Reels that stop apart pay nothing and free the pull controls.
    reels[2]->minShiftCount = 4;
    // The third reel now takes four steps from 3 and wraps to 0, while the others take three and
    // stop at 6, so the result cannot match.
    reels[2]->maxShiftCount = 5;
    game->CheckResults();
    Frames(0.7);
    ASSERT_TRUE(Stopped());
    EXPECT_NE(reels[2]->currentSlot, reels[0]->currentSlot);
    EXPECT_FALSE(game->frame.popupPanel->activeOwn());
    EXPECT_TRUE(game->pullButton->IsInteractable());
    EXPECT_EQ(game->frame[MiniGameFrame::Coin].total, 80);
}

TEST_F(SlotMachineTest, TooFewCoinsOrTurningReelsChargeNothing) {
    Load();
    Frames(0.6);
    // One coin below the price of 10, the nearest total that must be refused. It is set directly
    // on the frame, so the label and the store still hold 100, and the checks below show that a
    // refused pull updates neither.
    game->frame[MiniGameFrame::Coin].total = 9;
    game->CheckResults();
    EXPECT_TRUE(Logged(engine, MiniGameFrame::kNotEnoughGold));
    EXPECT_EQ(game->frame[MiniGameFrame::Coin].total, 9);
    EXPECT_FALSE(game->pullButton->IsInteractable());
    EXPECT_FALSE(game->pullHandle->IsInteractable());
    Frames(1);
    EXPECT_EQ(game->frame[MiniGameFrame::Coin].label->text, "100");
    EXPECT_EQ(store->GetInt("totalCoin"), 100);
    EXPECT_TRUE(Stopped());

    game->frame[MiniGameFrame::Coin].total = 100;
    // Called directly, so it does not matter that the refused pull left both buttons off. The
    // first call charges and sets the reels turning; the second must be turned away by the turning
    // reels, since 90 coins would cover another pull.
    game->SpinSlots();
    EXPECT_EQ(game->frame[MiniGameFrame::Coin].total, 90);
    game->SpinSlots();  // a reel still turns
    EXPECT_EQ(game->frame[MiniGameFrame::Coin].total, 90);
}

TEST_F(SlotMachineTest, ADoubledDiamondClaimOfFivePaysTen) {
    Load();
    game->SlotTypes[1].rewardValue = 5;
    // No spin is needed: the claim finds its reward from this index and the type table.
    game->nextSlotIndex = 1;
    game->frame.popupPanel->SetActiveFlag(true);
    game->DoubleReward();
    EXPECT_EQ(game->frame[MiniGameFrame::Diamond].total, 10);
    EXPECT_EQ(game->frame.rewardMultiplier, 1);
    EXPECT_FALSE(game->frame.popupPanel->activeOwn());
    // A second, plain claim shows that the doubling did not carry over: 10 + 5 = 15, where a
    // multiplier still at 2 would give 20.
    game->ClaimReward();
    EXPECT_EQ(game->frame[MiniGameFrame::Diamond].total, 15);
    Frames(0.6);
    EXPECT_EQ(store->GetInt("totalDiamond"), 15);
    EXPECT_EQ(game->frame[MiniGameFrame::Diamond].label->text, "15");

    // A stop position past a short table pays nothing and reads nothing.
    game->SlotTypes.resize(2);
    // Only indices 0 and 1 remain after the resize, so 5 lies past the end and must be caught
    // before the table is read.
    game->nextSlotIndex = 5;
    game->ClaimReward();
    EXPECT_TRUE(Logged(engine, std::string(MiniGameFrame::kNoCategoryForSlot) + "5"));
    EXPECT_EQ(game->frame[MiniGameFrame::Diamond].total, 15);
}

TEST_F(SlotMachineTest, PayTableShowsEachTypeAndToleratesMissingRows) {
    configure = [](Machine& m) {
        m.showRewardListTable = true;
        m.rewardTablePanel = m.engine().CreateObject("Table", &m.transform());
        m.rewardTablePanel->SetActiveFlag(false);
        // Types 4 to 6 get no row, so filling the table has to stop at the shorter of the two
        // lists.
        for (int i = 0; i < 4; ++i) {  // fewer rows than slot types
            Machine::RewarTable row;
            for (int k = 0; k < 3; ++k)
                row.rewardImages.emplace_back(
                    m.engine().CreateObject("I", &m.rewardTablePanel->transform())->CreateComponent<Image>());
            row.rewardText = m.engine().CreateObject("T", &m.rewardTablePanel->transform())->CreateComponent<Text>();
            row.rewardCurrencyIcon = m.engine().CreateObject("C", &m.rewardTablePanel->transform())->CreateComponent<Image>();
            // A marker value: if it is still there after loading, the controller left the icon
            // alone, which is what row 3 must show for a type without a category.
            row.rewardCurrencyIcon->sprite = "unchanged";
            m.RewardListTable.push_back(row);
        }
    };
    Load();
    EXPECT_TRUE(game->rewardTablePanel->activeOwn());
    const auto& rows = game->RewardListTable;
    EXPECT_EQ(rows[1].rewardImages[2]->sprite, "symbol1");
    EXPECT_EQ(rows[1].rewardText->text, "=10");
    EXPECT_EQ(rows[0].rewardCurrencyIcon->sprite, "coin-icon");
    EXPECT_EQ(rows[1].rewardCurrencyIcon->sprite, "diamond-icon");
    EXPECT_EQ(rows[3].rewardCurrencyIcon->sprite, "unchanged");  // None
}

TEST_F(SlotMachineTest, LeavingLogsAndUnloadsAfterSixTenthsOfRealTime) {
    Load();
    // With game time stopped, a delay counted in scaled time would not end, so the unload below
    // shows that the wait runs on real time.
    engine.time().SetScale(0);
    game->UnloadMiniGameWithAd();
    EXPECT_TRUE(Logged(engine, "Unloading Scene"));
    Frames(0.5);
    EXPECT_NE(engine.FindLoadedScene("SlotMachine"), nullptr);
    // Brings the wait to 0.65 s, just past the 0.6 s delay, after the check at 0.5 s found the
    // scene still loaded.
    Frames(0.15);
    EXPECT_EQ(engine.FindLoadedScene("SlotMachine"), nullptr);
    // Leaving also puts the time scale back to 1, so the stop does not outlast the mini-game.
    EXPECT_EQ(engine.time().gameTimeScale, 1);
}

// The content check: a machine whose slot types do not fill the seven reel positions is reported.
std::string MachineScene(int slotTypes, int reelCount) {
    std::string types, rows, reelObjects;
    for (int i = 0; i < slotTypes; ++i) types += std::string(i ? "," : "") + R"({"rewardCategory": "Coin", "rewardValue": 5})";
    for (int i = 0; i < reelCount; ++i) {
        // These paths must match the object names built on the next line, as the controller's rows
        // refer to the reels by scene path.
        rows += std::string(i ? "," : "") + "\"/Machine/Reel" + std::to_string(i) + "\"";
        // The comma always comes first because the Pad child precedes the reels in the list; with
        // no reels the JSON is still valid.
        reelObjects += std::string(",") + R"({"name": "Reel)" + std::to_string(i) + R"(", "components": [{"type": "SlotMachine.Column"}]})";
    }
    return R"({"scene": "SlotMachine", "objects": [{"name": "Machine", "components": [{"type": "SlotMachine.MiniGameController", "SlotTypes": [)" +
           types + R"(], "rows": [)" + rows + R"(]}], "children": [{"name": "Pad"})" + reelObjects + "]}]}";
}

TEST(SlotMachineContent, TheCheckReportsAMachineWithoutSevenSlotTypesOrThreeReels) {
    // The baseline: this minimal scene raises no errors, so each error in the cases below comes
    // from the changed count alone.
    EXPECT_TRUE(CheckContentFiles({{"scenes/SlotMachine.json", MachineScene(7, 3)}}).empty());
    struct Case {
        int types, reels;
        const char* field;
        const char* part;
    };
    // Each case breaks one count and leaves the other right, so exactly one error is expected. Too
    // many types is as wrong as too few, and an empty list is reported too.
    const Case cases[] = {{6, 3, "SlotTypes", "found 6"}, {8, 3, "SlotTypes", "found 8"}, {0, 3, "SlotTypes", "found 0"}, {7, 2, "rows", "found 2"}};
    for (const auto& c : cases) {
        const auto errors = CheckContentFiles({{"scenes/SlotMachine.json", MachineScene(c.types, c.reels)}});
        ASSERT_EQ(errors.size(), 1u) << c.types << " types, " << c.reels << " reels: " << FormatContentErrors(errors);
        EXPECT_EQ(errors[0].file, "scenes/SlotMachine.json");
        EXPECT_EQ(errors[0].objectPath, "/Machine");
        EXPECT_EQ(errors[0].component, "SlotMachine.MiniGameController");
        EXPECT_EQ(errors[0].field, c.field);
        EXPECT_NE(errors[0].message.find(c.part), std::string::npos) << errors[0].message;
    }
}

}  // namespace
