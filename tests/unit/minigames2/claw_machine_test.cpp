// The claw machine on its shipped box: prizes thrown in, steering, the pull that descends until the
// claw's trigger is touched, the arms, the count once back up, the popup and the claim.
#include <gtest/gtest.h>

#include <set>

#include "minigames/claw_machine/claw_machine.h"
#include "tests/unit/minigames2/shipped_scene.h"

using namespace minigames2;
using ClawMachine::ClawController;
using ClawMachine::HoldButton;
using ClawMachine::MiniGameController;
using ClawMachine::PopupRewardItem;
using ClawMachine::Reward;

namespace {

struct ClawMachineTest : ::testing::Test {
    ShippedScene s{"ClawMachine"};
    MiniGameController* game = nullptr;
    ClawController* claw = nullptr;
    void SetUp() override {
        ASSERT_TRUE(s.loaded);
        game = MiniGameController::ins();
        ASSERT_NE(game, nullptr);
        claw = game->clawController.get();
        ASSERT_NE(claw, nullptr);
        s.engine.RunFor(3, kFrame);  // the prizes are in and settle
    }
    std::vector<Reward*> Prizes() const { return s.Find("/Machine/Prizes")->ComponentsBelow<Reward>(); }
    std::vector<PopupRewardItem*> Rows() const { return s.Find("/Popup/Rows")->ComponentsBelow<PopupRewardItem>(); }
    float ClawX() const { return claw->transform().localPosition().x; }
};

// Holds a move control for n frames, then lets go.
void HoldFor(ShippedScene& s, const std::string& control, int frames) {
    auto* hold = s.Get<HoldButton>(control);
    tq::PointerEvent e;
    hold->OnPress(e);
    s.engine.RunFrames(frames, kFrame);
    hold->OnRelease(e);
}

TEST_F(ClawMachineTest, HeldControlsSteerTheClawWithinItsRange) {
    ASSERT_EQ(ClawX(), 0);
    HoldFor(s, "/Canvas/Right", 5);
    EXPECT_EQ(ClawX(), 50);
    HoldFor(s, "/Canvas/Left", 80);  // far past the limit
    EXPECT_EQ(ClawX(), claw->xMinValue);
    EXPECT_EQ(claw->moveDirection, "Left");
    EXPECT_FALSE(claw->isClawMoving);
    claw->ControlButtons("Up");  // not a direction
    EXPECT_FALSE(claw->isClawMoving);
    s.Press("/Canvas/Right");  // a click is a short hold
    s.engine.RunFor(0.5, kFrame);
    EXPECT_EQ(ClawX(), claw->xMinValue + 150);
    EXPECT_FALSE(claw->isClawMoving);
}

TEST_F(ClawMachineTest, APullGoesDownClosesOnContactComesBackAndOpensThePopupASecondLater) {
    game->frame[MiniGameFrame::Gold].total = game->frame[MiniGameFrame::Gold].previous = 10;  // exactly the cost
    const float restY = claw->startPositionY;
    ASSERT_EQ(restY, 250);
    auto* armL = s.Find("/Machine/Claw/ArmLeft");
    ASSERT_TRUE(s.Press("/Canvas/Pull"));
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, 0);
    EXPECT_TRUE(claw->isPull);
    EXPECT_FALSE(s.Get<tq::Button>("/Canvas/Pull")->interactable);
    EXPECT_FALSE(s.Get<tq::Image>("/Canvas/Left")->catchesTouches);
    HoldFor(s, "/Canvas/Left", 3);  // controls are off while pulling
    EXPECT_EQ(ClawX(), 0);
    s.engine.RunFor(0.6, kFrame);
    EXPECT_EQ(s.engine.store().GetInt("totalGold"), 0);  // stored at once by the count-up

    ASSERT_GE(s.RunUntil([&] { return !claw->isPull; }, 5), 0) << "the claw never met anything";
    const float lowest = claw->transform().localPosition().y;
    EXPECT_LT(lowest, -200);
    ASSERT_GE(s.RunUntil([&] { return claw->transform().localPosition().y >= restY; }, 5), 0);
    s.engine.Frame(kFrame);  // the step after the last one up
    EXPECT_NEAR(tq::math::AngleDifference(armL->transform().localRotationAngles().z, 0), 0, 1e-3);  // opened and closed again
    EXPECT_TRUE(game->RewardsCollected());
    EXPECT_TRUE(s.Find("/Machine/Claw/Inside")->ComponentOn<tq::Shape2D>()->enabled());
    EXPECT_FALSE(s.Shown("/Popup"));
    const double popup = s.RunUntil([&] { return s.Shown("/Popup"); }, 2);
    EXPECT_NEAR(popup, 1.0, 2 * kFrame);

    int grabbed = 0;
    for (const auto& kind : game->Rewards) grabbed += kind.rewardAmount;
    int rows = 0;
    for (auto* r : Rows()) rows += std::stoi(r->rewardAmount->text);
    EXPECT_EQ(rows, grabbed);

    // The claim deals a new set and puts the claw back, controls on, grip off.
    ASSERT_TRUE(s.Press("/Popup/Claim"));
    EXPECT_FALSE(s.Shown("/Popup"));
    EXPECT_EQ(claw->transform().localPosition(), tq::Vec3(0, restY, 0));
    EXPECT_FALSE(s.Find("/Machine/Claw/Inside")->ComponentOn<tq::Shape2D>()->enabled());
    EXPECT_TRUE(s.Get<tq::Button>("/Canvas/Pull")->interactable);
    EXPECT_TRUE(s.Get<tq::Image>("/Canvas/Right")->catchesTouches);
    s.engine.RunFor(2, kFrame);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(Prizes().empty());
    for (const auto& kind : game->Rewards) EXPECT_EQ(kind.rewardAmount, 0);
    for (auto* p : Prizes()) EXPECT_FALSE(p->collisitonDetected);

    // Now 0 gold: refused; nothing is charged and the claw stays.
    ASSERT_TRUE(s.Press("/Canvas/Pull"));
    EXPECT_EQ(s.LogCount(MiniGameFrame::kNotEnoughGold), 1);
    EXPECT_FALSE(claw->isPull);
    s.engine.RunFor(0.3, kFrame);
    EXPECT_EQ(claw->transform().localPosition().y, restY);
}

TEST_F(ClawMachineTest, PrizesHeldInTheClawCountOncePerKindAndPayDoubled) {
    // Two Gold, one Star and one Life prize lie in the grip; an Energy prize lies elsewhere.
    std::vector<Reward*> prizes = Prizes();
    ASSERT_GE(prizes.size(), 5u);
    const MiniGameController::RewardEnum kinds[] = {MiniGameController::RewardEnum::Gold, MiniGameController::RewardEnum::Gold,
                                                    MiniGameController::RewardEnum::Star, MiniGameController::RewardEnum::Life};
    for (int i = 0; i < 4; ++i) prizes[static_cast<std::size_t>(i)]->rewardType = kinds[i];
    auto* inside = s.Find("/Machine/Claw/Inside")->ComponentOn<tq::Shape2D>();
    auto* floor = s.Find("/Machine/Floor")->ComponentOn<tq::Shape2D>();
    game->SetRewardsCollected(false);
    prizes[0]->OnTouchStay2D(*inside);  // not counted before the claw is back up
    EXPECT_FALSE(prizes[0]->collisitonDetected);
    game->SetRewardsCollected(true);
    for (int i = 0; i < 4; ++i) {
        prizes[static_cast<std::size_t>(i)]->OnTouchBegin2D(*inside);
        prizes[static_cast<std::size_t>(i)]->OnTouchStay2D(*inside);  // once only
    }
    prizes[4]->OnTouchStay2D(*floor);  // another tag
    game->RewardResults();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);  // in table order: Gold, Star, Life
    EXPECT_EQ(rows[0]->rewardIcon->sprite, "icon_gold");
    EXPECT_EQ(rows[0]->rewardAmount->text, "2");
    EXPECT_EQ(rows[1]->rewardIcon->sprite, "icon_star");
    EXPECT_EQ(rows[1]->rewardAmount->text, "1");
    EXPECT_EQ(rows[2]->rewardIcon->sprite, "icon_life");

    const int gold = game->frame[MiniGameFrame::Gold].total, star = game->frame[MiniGameFrame::Star].total, life = game->frame[MiniGameFrame::Life].total;
    ASSERT_TRUE(s.Press("/Popup/Double"));
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, gold + 4);
    EXPECT_EQ(game->frame[MiniGameFrame::Star].total, star + 2);
    EXPECT_EQ(game->frame[MiniGameFrame::Life].total, life + 2);
    EXPECT_EQ(game->frame.confetiEffect->playCount, 1);
    s.engine.RunFor(0.6, kFrame);
    EXPECT_EQ(s.engine.store().GetInt("totalStar"), star + 2);
    EXPECT_EQ(s.engine.store().GetInt("totalLife"), life + 2);

    // A plain claim of one Gold; a kind of no category pays nothing and names its index.
    game->Rewards[0].rewardAmount = 1;
    game->Rewards[1].rewardType = MiniGameController::RewardEnum::None;
    game->Rewards[1].rewardAmount = 3;
    game->RewardResults();
    ASSERT_TRUE(s.Press("/Popup/Claim"));
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, gold + 5);
    EXPECT_EQ(s.LogCount(std::string(MiniGameFrame::kNoCategoryForReward) + "1"), 1);
}

TEST_F(ClawMachineTest, EachSetThrowsMinToBelowMaxPrizesOfAKind) {
    for (auto& kind : game->Rewards) kind.minCount = kind.maxCount = 0;
    game->Rewards[0].minCount = 2;
    game->Rewards[0].maxCount = 5;
    std::set<std::size_t> seen;
    for (int set = 0; set < 20; ++set) {
        game->ResetGame();
        s.engine.RunFor(0.6, kFrame);
        const std::size_t n = Prizes().size();
        EXPECT_GE(n, 2u);
        EXPECT_LE(n, 4u);
        seen.insert(n);
        for (auto* p : Prizes()) EXPECT_EQ(p->rewardType, MiniGameController::RewardEnum::Gold);
    }
    EXPECT_EQ(seen.size(), 3u);

    // A kind that is never thrown in has its profile element hidden.
    s.Find("/Canvas/ProfileBar/Energy")->SetActiveFlag(true);
    s.Get<ClawMachine::UIProfileController>("/Canvas/ProfileBar")->SetActiveElements();
    EXPECT_TRUE(s.Shown("/Canvas/ProfileBar/Gold"));
    EXPECT_FALSE(s.Shown("/Canvas/ProfileBar/Energy"));
}

TEST_F(ClawMachineTest, TheClawStandsStillWhileTimeIsStopped) {
    ASSERT_TRUE(s.Press("/Canvas/Pull"));
    s.engine.RunFor(0.2, kFrame);
    const float y = claw->transform().localPosition().y;
    s.engine.time().SetScale(0);
    s.engine.RunFor(1, kFrame);
    EXPECT_EQ(claw->transform().localPosition().y, y);
    s.engine.time().SetScale(1);
    s.engine.RunFor(0.2, kFrame);
    EXPECT_LT(claw->transform().localPosition().y, y);
}

// The shipped box gives every pull something to meet on its way down.
TEST_F(ClawMachineTest, FiftyPullsAtRandomPlacesAllReturnAndOpenAPopup) {
    game->frame[MiniGameFrame::Gold].total = 100000;
    int grabbed = 0;
    for (int i = 0; i < 50; ++i) {
        HoldFor(s, s.engine.random().Range(0, 2) == 1 ? "/Canvas/Left" : "/Canvas/Right", s.engine.random().Range(0, 40));
        const float x = ClawX();
        ASSERT_TRUE(s.Press("/Canvas/Pull")) << "pull " << i;
        ASSERT_GE(s.RunUntil([&] { return s.Shown("/Popup"); }, 20), 0) << "pull " << i << " at x " << x;
        EXPECT_GE(claw->transform().localPosition().y, claw->startPositionY);
        for (const auto& kind : game->Rewards) grabbed += kind.rewardAmount;
        for (auto* p : Prizes()) {
            const tq::Vec3 at = p->transform().position();
            EXPECT_TRUE(at.y > -400 && at.x > -400 && at.x < 400) << "pull " << i << ": a prize left the box at " << at.x << ", " << at.y;
        }
        ASSERT_TRUE(s.Press("/Popup/Claim"));
        s.engine.RunFor(1.5, kFrame);
    }
    EXPECT_GT(grabbed, 0);
}

}  // namespace
