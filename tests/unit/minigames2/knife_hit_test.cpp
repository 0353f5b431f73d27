// The knife hit on its shipped scene: the throw, the hit that sticks the knife in a piece, the
// braking in nine steps of 0.3 s, the popup 0.1 s later, the claim and the new knife.
#include "minigames/knife_hit/knife_hit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation_states.h"
#include "tests/unit/minigames2/shipped_scene.h"

using namespace minigames2;
using HitReward::Knife;
using HitReward::MiniGameController;
using HitReward::Piece;

namespace {

// Plays the game as a player would: each test presses the throw button, runs frames until the
// knife's move flag drops, waits for the popup and presses claim. The outcome is read from the
// controller, the scene texts, the log and the store. A claim replaces the knife, so a test has to
// fetch it again for each throw. Two tests also reach past the buttons, changing the reward table
// or calling the contact and claim methods directly.
struct KnifeHitTest : ::testing::Test {
    ShippedScene s{"KnifeHit"};
    MiniGameController* game = nullptr;
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use game
        // without checking it again.
        ASSERT_TRUE(s.loaded);
        game = MiniGameController::ins();
        ASSERT_NE(game, nullptr);
        s.engine.RunFor(0.6, kFrame);  // the opening count-up is over
    }
    Knife* CurrentKnife() const { return game->knife ? game->knife->ComponentOn<Knife>() : nullptr; }
};

TEST_F(KnifeHitTest, WheelIsBuiltFromTheTableAndTurnsAt330DegreesPerSecond) {
    tq::SceneObject* wheel = s.Find("/WheelTable/Wheel");
    std::vector<Piece*> pieces = wheel->ComponentsBelow<Piece>();
    ASSERT_EQ(pieces.size(), game->Rewards.size());
    EXPECT_EQ(pieces[2]->object().name, "Piece 3");
    // Compared as an angle difference because 90 and -270 degrees are the same direction.
    EXPECT_NEAR(tq::math::AngleDifference(pieces[2]->transform().localRotationAngles().z, 90), 0, 1e-3);
    EXPECT_EQ(pieces[2]->index, 2);
    EXPECT_EQ(pieces[2]->rewardAmount->text, std::to_string(game->Rewards[2].rewardAmount));
    EXPECT_EQ(pieces[3]->rewardIcon->sprite, "icon_life");  // the category's icon, also kept in the entry
    EXPECT_EQ(game->Rewards[3].rewardIcon, "icon_life");

    const float before = wheel->transform().localRotationAngles().z;
    s.engine.RunFor(0.5, kFrame);
    // 330 degrees per second for 0.5 s is 165. One frame turns 5.5 degrees, so the tolerance of 1
    // also catches a single frame too many or too few.
    EXPECT_NEAR(tq::math::AngleDifference(before, wheel->transform().localRotationAngles().z), 165, 1.0);
    EXPECT_TRUE(game->turnWheel);
    ASSERT_NE(CurrentKnife(), nullptr);
    EXPECT_EQ(game->knife->parent(), s.Find("/KnifeStand"));
}

TEST_F(KnifeHitTest, ThrowSticksInAPieceStopsAfter2Point7SecondsAndPaysThatPiece) {
    const int gold = game->frame[MiniGameFrame::Gold].total;
    ASSERT_TRUE(s.Press("/Canvas/Throw"));
    EXPECT_FALSE(game->hitButton->interactable);
    EXPECT_EQ(s.TextOf("/Canvas/ProfileBar/Gold/Amount"), std::to_string(gold - 10));  // at once, no count-down

    // Held as a Ref because the claim below destroys this knife and the test then checks that the
    // reference has become empty.
    tq::Ref<Knife> knife = CurrentKnife();
    // A knife waiting in its stand already has move set, so the flag turning false marks the hit,
    // not the throw.
    ASSERT_GE(s.RunUntil([&] { return !knife->move; }, 5), 0) << "the knife never hit the wheel";
    Piece* piece = knife->object().ComponentAbove<Piece>();
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(knife->transform().IndexInParent(), 0);
    EXPECT_TRUE(game->animationHit->GetBool("isKnifeHit"));

    const double stop = s.RunUntil([&] { return s.LogCount("Stopped...") == 1; }, 5);
    // Nine steps of 0.3 s make 2.7 s, counted from the frame in which the hit was seen.
    EXPECT_NEAR(stop, 2.7, 2 * kFrame);
    EXPECT_FALSE(game->turnWheel);
    EXPECT_FALSE(game->animationHit->GetBool("isKnifeHit"));
    // Braking takes off 360 in all, from 330 to -30, so the speed passes zero. The end of the turn
    // shows in turnWheel, not in a speed of 0.
    EXPECT_NEAR(game->turningSpeed, -30, 1e-4);
    EXPECT_FALSE(s.Shown("/Popup"));
    const double popup = s.RunUntil([&] { return s.Shown("/Popup"); }, 1);
    EXPECT_NEAR(popup, 0.1, 2 * kFrame);

    // The knife turned with its piece while braking and is still stuck in it.
    EXPECT_EQ(knife->object().ComponentAbove<Piece>(), piece);
    EXPECT_EQ(game->rewardIndex, piece->index);
    // This reference is read again after the claim, so the reward table must not be resized in
    // between.
    const auto& entry = game->Rewards[static_cast<std::size_t>(piece->index)];
    EXPECT_EQ(s.TextOf("/Popup/Amount"), std::to_string(entry.rewardAmount));

    ASSERT_TRUE(s.Press("/Popup/Claim"));
    EXPECT_FALSE(s.Shown("/Popup"));
    EXPECT_TRUE(game->hitButton->interactable);
    EXPECT_EQ(game->frame.confetiEffect->ComponentOn<tq::Visual>()->material()->baseTexture, entry.confetiIcon);
    s.engine.RunFor(0.6, kFrame);
    // Only a Gold piece changes the gold total. Starting from 100, a Gold piece of 50 would end at
    // 100 - 10 + 50 = 140, a piece of another category at 90.
    const int won = entry.rewardCategory == MiniGameController::RewardEnum::Gold ? entry.rewardAmount : 0;
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, gold - 10 + won);
    EXPECT_EQ(s.engine.store().GetInt("totalGold"), gold - 10 + won);

    // A new knife waits in its stand and the wheel turns at full speed again.
    EXPECT_FALSE(knife);
    ASSERT_NE(CurrentKnife(), nullptr);
    EXPECT_TRUE(CurrentKnife()->move);
    EXPECT_EQ(game->knife->parent(), s.Find("/KnifeStand"));
    EXPECT_TRUE(game->turnWheel);
    EXPECT_EQ(game->turningSpeed, 330);
}

TEST_F(KnifeHitTest, ThrowWithExactlyThePlayCostIsAcceptedAndTooLittleIsRefused) {
    game->frame[MiniGameFrame::Gold].total = game->frame[MiniGameFrame::Gold].previous = 10;
    ASSERT_TRUE(s.Press("/Canvas/Throw"));
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, 0);
    EXPECT_EQ(s.TextOf("/Canvas/ProfileBar/Gold/Amount"), "0");
    Knife* knife = CurrentKnife();
    ASSERT_GE(s.RunUntil([&] { return !knife->move; }, 5), 0);
    ASSERT_GE(s.RunUntil([&] { return s.Shown("/Popup"); }, 5), 0);
    // Changed only once the popup is up: the claim looks the category up in the table when it is
    // pressed.
    game->Rewards[static_cast<std::size_t>(game->rewardIndex)].rewardCategory = MiniGameController::RewardEnum::None;
    ASSERT_TRUE(s.Press("/Popup/Claim"));  // a piece of no category pays nothing
    EXPECT_EQ(s.LogCount(MiniGameFrame::kNoRewardForAngle), 1);
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, 0);
    s.engine.RunFor(0.2, kFrame);

    // Now 0 gold: refused, nothing charged, the knife stays, the button stays off.
    ASSERT_TRUE(s.Press("/Canvas/Throw"));
    // Press returned true because the button itself could be pressed; the refusal shows only in
    // this line and in the unchanged total.
    EXPECT_EQ(s.LogCount(MiniGameFrame::kNotEnoughGold), 1);
    EXPECT_FALSE(game->hitButton->interactable);
    // The position is compared because move is also true for a waiting knife and could not tell
    // whether it was thrown.
    const tq::Vec3 at = game->knife->transform().position();
    s.engine.RunFor(0.5, kFrame);
    EXPECT_EQ(game->knife->transform().position(), at);
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, 0);

    // A piece index outside the table (scene data) is never read past its end.
    game->rewardIndex = 99;
    game->ClaimReward();
    // An index past the table ends like a piece of no category, with the same line, so the count
    // goes from 1 to 2.
    EXPECT_EQ(s.LogCount(MiniGameFrame::kNoRewardForAngle), 2);
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, 0);
}

TEST_F(KnifeHitTest, AThrowWithTimeStoppedSticksBrakesAndPays) {
    // The scale stays 0 to the end of the test, so flight, braking, popup and count-up must all
    // run on real time.
    s.engine.time().SetScale(0);
    const int gold = game->frame[MiniGameFrame::Gold].total;
    ASSERT_TRUE(s.Press("/Canvas/Throw"));
    tq::Ref<Knife> knife = CurrentKnife();
    ASSERT_GE(s.RunUntil([&] { return !knife->move; }, 5), 0) << "the knife never hit the wheel";
    ASSERT_NE(knife->object().ComponentAbove<Piece>(), nullptr);
    const double popup = s.RunUntil([&] { return s.Shown("/Popup"); }, 5);
    // 2.7 s of braking plus 0.1 s until the popup, measured in one go from the hit.
    EXPECT_NEAR(popup, 2.8, 3 * kFrame);
    const auto& entry = game->Rewards[static_cast<std::size_t>(game->rewardIndex)];
    ASSERT_TRUE(s.Press("/Popup/Claim"));
    s.engine.RunFor(0.6, kFrame);
    const int won = entry.rewardCategory == MiniGameController::RewardEnum::Gold ? entry.rewardAmount : 0;
    EXPECT_EQ(s.engine.store().GetInt("totalGold"), gold - 10 + won);
    ASSERT_NE(CurrentKnife(), nullptr);
    EXPECT_TRUE(game->turnWheel);
}

TEST_F(KnifeHitTest, SecondContactOfTheStuckKnifeOnlyWritesItsLine) {
    ASSERT_TRUE(s.Press("/Canvas/Throw"));
    Knife* knife = CurrentKnife();
    ASSERT_GE(s.RunUntil([&] { return !knife->move; }, 5), 0);
    tq::SceneObject* stuckIn = knife->object().parent();
    // 0.5 s falls between the braking steps at 0.3 s and 0.6 s. No regular step is due in the
    // short run below, so a change of speed there could only come from the second contact.
    s.engine.RunFor(0.5, kFrame);
    const float speed = game->turningSpeed;

    // Another piece's collider touches the knife.
    tq::SceneObject* other = nullptr;
    for (auto* p : s.Find("/WheelTable/Wheel")->ComponentsBelow<Piece>())
        if (&p->object() != stuckIn) other = &p->object();
    ASSERT_NE(other, nullptr);
    auto* collider = other->ComponentBelow<tq::Shape2D>();
    const std::string line = "OnTriiger Enter  " + collider->object().name;
    // Counted beforehand because the first hit may have written the same text, if the pieces'
    // colliders share a name.
    const int before = s.LogCount(line);
    knife->OnTouchBegin2D(*collider);
    EXPECT_EQ(s.LogCount(line), before + 1);
    EXPECT_EQ(knife->object().parent(), stuckIn);
    s.engine.RunFor(0.01, kFrame);
    EXPECT_EQ(game->turningSpeed, speed);  // no second braking
    ASSERT_GE(s.RunUntil([&] { return s.Shown("/Popup"); }, 5), 0);
    EXPECT_EQ(s.LogCount("Stopped..."), 1);
}

}  // namespace

namespace {

// Throws at random moments: each one sticks in a piece, pays it and leaves a fresh knife.
TEST_F(KnifeHitTest, EveryThrowOnTheShippedWheelEndsInAPopup) {
    // Enough for all 30 throws at 10 each, even if none of them wins gold.
    game->frame[MiniGameFrame::Gold].total = 100000;
    for (int i = 0; i < 30; ++i) {
        // Each frame waited turns the wheel 5.5 degrees, which varies the piece that is hit. The
        // numbers come from the engine's seeded generator, so the run can be repeated.
        s.engine.RunFrames(s.engine.random().Range(0, 40), kFrame);
        tq::Ref<Knife> knife = CurrentKnife();
        ASSERT_TRUE(s.Press("/Canvas/Throw")) << "throw " << i;
        ASSERT_GE(s.RunUntil([&] { return s.Shown("/Popup"); }, 6), 0) << "throw " << i;
        // The thrown knife must outlive the popup, as only the claim replaces it; the next line
        // reads its piece.
        ASSERT_TRUE(knife);
        EXPECT_EQ(knife->object().ComponentAbove<Piece>()->index, game->rewardIndex);
        ASSERT_TRUE(s.Press("/Popup/Claim"));
    }
    EXPECT_EQ(s.LogCount("Stopped..."), 30);
}

}  // namespace
