// The prize wheel: its rest-angle table, the spin on real time, the charge, the header, piece
// dressing, claims and doubles, the pointer's tags, the profile bar and leaving.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "minigames/prize_wheel/prize_wheel.h"
#include "tests/unit/minigames/minigame_test_util.h"
#include "tests/unit/minigames2/shipped_scene.h"

using namespace tq;
using namespace minigametest;
using Wheel = FortuneWheel::MiniGameController;
using Cat = Wheel::RewardEnum;

namespace {

// The scene "LuckyWheel" built in code: the controller, its labels, popup, header, turn button,
// wheel and a piece template with a background, icon and amount.
struct PrizeWheelTest : ::testing::Test {
    // Must stay declared before store, whose initializer already uses the engine.
    Engine engine;
    std::shared_ptr<RecordingStore> store = UseRecordingStore(engine);
    // Build sets this on every load, so after an unload it must not be used until the next Load.
    Wheel* game = nullptr;
    std::function<void(Wheel&)> configure;  // runs before the controller's creation

    // The piece template lives in the template scene, apart from "LuckyWheel", so the pointer
    // captured below stays usable when a test unloads the wheel and loads it again.
    PrizeWheelTest() {
        engine.CreateScene("Menu", 1);
        SceneObject* tpl = engine.CreateObject("Piece", nullptr, &engine.TemplateScene());
        auto* piece = tpl->CreateComponent<FortuneWheel::PieceObject>();
        piece->backgroundImage = engine.CreateObject("Background", &tpl->transform())->CreateComponent<Image>();
        piece->rewardIcon = engine.CreateObject("Icon", &tpl->transform())->CreateComponent<Image>();
        piece->rewardAmount = engine.CreateObject("Amount", &tpl->transform())->CreateComponent<Text>();
        // The lambda runs at load time and not here, so a test can still assign configure after
        // the fixture is constructed, as long as it does so before Load.
        engine.RegisterScene(-1, "LuckyWheel", [this, tpl](Scene& s, std::string&) {
            Build(s, tpl);
            return true;
        });
    }

    // Wires up the controller's fields by hand and calls configure last, so a test's changes
    // override the defaults set here.
    void Build(Scene& s, SceneObject* tpl) {
        Engine& e = engine;
        SceneObject* root = e.CreateObject("Game", nullptr, &s);
        game = root->CreateComponent<Wheel>();
        game->frame[MiniGameFrame::Gold].label = e.CreateObject("Gold", &root->transform())->CreateComponent<Text>();
        game->frame[MiniGameFrame::Gem2].label = e.CreateObject("Gem2", &root->transform())->CreateComponent<Text>();
        game->turnCostText = e.CreateObject("Cost", &root->transform())->CreateComponent<Text>();
        // The popup starts hidden, so finding it active later means that a spin opened it or the
        // test did.
        game->frame.popupPanel = e.CreateObject("Popup", &root->transform());
        game->frame.popupPanel->SetActiveFlag(false);
        game->rewardImagePopup = e.CreateObject("PopupIcon", &game->frame.popupPanel->transform())->CreateComponent<Image>();
        game->rewardTextPopup = e.CreateObject("PopupAmount", &game->frame.popupPanel->transform())->CreateComponent<Text>();
        SceneObject* header = e.CreateObject("Header", &root->transform());
        game->rewardImageHeader = e.CreateObject("Icon", &header->transform())->CreateComponent<Image>();
        game->rewardTextHeader = e.CreateObject("Amount", &header->transform())->CreateComponent<Text>();
        // Both header parts start hidden so that a test can see the first spin switch them on.
        game->rewardImageHeader->object().SetActiveFlag(false);
        game->rewardTextHeader->object().SetActiveFlag(false);
        game->turnButton = e.CreateObject("Turn", &root->transform())->CreateComponent<Button>();
        game->wheelParent = e.CreateObject("Wheel", &root->transform());
        game->pieceTemplate = tpl;
        SceneObject* fx = e.CreateObject("Confetti", &root->transform());
        game->frame.confetiEffect = fx->CreateComponent<Particles>();
        fx->CreateComponent<SpriteVisual>();
        game->turnCost = 30;
        const Cat cats[] = {Cat::Gold, Cat::Gem2, Cat::None, Cat::Gold, Cat::Life, Cat::Energy, Cat::Money, Cat::Gem1};
        // Piece i pays 10 * (i + 1), so an amount identifies its piece: "70" can only be piece 6.
        // With every chance at 100, a chance-based pick would stop at piece 0.
        for (int i = 0; i < 8; ++i) {
            Wheel::PieceFeatures f;
            f.rewardCategory = cats[i];
            f.rewardAmount = 10 * (i + 1);
            f.rewardChance = 100;
            f.backgroundSprite = "bg" + std::to_string(i);
            f.backgroundColor = {0.1f * static_cast<float>(i), 0, 0, 1};
            f.confetiIcon = "confetti" + std::to_string(i);
            game->PiecesOfWheel.push_back(f);
        }
        // Gold is listed twice on purpose, to show which record wins, and None has no record at
        // all.
        game->categoryIcons = {{Cat::Gold, "gold-old"}, {Cat::Gem2, "gem2"}, {Cat::Gold, "gold"}};
        if (configure) configure(*game);
    }

    // ASSERT_TRUE returns from the enclosing function without a value, so this helper has to stay
    // void.
    void Load() {
        std::string error;
        ASSERT_TRUE(engine.LoadSceneNow("LuckyWheel", true, error)) << error;
    }
    void Frames(double seconds) { engine.RunFor(seconds, 1.0 / 60); }
    // Ends the current spin at once (as the clock passing its end does) and opens the popup.
    void Settle() { Frames(3); }
};

// Piece i rests at -90 - 45 * i degrees up to piece 6 at -360, which is the same place as 0; piece
// 7 rests at -45. Angles that match no rest position give -1.
TEST(PrizeWheelRules, RestAnglesMapToPieces) {
    const std::pair<float, int> cases[] = {
        {-90, 0}, {-135, 1}, {-180, 2}, {-225, 3}, {-270, 4}, {-315, 5}, {-360, 6}, {0, 6}, {-0.0f, 6}, {-45, 7},
        {-90.6f, 0},  // truncated to whole degrees
        {-100, -1}, {45, -1}, {90, -1},
    };
    for (const auto& [angle, piece] : cases) EXPECT_EQ(Wheel::PieceForAngle(angle), piece) << angle;
    // Every table angle minus whole turns comes back to its own piece.
    const Wheel w;
    // For piece 3 and six turns the angle is -225 - 2160 = -2385. std::fmod keeps the sign of its
    // first argument, so this comes back as -225, the value in the table, and not as 135.
    for (int i = 0; i < 8; ++i)
        for (int turns = 5; turns <= 7; ++turns)
            EXPECT_EQ(Wheel::PieceForAngle(std::fmod(w.sectorsAngles[static_cast<std::size_t>(i)] - 360.0f * static_cast<float>(turns), 360.0f)), i);
}

// Each curve has to run from exactly 0 to exactly 1, or a spin would not begin at its start angle
// and end at its final one.
TEST(PrizeWheelRules, EasingCurves) {
    for (int choice : {0, 1, 2}) {
        EXPECT_FLOAT_EQ(Wheel::Ease(choice, 0), 0);
        EXPECT_FLOAT_EQ(Wheel::Ease(choice, 1), 1);
    }
    // Half the time covers three quarters of the way, as 1 - (1 - t)^2 does at t = 0.5.
    EXPECT_FLOAT_EQ(Wheel::Ease(0, 0.5f), 0.75f);  // fast start
    EXPECT_FLOAT_EQ(Wheel::Ease(1, 0.5f), 0.5f);   // smoother step, symmetric
    // Smoother step is 6t^5 - 15t^4 + 10t^3, which at 0.1 gives 0.00006 - 0.0015 + 0.01 = 0.00856.
    // Checking away from the middle matters, because at 0.5 any symmetric curve gives 0.5.
    EXPECT_NEAR(Wheel::Ease(2, 0.1f), 0.00856f, 1e-5);
}

TEST_F(PrizeWheelTest, StartLoadsTotalsBuildsAndDressesThePieces) {
    Load();
    EXPECT_EQ(Wheel::ins(), game);
    EXPECT_EQ(game->turnCostText->text, "30");
    // The store is empty at first, so the starting 100 gold is written and flushed during the
    // load, before any frame has run.
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, 100);
    EXPECT_EQ(store->ops.front(), "set totalGold=100");
    EXPECT_EQ(store->ops[1], "save");
    ASSERT_EQ(game->wheelParent->transform().childCount(), 8);
    for (int i = 0; i < 8; ++i) {
        SceneObject& p = game->wheelParent->transform().GetChild(i).object();
        EXPECT_EQ(p.name, "Piece " + std::to_string(i + 1));
        // Adding 360 before the remainder makes -45 and 315 compare as the same rotation.
        EXPECT_NEAR(std::fmod(p.transform().rotationAngles().z + 360.0f, 360.0f), std::fmod(45.0f * static_cast<float>(i), 360.0f), 1e-3);
        auto* po = p.ComponentOn<FortuneWheel::PieceObject>();
        EXPECT_EQ(po->index, i);
        EXPECT_EQ(po->rewardAmount->text, std::to_string(10 * (i + 1)));
        EXPECT_EQ(po->backgroundImage->sprite, "bg" + std::to_string(i));
    }
    // Two Gold records: the later one wins, on the piece and in the table.
    EXPECT_EQ(
        game->wheelParent->transform().GetChild(0).object().ComponentOn<FortuneWheel::PieceObject>()->rewardIcon->sprite,
        "gold");
    // The icon found for a category is also written back into the piece table, where the header
    // and popup can take it from.
    EXPECT_EQ(game->PiecesOfWheel[3].rewardIcon, "gold");
    EXPECT_EQ(game->PiecesOfWheel[1].rewardIcon, "gem2");
    EXPECT_EQ(game->PiecesOfWheel[2].rewardIcon, "");  // no record for None
    // The total is right as soon as Load returns, but its label gets 0.6 seconds to catch up.
    Frames(0.6);
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].label->text, "100");
}

// Two custom sprites serve eight pieces. Piece 1 takes "c1" and turns white in place of its table
// colour, while piece 5 lies past the end of the list, so its background is left alone and only
// its amount, 10 * 6 = 60, is filled in.
TEST_F(PrizeWheelTest, CustomBackgroundsAreWhiteAndAShortListLeavesTheRestAlone) {
    configure = [](Wheel& w) {
        w.useCustomBackgrounds = true;
        w.CustomBackgrounds = {"c0", "c1"};
    };
    Load();
    auto* p1 = game->wheelParent->transform().GetChild(1).object().ComponentOn<FortuneWheel::PieceObject>();
    auto* p5 = game->wheelParent->transform().GetChild(5).object().ComponentOn<FortuneWheel::PieceObject>();
    EXPECT_EQ(p1->backgroundImage->sprite, "c1");
    EXPECT_EQ(p1->backgroundImage->color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(p5->backgroundImage->sprite, "");
    EXPECT_EQ(p5->rewardAmount->text, "60");
}

TEST_F(PrizeWheelTest, ASpinLastsTwoAndAHalfSecondsOfRealTimeAtAnyTimeScale) {
    // Scale 0 stops game time altogether, so the second pass succeeds only if the spin and the
    // popup delay both run on real time.
    for (float scale : {1.0f, 0.0f}) {
        Load();
        engine.time().SetScale(scale);
        game->TurnWheel();
        EXPECT_TRUE(game->isStarted);
        EXPECT_FALSE(game->turnButton->IsInteractable());
        // The checks at 2.4 and 2.55 seconds bracket the 2.5 second end of the spin, and the popup
        // has to be open by 2.7.
        Frames(2.4);
        EXPECT_TRUE(game->isStarted) << scale;
        Frames(0.15);
        EXPECT_FALSE(game->isStarted) << scale;
        Frames(0.15);
        EXPECT_TRUE(game->frame.popupPanel->activeOwn()) << scale;
        // The wheel rests at the won piece's angle, and the popup shows that piece.
        EXPECT_EQ(Wheel::PieceForAngle(game->startAngle), game->rewardIndex);
        EXPECT_EQ(game->rewardTextPopup->text, std::to_string(10 * (game->rewardIndex + 1)));
        // The transform may report the rotation as 135 where startAngle holds -225. Adding 720
        // keeps the difference positive, so here fmod(135 + 225 + 720, 360) is 0.
        const float shown = game->wheelParent->transform().rotationAngles().z;
        EXPECT_NEAR(std::fmod(shown - game->startAngle + 720.0f, 360.0f), 0, 1.0);
        // The old scene goes and a frame passes before the next Load builds a new controller, and
        // the scale returns to 1 so that loading does not happen with time stopped.
        engine.UnloadScene("LuckyWheel");
        engine.Frame(1.0 / 60);
        engine.time().SetScale(1);
    }
}

// Starts TurnRoutine directly with chosen angles instead of calling TurnWheel, which would draw a
// random piece and charge gold.
TEST_F(PrizeWheelTest, ASpinFromMinusNinetyToPieceThreeWithSixTurns) {
    Load();
    game->startAngle = -90;
    // -225 - 2160 = -2385, so from -90 the wheel travels 2295 degrees. The routine then reduces
    // the final angle to -225, which maps back to piece 3.
    game->finalAngle = game->sectorsAngles[3] - 360 * 6;
    EXPECT_FLOAT_EQ(game->finalAngle, -2385);
    EXPECT_FLOAT_EQ(game->startAngle - game->finalAngle, 2295);
    game->isStarted = true;
    game->StartRoutine(game->TurnRoutine());
    Settle();
    EXPECT_FLOAT_EQ(game->startAngle, -225);
    EXPECT_EQ(game->rewardIndex, 3);

    // Ending on piece 6 leaves -0, which counts as 0.
    game->finalAngle = game->sectorsAngles[6] - 360 * 5;
    // Clears the time left over from the first spin, since TurnWheel is not there to prepare the
    // second one.
    game->currentLerpRotationTime = 0;
    game->isStarted = true;
    game->StartRoutine(game->TurnRoutine());
    Settle();
    // The final angle is -360 - 1800 = -2160, a whole number of turns, and fmod then returns a
    // zero that carries the minus sign. EXPECT_EQ treats -0 and 0 as equal, so the sign needs its
    // own check.
    EXPECT_EQ(game->startAngle, 0.0f);
    EXPECT_TRUE(std::signbit(game->startAngle));
    EXPECT_EQ(game->rewardIndex, 6);
}

// All thresholds are 100 here, so a pick that respected them would land on piece 0 every time; an
// even spread shows that they are not consulted unless controlResultReward is switched on.
TEST_F(PrizeWheelTest, UniformResultsIgnoreTheThresholds) {
    Load();
    // 1600 spins at 30 gold cost 48000, far more than the starting 100.
    game->frame[MiniGameFrame::Gold].total = 1000000;
    int counts[8] = {};
    for (int k = 0; k < 1600; ++k) {
        // Clearing the flag lets the next TurnWheel start without waiting for the last spin. No
        // frames are needed, because finalAngle is already set when TurnWheel returns.
        game->isStarted = false;
        game->TurnWheel();
        ++counts[Wheel::PieceForAngle(std::fmod(game->finalAngle, 360.0f))];
    }
    // The mean is 1600 / 8 = 200 with a standard deviation of about 13, so a margin of 60 leaves
    // ample room for chance.
    for (int c : counts) EXPECT_NEAR(c, 200, 60);
}

TEST_F(PrizeWheelTest, ChancePickTakesTheFirstQualifyingPieceOrKeepsThePrevious) {
    configure = [](Wheel& w) {
        const int thresholds[] = {10, 20, 30, 40, 50, 60, 70, 100};
        for (int i = 0; i < 8; ++i) w.PiecesOfWheel[static_cast<std::size_t>(i)].rewardChance = thresholds[i];
    };
    Load();
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        engine.random().Seed(seed);
        // Draws the number that GetRewardIndex will draw, then reseeds so that it gets the same
        // one. This holds only while its first draw is Range(0, 100).
        const int r = engine.random().Range(0, 100);
        // The first threshold not below the draw wins. A draw of 35 gives (35 + 9) / 10 - 1 = 3,
        // whose threshold is 40. Draws up to 10 are handled apart because 0 would give -1, and
        // those above 70 fall to the last piece with its 100.
        const int expected = r <= 70 ? (r <= 10 ? 0 : (r + 9) / 10 - 1) : 7;
        engine.random().Seed(seed);
        EXPECT_EQ(game->GetRewardIndex(), expected) << "draw " << r;
        // The flag must be down again after each call so that the next one makes a fresh pick.
        EXPECT_FALSE(game->rewardSelected);
    }
    // Thresholds nobody reaches: the previous pick stands.
    for (auto& p : game->PiecesOfWheel) p.rewardChance = -1;
    // No draw is as low as -1, so no piece qualifies and the 4 placed here has to come back
    // unchanged.
    game->selectedRewardIndex = 4;
    EXPECT_EQ(game->GetRewardIndex(), 4);
}

TEST_F(PrizeWheelTest, TheSpinChargesExactlyTheCostAndRefusesBelowIt) {
    Load();
    Frames(0.6);
    // Exactly the cost is the boundary case: 30 is enough and leaves 0, while 29 below is refused.
    game->frame[MiniGameFrame::Gold].total = 30;
    game->TurnWheel();
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, 0);
    EXPECT_TRUE(game->isStarted);
    Frames(3);
    EXPECT_EQ(store->GetInt("totalGold"), 0);
    game->ClaimReward();
    // The won piece is random and may or may not pay gold, so the total is read back instead of
    // being assumed.
    const int gold = game->frame[MiniGameFrame::Gold].total;
    Frames(0.6);

    // This changes only the total in memory. The store still holds the earlier value, so a refused
    // spin that saved anyway would show up as 29 in the last check.
    game->frame[MiniGameFrame::Gold].total = 29;
    const float angle = game->wheelParent->transform().rotationAngles().z;
    engine.log().Clear();
    game->TurnWheel();
    EXPECT_EQ(CountLog(engine, MiniGameFrame::kNotEnoughGold, LogLevel::Warning), 1);
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, 29);
    EXPECT_FALSE(game->isStarted);
    EXPECT_FALSE(game->turnButton->IsInteractable());
    Frames(1);
    EXPECT_FLOAT_EQ(game->wheelParent->transform().rotationAngles().z, angle);
    EXPECT_EQ(store->GetInt("totalGold"), gold);  // nothing charged, nothing stored
}

TEST_F(PrizeWheelTest, TheFirstSpinShowsPieceSixInTheHeaderLaterSpinsDoNot) {
    Load();
    EXPECT_FALSE(game->rewardTextHeader->object().activeOwn());
    game->TurnWheel();
    EXPECT_TRUE(game->rewardTextHeader->object().activeOwn());
    EXPECT_TRUE(game->rewardImageHeader->object().activeOwn());
    EXPECT_EQ(game->rewardTextHeader->text, "70");
    EXPECT_EQ(game->rewardImageHeader->sprite, game->PiecesOfWheel[6].rewardIcon);
    EXPECT_FALSE(game->firstSpin);
    Settle();
    game->ClaimReward();
    // No piece has this text, so it survives only if the second spin leaves the header alone.
    game->rewardTextHeader->text = "passing piece";
    game->TurnWheel();
    EXPECT_EQ(game->rewardTextHeader->text, "passing piece");
}

TEST_F(PrizeWheelTest, AShortTableIsNeverReadPastItsEnd) {
    configure = [](Wheel& w) { w.PiecesOfWheel.resize(3); };
    Load();
    EXPECT_EQ(game->wheelParent->transform().childCount(), 3);
    game->TurnWheel();  // the header's piece 6 does not exist: the header keeps its text
    EXPECT_EQ(game->rewardTextHeader->text, "");
    // An index past the three pieces must end like a piece without a reward: a log line, and the
    // turn button usable again.
    game->rewardIndex = 6;
    game->ClaimReward();
    EXPECT_TRUE(Logged(engine, MiniGameFrame::kNoRewardForAngle));
    EXPECT_TRUE(game->turnButton->IsInteractable());
}

TEST_F(PrizeWheelTest, DoubleThenPlainClaimAndTheHookChangesNothing) {
    Load();
    Frames(0.6);
    game->rewardIndex = 1;  // Gem2, 20
    // No spin has run, so the popup is opened by hand to show that the ad hook leaves it open
    // while DoubleReward closes it.
    game->frame.popupPanel->SetActiveFlag(true);
    engine.log().Clear();
    game->CallRewardedAd();
    EXPECT_EQ(CountLog(engine, MiniGameFrame::kRewardedAdHook, LogLevel::Warning), 1);
    // The log was cleared just before the call, so one line in total means that the warning is all
    // the hook produced.
    EXPECT_EQ(engine.log().Lines().size(), 1u);
    EXPECT_TRUE(game->frame.popupPanel->activeOwn());
    EXPECT_EQ(game->frame.rewardMultiplier, 1);
    EXPECT_EQ(game->frame[MiniGameFrame::Gem2].total, 0);

    // DoubleReward claims by itself: 20 * 2 = 40, after which the multiplier is back at 1. The
    // plain claim that follows therefore adds 20 and makes 60.
    game->DoubleReward();
    EXPECT_TRUE(Logged(engine, "Rewards multiplier setted as 2"));
    EXPECT_EQ(game->frame[MiniGameFrame::Gem2].total, 40);
    EXPECT_EQ(game->frame.rewardMultiplier, 1);
    EXPECT_FALSE(game->frame.popupPanel->activeOwn());
    EXPECT_TRUE(game->turnButton->IsInteractable());
    EXPECT_EQ(game->frame.confetiEffect->playCount, 1);
    // The confetti takes its texture from the claimed piece, through the SpriteVisual that sits on
    // the same object as the particles.
    EXPECT_EQ(game->frame.confetiEffect->ComponentOn<SpriteVisual>()->material()->baseTexture, "confetti1");
    game->ClaimReward();
    EXPECT_EQ(game->frame[MiniGameFrame::Gem2].total, 60);
    Frames(0.6);
    EXPECT_EQ(store->GetInt("totalGem2"), 60);
    EXPECT_EQ(game->frame[MiniGameFrame::Gem2].label->text, "60");

    // A None piece pays nothing and says so.
    game->rewardIndex = 2;
    game->ClaimReward();
    EXPECT_TRUE(Logged(engine, MiniGameFrame::kNoRewardForAngle));
    // Still the starting amount, because this test claims without ever spinning and so is never
    // charged.
    EXPECT_EQ(game->frame[MiniGameFrame::Gold].total, 100);
}

TEST_F(PrizeWheelTest, ThePointerShowsTheEnteringPieceAndStopsOnAPin) {
    Load();
    SceneObject* pointer = engine.CreateObject("Pointer");
    pointer->CreateComponent<AnimationStates>();
    auto* stopper = pointer->CreateComponent<FortuneWheel::Stopper>();
    // Gives the stopper a frame to start up and find the AnimationStates beside it before its
    // handlers are called.
    engine.Frame(1.0 / 60);
    ASSERT_TRUE(stopper->anim);
    SceneObject& piece4 = game->wheelParent->transform().GetChild(4).object();
    SceneObject* area = engine.CreateObject("Area", &piece4.transform());
    area->tag = "    ";
    auto* areaCollider = area->CreateComponent<BoxShape2D>();
    SceneObject* pin = engine.CreateObject("Pin", &piece4.transform());
    pin->tag = "PinPoint";
    auto* pinCollider = pin->CreateComponent<CircleShape2D>();

    // The handlers are called directly, without physics. Each wrong collider comes first, while
    // the flag is in the state that a mistaken reaction would change.
    stopper->OnTouchBegin2D(*pinCollider);  // entry looks for the area tag only
    EXPECT_FALSE(stopper->anim->GetBool("isPlay"));
    stopper->OnTouchBegin2D(*areaCollider);
    EXPECT_TRUE(stopper->anim->GetBool("isPlay"));
    // Piece 4 pays 50. The area object carries no amount itself, so the stopper has to reach the
    // piece through the area's parent.
    EXPECT_EQ(game->rewardTextHeader->text, "50");
    stopper->OnTouchEnd2D(*areaCollider);  // exit looks for the pin tag only
    EXPECT_TRUE(stopper->anim->GetBool("isPlay"));
    stopper->OnTouchEnd2D(*pinCollider);
    EXPECT_FALSE(stopper->anim->GetBool("isPlay"));
}

TEST_F(PrizeWheelTest, ProfileBarShowsTheTableCurrenciesAndHidesTheNoneEntrysElement) {
    using Profile = FortuneWheel::UIProfileController;
    configure = [](Wheel& w) {
        w.PiecesOfWheel.resize(3);
        w.PiecesOfWheel[0].rewardCategory = Cat::Gold;
        w.PiecesOfWheel[1].rewardCategory = Cat::Gem2;
        w.PiecesOfWheel[2].rewardCategory = Cat::None;
    };
    Load();
    SceneObject* bar = engine.CreateObject("Bar");
    // The bar stays inactive until its list is filled, so that the controller starts with all five
    // elements in place.
    bar->SetActiveFlag(false);
    auto* profile = bar->CreateComponent<Profile>();
    const Profile::RewardEnum types[] = {Profile::RewardEnum::Energy, Profile::RewardEnum::Gold, Profile::RewardEnum::Life,
                                         Profile::RewardEnum::Gem2, Profile::RewardEnum::Gold};
    // The starting states make each effect visible. Energy is not among the table's currencies and
    // stays on, and both Gold elements are switched on, not just the first. Life goes off because
    // of its position: the None entry is at index 2 of the table, and so is Life in the bar.
    const bool before[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i) {
        SceneObject* el = engine.CreateObject("E" + std::to_string(i), &bar->transform());
        el->SetActiveFlag(before[i]);
        profile->bar.UIProfileElements.push_back({types[i], el});
    }
    bar->SetActiveFlag(true);
    engine.Frame(1.0 / 60);
    const bool after[] = {true, true, false, true, true};  // Gold and Gem2 on; element 2 (the None entry's) off
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(profile->bar.UIProfileElements[static_cast<std::size_t>(i)].UIElement->activeOwn(), after[i]) << i;
}

TEST_F(PrizeWheelTest, LeavingUnloadsAfterSixTenthsOfRealTimeAndRestoresTheTimeScale) {
    Load();
    // With game time stopped, a wait on scaled time would never finish, and the check for a scale
    // of 1 at the end has something to restore.
    engine.time().SetScale(0);
    game->UnloadMiniGame();
    // 0.55 and then 0.65 seconds bracket the 0.6 second wait.
    Frames(0.55);
    EXPECT_NE(engine.FindLoadedScene("LuckyWheel"), nullptr);
    Frames(0.1);
    EXPECT_EQ(engine.FindLoadedScene("LuckyWheel"), nullptr);
    EXPECT_EQ(engine.time().gameTimeScale, 1);

    // The next visit's controller takes over the slot of the destroyed one.
    Load();
    EXPECT_EQ(Wheel::ins(), game);
}

// The shipped scene with time stopped: the pointer still meets the pieces as the wheel turns on
// real time, so the header follows it to the piece won.
TEST(PrizeWheelShipped, TheHeaderFollowsThePointerWithTimeStopped) {
    minigames2::ShippedScene s{"LuckyWheel"};
    ASSERT_TRUE(s.loaded);
    Wheel* game = Wheel::ins();
    ASSERT_NE(game, nullptr);
    s.engine.RunFor(0.6, minigames2::kFrame);
    s.engine.time().SetScale(0);
    // Switches from the uniform draw to the threshold pick, where piece 0 is tested first and its
    // 100 accepts any draw.
    game->controlResultReward = true;
    game->PiecesOfWheel[0].rewardChance = 100;  // every draw wins the first piece: 50 gold
    ASSERT_TRUE(s.Press("/Canvas/Spin"));
    EXPECT_EQ(s.TextOf("/Canvas/Header/Amount"), "1");  // the first spin shows piece 6
    // A negative result means that the popup did not show in time. Four seconds leave slack over
    // the roughly 2.7 that a spin and its popup take.
    ASSERT_GE(s.RunUntil([&] { return s.Shown("/Popup"); }, 4), 0);
    EXPECT_EQ(game->rewardIndex, 0);
    // The spin itself wrote only piece 6's amount to the header, so the change from "1" to "50"
    // has to come from the pointer entering piece 0.
    EXPECT_EQ(s.TextOf("/Canvas/Header/Amount"), "50");
}

}  // namespace
