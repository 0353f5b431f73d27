// The coin drop on its shipped board: the prizes placed one every 0.1 s, the coin sliding between
// its limits, the drop that lets physics take the coin into a slot, the popup and the claim.
#include "minigames/coin_drop/coin_drop.h"

#include <gtest/gtest.h>

#include "engine/animation_states.h"
#include "tests/unit/minigames2/shipped_scene.h"

using namespace minigames2;
using DropGame::CoinObject;
using DropGame::MiniGameController;

namespace {

struct CoinDropTest : ::testing::Test {
    ShippedScene s{"CoinDrop"};
    MiniGameController* game = nullptr;
    void SetUp() override {
        ASSERT_TRUE(s.loaded);
        game = MiniGameController::ins();
        ASSERT_NE(game, nullptr);
    }
    float CoinX() const { return game->coinObject->transform().localPosition().x; }
    CoinObject* Coin() const { return game->coinObject->ComponentOn<CoinObject>(); }
    // Runs until the drop button can be pressed (the prizes are placed).
    void Ready() { ASSERT_GE(s.RunUntil([&] { return game->dropButton->interactable; }, 2), 0); }
};

TEST_F(CoinDropTest, PrizesArePlacedThenTheButtonTurnsOnAndTheCoinSlides) {
    EXPECT_EQ(game->coinObject->transform().localPosition(), tq::Vec3(0, 780, 0));
    EXPECT_EQ(game->coinObject->parent(), s.Find("/Board/Coins"));
    EXPECT_FALSE(game->dropButton->interactable);
    s.engine.Frame(kFrame);  // the first frame: the first prize is placed
    const double start = s.engine.time().realTime;
    EXPECT_EQ(s.Find("/Board/Prizes/Prize1")->children().size(), 1u);
    EXPECT_EQ(s.Find("/Board/Prizes/Prize2")->children().size(), 0u);
    Ready();
    EXPECT_NEAR(s.engine.time().realTime - start, 0.5, 2 * kFrame);
    for (int i = 0; i < 5; ++i) {
        tq::SceneObject* place = s.Find("/Board/Prizes/Prize" + std::to_string(i + 1));
        ASSERT_EQ(place->children().size(), 1u);
        EXPECT_EQ(place->children()[0]->ComponentOn<DropGame::Reward>()->rewardAmountText->text,
                  std::to_string(game->RewardSlots[static_cast<std::size_t>(i)].rewardAmount));
    }

    // From 0 the coin steps +10 a frame up to 300, spends one frame turning, then steps back.
    std::vector<int> xs;
    for (int f = 0; f < 34; ++f) {
        xs.push_back(static_cast<int>(CoinX()));
        s.engine.Frame(kFrame);
    }
    ASSERT_EQ(xs.front(), 10);  // its first step ran in the frame the button turned on
    for (std::size_t i = 1; i < 30; ++i) EXPECT_EQ(xs[i], xs[i - 1] + 10) << i;
    EXPECT_EQ(xs[29], 300);
    EXPECT_EQ(xs[30], 300);  // the turn
    EXPECT_EQ(xs[31], 290);
    EXPECT_EQ(game->moveDirection, "Right");
    EXPECT_EQ(game->coinObject->ComponentOn<tq::Body2D>()->bodyType, tq::BodyType2D::Kinematic);
}

TEST_F(CoinDropTest, SlotTagsPayTheirSlotsAndASecondSlotIsIgnored) {
    Ready();
    tq::SceneObject* slot3 = s.Find("/Board/Slots/Slot3");
    tq::SceneObject* slot5 = s.Find("/Board/Slots/Slot5");
    ASSERT_EQ(slot3->tag, "Slot03");
    Coin()->OnTouchBegin2D(*s.Find("/Board/Pins")->children()[0]->ComponentOn<tq::Shape2D>());  // a pin: falls on
    EXPECT_FALSE(Coin()->collisitonDetected);
    Coin()->OnTouchBegin2D(*slot3->ComponentOn<tq::Shape2D>());
    EXPECT_EQ(game->CollectedRewardIndex(), 2);
    EXPECT_TRUE(s.Shown("/Popup"));
    EXPECT_EQ(s.TextOf("/Popup/Amount"), "50");
    EXPECT_EQ(s.Get<tq::Image>("/Popup/Icon")->sprite, "icon_gold");
    auto* fly = s.Find("/Board/Prizes/Prize3")->ComponentBelow<tq::AnimationStates>();
    EXPECT_TRUE(fly->GetBool("isRewardFly"));
    Coin()->OnTouchBegin2D(*slot5->ComponentOn<tq::Shape2D>());
    EXPECT_EQ(game->CollectedRewardIndex(), 2);

    // Claim doubled: twice slot 2's gold, the prize lands again, a new coin slides on.
    const int gold = game->frame[MiniGameFrame::Gold].total;
    tq::Ref<tq::SceneObject> oldCoin = game->coinObject;
    ASSERT_TRUE(s.Press("/Popup/Double"));
    EXPECT_FALSE(fly->GetBool("isRewardFly"));
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, gold + 100);
    EXPECT_EQ(game->frame.confetiEffect->ComponentOn<tq::Visual>()->material()->baseTexture, "confetti_gold");
    EXPECT_FALSE(s.Shown("/Popup"));
    EXPECT_TRUE(game->dropButton->interactable);
    s.engine.RunFor(0.6, kFrame);
    EXPECT_FALSE(oldCoin);
    EXPECT_FALSE(Coin()->collisitonDetected);
    EXPECT_EQ(game->coinObject->transform().localPosition().y, 780);
    EXPECT_EQ(s.engine.store().GetInt("totalGold"), gold + 100);

    // A slot of no category pays nothing and names the slot.
    game->RewardSlots[4].rewardType = MiniGameController::RewardEnum::None;
    Coin()->OnTouchBegin2D(*slot5->ComponentOn<tq::Shape2D>());
    ASSERT_TRUE(s.Press("/Popup/Claim"));
    EXPECT_EQ(s.LogCount(std::string(MiniGameFrame::kNoCategoryForReward) + "4"), 1);
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, gold + 100);

    // Slot indexes beyond the table are never read past its end.
    game->RewardSlots.resize(2);
    game->SetCollectedRewardIndex(4);
    game->RewardResults();
    game->ClaimReward();
    EXPECT_EQ(s.LogCount(std::string(MiniGameFrame::kNoCategoryForReward) + "4"), 2);
}

TEST_F(CoinDropTest, DropChargesAtOnceOrIsRefusedWithTheCoinSliding) {
    Ready();
    game->frame[MiniGameFrame::Gold].total = game->frame[MiniGameFrame::Gold].previous = 10;
    ASSERT_TRUE(s.Press("/Canvas/Drop"));
    EXPECT_EQ(s.TextOf("/Canvas/ProfileBar/Gold/Amount"), "0");
    EXPECT_FALSE(game->dropButton->interactable);
    EXPECT_EQ(game->coinObject->ComponentOn<tq::Body2D>()->bodyType, tq::BodyType2D::Dynamic);
    EXPECT_EQ(s.engine.store().GetInt("totalGold"), 100);  // stored with the next claim's count-up
    ASSERT_GE(s.RunUntil([&] { return s.Shown("/Popup"); }, 20), 0);
    game->RewardSlots[static_cast<std::size_t>(game->CollectedRewardIndex())].rewardAmount = 0;
    ASSERT_TRUE(s.Press("/Popup/Claim"));
    s.engine.RunFor(0.6, kFrame);
    EXPECT_EQ(s.engine.store().GetInt("totalGold"), 0);

    ASSERT_TRUE(s.Press("/Canvas/Drop"));
    EXPECT_EQ(s.LogCount(MiniGameFrame::kNotEnoughGold), 1);
    EXPECT_TRUE(game->dropButton->interactable);
    const float x = CoinX();
    s.engine.Frame(kFrame);
    EXPECT_NE(CoinX(), x);
    EXPECT_EQ(game->coinObject->ComponentOn<tq::Body2D>()->bodyType, tq::BodyType2D::Kinematic);
}

// The shipped board leads every coin into a slot, from any place along the slide.
TEST_F(CoinDropTest, TwoHundredDropsFromRandomSlidePositionsAllLandInASlot) {
    Ready();
    game->frame[MiniGameFrame::Gold].total = 1000000;
    int landed[5] = {};
    for (int i = 0; i < 200; ++i) {
        s.engine.RunFrames(s.engine.random().Range(0, 61), kFrame);
        const float x = CoinX();
        ASSERT_TRUE(s.Press("/Canvas/Drop")) << "drop " << i;
        const double t = s.RunUntil([&] { return s.Shown("/Popup"); }, 30);
        ASSERT_GE(t, 0) << "drop " << i << " from x " << x << " is still falling at " << game->coinObject->transform().position().x
                        << ", " << game->coinObject->transform().position().y;
        ++landed[game->CollectedRewardIndex()];
        ASSERT_TRUE(s.Press("/Popup/Claim"));
    }
    for (int n : landed) EXPECT_GT(n, 0);  // every slot is reachable
}

}  // namespace
