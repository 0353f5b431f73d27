// The treasure hunt on its shipped scene: keys opening shuffled boxes, the results 2 s after the
// last key, the claim, the key limit, the leave; and the shuffle's fairness.
#include "minigames/treasure_hunt/treasure_hunt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "engine/animation_states.h"
#include "tests/unit/minigames2/shipped_scene.h"

using namespace minigames2;
using TreasureHunt::MiniGameController;
using TreasureHunt::PopupRewardItem;

namespace {

struct TreasureHuntTest : ::testing::Test {
    ShippedScene s{"TreasureHunt"};
    MiniGameController* game = nullptr;
    void SetUp() override {
        ASSERT_TRUE(s.loaded);
        game = MiniGameController::ins();
        ASSERT_NE(game, nullptr);
        s.engine.RunFor(0.6, kFrame);
    }
    // The board position that holds reward entry i.
    int PositionOf(int entry) const { return game->LootboxRewards[static_cast<std::size_t>(entry)].lootboxId; }
    std::string Box(int position) const { return "/Canvas/Board/Box" + std::to_string(position + 1); }
    tq::SceneObject* BoxCopy(int position) const { return s.Find(Box(position) + "/Container")->children().front().get(); }
    std::vector<PopupRewardItem*> Rows() const { return s.Find("/Popup/Rows")->ComponentsBelow<PopupRewardItem>(); }
};

TEST_F(TreasureHuntTest, ThreeKeysOpenThreeBoxesAndThePopupSumsThem2SecondsLater) {
    ASSERT_EQ(game->keyCount, 3);
    ASSERT_EQ(s.TextOf("/Canvas/Keys/Count"), "3");
    // Entries 0 and 1 are Gold 50 and Gold 20, entry 3 Energy 5; the second Gold box's icon shows.
    game->LootboxRewards[1].icon = "icon_gold_small";
    auto* key = s.Get<tq::AnimationStates>("/Canvas/Keys/Key");
    for (int entry : {0, 1, 3}) {
        ASSERT_TRUE(s.Press(Box(PositionOf(entry))));
        EXPECT_TRUE(key->GetBool("KeyUsed"));
        EXPECT_TRUE(s.Shown(Box(PositionOf(entry)) + "/Opened"));
    }
    EXPECT_EQ(s.LogCount("Selected lootbox contains 50 Gold"), 1);
    EXPECT_EQ(s.LogCount("Selected lootbox contains 5 Energy"), 1);
    EXPECT_EQ(s.LogCount("Player can continue to open lootboxes"), 2);  // not after the third
    EXPECT_EQ(s.TextOf("/Canvas/Keys/Count"), "0");
    EXPECT_TRUE(s.Shown("/Canvas/NoMoreKeyLabel"));
    EXPECT_TRUE(s.Shown("/Canvas/NoMoreKeyText"));
    EXPECT_EQ(BoxCopy(PositionOf(1))->ComponentOn<TreasureHunt::Lootbox>()->rewardText->text, "20");
    EXPECT_EQ(BoxCopy(PositionOf(1))->ComponentOn<tq::AnimationStates>()->CurrentState(), "Loot Box Open");

    const double wait = s.RunUntil([&] { return s.Shown("/Popup"); }, 3);
    EXPECT_NEAR(wait, 2.0, 2 * kFrame);
    EXPECT_FALSE(key->GetBool("KeyUsed"));  // the key animation ended 1 s after the last key
    EXPECT_EQ(game->openedLootboxCount, 0);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);  // Gold first, then Energy
    EXPECT_EQ(rows[0]->rewardAmount->text, "70");
    EXPECT_EQ(rows[0]->rewardIcon->sprite, "icon_gold_small");
    EXPECT_EQ(rows[1]->rewardAmount->text, "5");

    // Double: every sum twice, stored by the count-up; then a new board with the same keys (none).
    ASSERT_TRUE(s.Press("/Popup/Double"));
    EXPECT_EQ(s.LogCount("Rewards multiplier setted as 2"), 1);
    EXPECT_EQ(game->frame.rewardMultiplier, 1);
    EXPECT_EQ(game->frame.confetiEffect->playCount, 1);
    s.engine.RunFor(0.6, kFrame);
    EXPECT_EQ(s.engine.store().GetInt("totalGold"), 100 + 140);
    EXPECT_EQ(s.engine.store().GetInt("totalEnergy"), 10);
    EXPECT_EQ(s.TextOf("/Canvas/ProfileBar/Gold/Amount"), "240");
    EXPECT_FALSE(s.Shown("/Popup"));
    EXPECT_TRUE(Rows().empty());
    for (int p = 0; p < 9; ++p) {
        EXPECT_FALSE(s.Shown(Box(p) + "/Opened"));
        EXPECT_EQ(s.Find(Box(p) + "/Container")->children().size(), 1u);
    }
    EXPECT_EQ(game->keyCount, 0);
    EXPECT_TRUE(game->selectedRewardIds.empty());
}

TEST_F(TreasureHuntTest, EveryOpenedBoxIsCountedOncePerBoard) {
    // Entries 0 to 2 are Gold 50, 20 and 100, entry 3 Energy 5, entry 5 Life 1.
    for (int entry : {0, 1, 2}) ASSERT_TRUE(s.Press(Box(PositionOf(entry))));
    // A key added and used while the results wait: that box joins the results under way.
    s.engine.RunFor(1, kFrame);
    ASSERT_TRUE(s.Press("/Canvas/AddKey"));
    ASSERT_TRUE(s.Press(Box(PositionOf(3))));
    const double wait = s.RunUntil([&] { return s.Shown("/Popup"); }, 3);
    EXPECT_NEAR(wait, 1.0, 2 * kFrame) << "the results come 2 s after the first last key";
    s.engine.RunFor(3, kFrame);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->rewardAmount->text, "170");
    EXPECT_EQ(rows[1]->rewardAmount->text, "5");
    EXPECT_EQ(game->collectedGold, 170);
    EXPECT_EQ(game->collectedEnergy, 5);

    // A box opened once the popup shows is summed in with the rest, and the rows are made anew.
    ASSERT_TRUE(s.Press("/Canvas/AddKey"));
    ASSERT_TRUE(s.Press(Box(PositionOf(5))));
    s.engine.RunFor(2.1, kFrame);
    rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->rewardAmount->text, "170");
    EXPECT_EQ(rows[1]->rewardAmount->text, "5");
    EXPECT_EQ(rows[2]->rewardAmount->text, "1");

    ASSERT_TRUE(s.Press("/Popup/Double"));
    s.engine.RunFor(0.6, kFrame);
    EXPECT_EQ(s.engine.store().GetInt("totalGold"), 100 + 340);
    EXPECT_EQ(s.engine.store().GetInt("totalEnergy"), 10);
    EXPECT_EQ(s.engine.store().GetInt("totalLife"), 2);

    // A box opened after the popup shows and claimed before its results come is paid with the
    // claim, and its results step does not open the new board's popup.
    game->keyCount = 1;
    ASSERT_TRUE(s.Press(Box(PositionOf(0))));
    s.engine.RunFor(2.1, kFrame);
    ASSERT_TRUE(s.Shown("/Popup"));
    game->keyCount = 1;
    ASSERT_TRUE(s.Press(Box(PositionOf(2))));
    ASSERT_TRUE(s.Press("/Popup/Claim"));
    s.engine.RunFor(2.6, kFrame);
    EXPECT_EQ(s.engine.store().GetInt("totalGold"), 440 + 150);
    EXPECT_FALSE(s.Shown("/Popup"));
    EXPECT_TRUE(Rows().empty());
}

TEST_F(TreasureHuntTest, KeyUsesWithoutABoxToOpen) {
    // An opened box is covered by its marker: touching it again opens nothing and uses no key.
    const int position = PositionOf(2);
    ASSERT_TRUE(s.Press(Box(position)));
    ASSERT_TRUE(s.Press(Box(position)));
    EXPECT_EQ(game->keyCount, 2);
    EXPECT_EQ(game->openedLootboxCount, 1);
    EXPECT_EQ(game->selectedRewardIds, std::vector<int>{2});

    // A position that holds no reward (outside the board) counts a key use but uses no key.
    game->LootboxSelected(42);
    game->LootboxSelected(-1);
    EXPECT_EQ(game->openedLootboxCount, 3);
    EXPECT_EQ(game->keyCount, 2);

    // No keys: nothing opens; only the key animation runs and ends 1 s later.
    game->keyCount = 0;
    auto* key = s.Get<tq::AnimationStates>("/Canvas/Keys/Key");
    s.engine.RunFor(1.1, kFrame);
    ASSERT_FALSE(key->GetBool("KeyUsed"));
    ASSERT_TRUE(s.Press(Box(PositionOf(4))));
    EXPECT_FALSE(s.Shown(Box(PositionOf(4)) + "/Opened"));
    EXPECT_EQ(game->openedLootboxCount, 3);
    EXPECT_FALSE(key->GetBool("KeyUsed"));
}

TEST_F(TreasureHuntTest, AddKeyKeepsKeysAndOpenedBoxesWithinNine) {
    struct Case {
        int keys, opened, keysAfter;
        bool labelHidden;
    };
    for (const Case c : {Case{5, 4, 5, false}, Case{4, 4, 5, true}, Case{0, 3, 1, false}}) {
        game->keyCount = c.keys;
        game->openedLootboxCount = c.opened;
        s.Find("/Canvas/NoMoreKeyLabel")->SetActiveFlag(true);
        s.Find("/Canvas/NoMoreKeyText")->SetActiveFlag(true);
        ASSERT_TRUE(s.Press("/Canvas/AddKey"));
        EXPECT_EQ(game->keyCount, c.keysAfter) << c.keys << "+" << c.opened;
        if (c.keysAfter != c.keys) {
            EXPECT_EQ(s.TextOf("/Canvas/Keys/Count"), std::to_string(c.keysAfter)) << c.keys << "+" << c.opened;
        }
        EXPECT_EQ(!s.Shown("/Canvas/NoMoreKeyLabel"), c.labelHidden) << c.keys << "+" << c.opened;
        EXPECT_EQ(!s.Shown("/Canvas/NoMoreKeyText"), c.keysAfter != c.keys) << c.keys << "+" << c.opened;
    }
}

TEST_F(TreasureHuntTest, LeavingSetsTheTimeScaleAtOnceAndUnloadsAfter0Point6Seconds) {
    s.engine.time().SetScale(0);
    ASSERT_TRUE(s.Press("/Canvas/Close"));
    EXPECT_EQ(s.engine.time().gameTimeScale, 1);
    const double gone = s.RunUntil([&] { return s.engine.FindLoadedScene("TreasureHunt") == nullptr; }, 2);
    EXPECT_NEAR(gone, 0.6, 2 * kFrame);
}

// Each reward lands on each position equally often: a chi-square test over the 9 x 9 table of
// (reward, position) counts, 64 degrees of freedom, with a generous bound (p far below 0.001).
TEST(TreasureHuntShuffle, DealsAreFair) {
    tq::Engine engine;
    MiniGameController::_random.Seed(20240601);
    constexpr int kN = 9, kDeals = 18000;
    std::vector<int> positions(kN);
    std::vector<std::vector<int>> counts(kN, std::vector<int>(kN, 0));
    std::iota(positions.begin(), positions.end(), 0);
    for (int d = 0; d < kDeals; ++d) {
        MiniGameController::Shuffle(positions);  // each deal shuffles the current assignment again
        std::vector<int> sorted = positions;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
        for (int r = 0; r < kN; ++r) ++counts[static_cast<std::size_t>(r)][static_cast<std::size_t>(positions[static_cast<std::size_t>(r)])];
    }
    const double expected = static_cast<double>(kDeals) / kN;
    double chi2 = 0;
    for (const auto& row : counts)
        for (int c : row) chi2 += (c - expected) * (c - expected) / expected;
    EXPECT_LT(chi2, 120.0);
    EXPECT_GT(chi2, 20.0);  // not suspiciously even either

    // Shuffling a list of one or none changes nothing and draws nothing.
    std::vector<int> one{7}, none;
    MiniGameController::Shuffle(one);
    MiniGameController::Shuffle(none);
    EXPECT_EQ(one, std::vector<int>{7});
}

// The engine's seed decides the deal: two visits with the same seed see the same board.
TEST(TreasureHuntShuffle, EngineSeedReproducesTheDeal) {
    auto deal = [](std::uint32_t seed) {
        ShippedScene s("TreasureHunt", seed);
        s.engine.Frame(kFrame);
        std::vector<int> ids;
        for (const auto& e : MiniGameController::ins()->LootboxRewards) ids.push_back(e.lootboxId);
        return ids;
    };
    EXPECT_EQ(deal(5), deal(5));
    EXPECT_NE(deal(5), deal(6));
}

}  // namespace
