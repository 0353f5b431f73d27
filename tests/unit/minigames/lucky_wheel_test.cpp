// The lucky wheel: creation and the stored keys, the spin's draw and the slice found by the
// pointer's trigger, slice results, multiply and gift, ticks over five sources, lights, the hourly
// free spin and the balance stored whenever the wheel goes away.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "engine/device.h"
#include "minigames/lucky_wheel/lucky_wheel.h"
#include "minigames/lucky_wheel/timer_for_spin.h"
#include "tests/unit/minigames/minigame_test_util.h"

using namespace tq;
using namespace minigametest;
using Quilmora::FortuneWheel;
using Quilmora::FortuneWheelConfig;
using Quilmora::TimerForSpin;

namespace {

constexpr float kPi = 3.14159265f;

// A wheel of 8 slices (trigger wedges around +y) with a peg on each slice's edge, 24 lights, the
// pointer at the top, the result panel and the hourly timer, under an inactive panel that the test
// opens (the wheel's creation).
struct LuckyWheelTest : ::testing::Test {
    Engine engine;
    Scene& scene = engine.CreateScene("Menu", 1);
    SceneObject* panel = engine.CreateObject("LuckyWheelPanel");
    FortuneWheelConfig* config = nullptr;
    FortuneWheel* wheel = nullptr;
    TimerForSpin* timer = nullptr;
    std::vector<Quilmora::DotForSound*> pegs;

    LuckyWheelTest() {
        Engine& e = engine;
        // A static flag outlives the fixture, so a grant in an earlier test would otherwise carry
        // into this one.
        TimerForSpin::isSpinActivated = false;
        // Turned off before anything is put under it, so the wheel is not created while its fields
        // are still empty. Open turns it on once all are set.
        panel->SetActiveFlag(false);
        Transform* p = &panel->transform();
        config = e.CreateObject("Config", p)->CreateComponent<FortuneWheelConfig>();
        // One prize for each slice, by index. The odd slices hold 0 because their results do not
        // come from this table: a free spin, 2,000, a gift and nothing.
        config->prizes = {100, 0, 200, 0, 500, 0, 1000, 0};
        config->illuminatiDots = {"off", "on"};
        config->tingSound = std::make_shared<SoundClip>();
        config->tingSound->name = "ting";
        // A source stays busy for this long after a tick, which sets how many ticks can sound at
        // once.
        config->tingSound->length = 0.1f;
        SceneObject* root = e.CreateObject("Wheel", p);
        wheel = root->CreateComponent<FortuneWheel>();
        auto t = [&](const char* name, Transform* parent) { return e.CreateObject(name, parent)->CreateComponent<Text>(); };
        wheel->coinsText = t("Coins", p);
        wheel->selectedText = t("Selected", p);
        wheel->PriceText = t("Price", p);
        wheel->spinButton = e.CreateObject("Spin", p)->CreateComponent<Button>();
        wheel->VideoIcon = e.CreateObject("VideoIcon", p);
        wheel->VideoIcon->SetActiveFlag(false);
        wheel->ObjectsToTurnOffOnSpin = {e.CreateObject("Close", p)};

        SceneObject* disc = e.CreateObject("Disc", &root->transform());
        disc->CreateComponent<Body2D>()->bodyType = BodyType2D::Kinematic;
        wheel->wheelToRotate = disc;
        wheel->wheelPartsParent = e.CreateObject("Slices", &disc->transform());
        for (int i = 0; i < 8; ++i) {
            // All slices are made at the same angle. The wheel turns each into its place when it
            // is created, slice i to -45 * i degrees.
            SceneObject* s = e.CreateObject("Slice" + std::to_string(i), &wheel->wheelPartsParent->transform());
            auto* part = s->CreateComponent<Quilmora::WheelPart>();
            part->valueText = t("Value", &s->transform());
            auto* wedge = s->CreateComponent<PolygonShape2D>();
            wedge->touchOnly = true;
            // Half of a slice's 45 degrees, in radians. The wedge runs from the centre out to 250
            // at this angle on either side of +y, with a middle point on +y itself.
            const float h = 22.5f * kPi / 180;
            wedge->points = {{0, 0}, {-250 * std::sin(h), 250 * std::cos(h)}, {0, 250}, {250 * std::sin(h), 250 * std::cos(h)}};
            SceneObject* peg = e.CreateObject("Peg", &s->transform());
            // On the wedge's left edge at radius 230, about (-88, 212). The pointer stands at 220
            // with radius 12, so a peg of radius 10 meets it when passing, but at rest the nearest
            // pegs are about 88 away and touch nothing.
            peg->transform().SetLocalPosition(Vec3(-230 * std::sin(h), 230 * std::cos(h), 0));
            peg->CreateComponent<CircleShape2D>()->radius = 10;
            pegs.push_back(peg->CreateComponent<Quilmora::DotForSound>());
        }
        wheel->lightsParent = e.CreateObject("Lights", &disc->transform());
        for (int i = 0; i < 24; ++i) {
            SceneObject* l = e.CreateObject("Light" + std::to_string(i), &wheel->lightsParent->transform());
            l->CreateComponent<SpriteVisual>();
            l->CreateComponent<Quilmora::DotLight>();
        }
        SceneObject* pointer = e.CreateObject("Pointer", p);
        pointer->transform().SetLocalPosition(Vec3(0, 220, 0));
        pointer->CreateComponent<CircleShape2D>()->radius = 12;

        SceneObject* finish = e.CreateObject("FinishPanel", p);
        // Must stay the panel's first child: the gift test reads child 0 to see this frame hidden
        // and shown again.
        e.CreateObject("Frame", &finish->transform());
        wheel->FinishPanel = finish;
        wheel->PanelPrizeText = t("Prize", &finish->transform());
        wheel->PanelStatmentText = t("Statement", &finish->transform());
        auto obj = [&](const char* name) { return e.CreateObject(name, &finish->transform()); };
        wheel->RewardMultiplyBtn = obj("Multiply");
        wheel->OpenGiftBtn = obj("Gift");
        wheel->CollectBtn = obj("Collect");
        wheel->TryAgainBtn = obj("TryAgain");
        wheel->TryAgainBtn->CreateComponent<Button>();
        wheel->ConfettiObj = obj("Confetti");
        // All start hidden, so that one found showing later was brought up by the wheel.
        for (SceneObject* o : {wheel->RewardMultiplyBtn.get(), wheel->OpenGiftBtn.get(), wheel->CollectBtn.get(), wheel->TryAgainBtn.get(), wheel->ConfettiObj.get()})
            o->SetActiveFlag(false);
        wheel->PlatformRewardHolder = e.CreateObject("Platform", p)->CreateComponent<Image>();
        wheel->PanelPrizeHolder = e.CreateObject("PrizeImage", &finish->transform())->CreateComponent<Image>();
        // Each sprite name carries its slice's index, which lets a test tell which slice's picture
        // was chosen.
        wheel->PrizesSprites = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"};

        SceneObject* timerObj = e.CreateObject("Timer", p);
        // Turned off before its component is added, so the countdown waits for the wheel to show
        // it.
        timerObj->SetActiveFlag(false);
        timer = timerObj->CreateComponent<TimerForSpin>();
        timer->timerText = t("Countdown", &timerObj->transform());
        // The timer and the wheel share this button and the price text, so either can change what
        // the other shows.
        timer->SpinButton = wheel->spinButton;
        timer->PriceText = wheel->PriceText;
        wheel->timer4Spin = timer;
    }

    // Opens the panel (the wheel's creation) and lets the pointer's first contact settle.
    void Open() {
        panel->SetActiveFlag(true);
        engine.RunFrames(6, 1.0 / 60);
    }
    void Frames(double seconds) { engine.RunFor(seconds, 1.0 / 60); }
    // A missing key reads as -1, which cannot be mistaken for a stored count of 0.
    int Spins() { return engine.saves().GetInt("TotalFreeSpins", -1); }
    double Now() { return engine.device().localClockSeconds; }
    // The slice whose centre stands under the pointer at the wheel's angle.
    int SliceUnderPointer() {
        // Slice i sits at -45 * i, so a turn of z brings slice z / 45 to the top: 135 gives 3.
        // Rounding absorbs float noise, and the remainder turns an 8, from an angle just under
        // 360, back into 0.
        const float z = wheel->wheelToRotate->transform().localRotationAngles().z;
        return static_cast<int>(std::lround(z / 45)) % 8;
    }
    bool Shown(const Ref<SceneObject>& o) { return o->activeOwn(); }
    // Seeds the generator so that its next draw from lo to below hi is `want`.
    void NextDraw(int lo, int hi, int want) {
        // Tries seeds in turn until one gives the wanted draw, then sets that seed again because
        // the trial used the draw up. want must lie from lo to hi - 1, or the search never ends.
        // Only the very next draw is fixed, so call this just before the action that draws.
        for (std::uint32_t seed = 1;; ++seed) {
            engine.random().Seed(seed);
            if (engine.random().Range(lo, hi) != want) continue;
            engine.random().Seed(seed);
            return;
        }
    }
};

TEST_F(LuckyWheelTest, FirstRunStoresTenFreeSpinsAndShowsTheDefaultBalance) {
    // With the stored time set to now the hour is not up, so no hourly spin is added to the first
    // ten.
    engine.saves().SetString("TIMER_KEY", FormatDeviceDateTime(Now()));
    Open();
    EXPECT_EQ(Spins(), 10);
    EXPECT_EQ(wheel->PriceText->text, "10 Free Spins Left");
    EXPECT_EQ(wheel->coinsText->text, "300");
    EXPECT_FALSE(Shown(wheel->VideoIcon));
    EXPECT_TRUE(timer->object().activeOwn());
    // 360 degrees shared by 8 slices, and below by 24 lights.
    EXPECT_FLOAT_EQ(wheel->anglePerReward, 45);
    EXPECT_FLOAT_EQ(wheel->anglePerLight, 15);
    ASSERT_EQ(wheel->wheelParts.size(), 8u);
    // Slice 3 is turned by -135, which reads back as 225.
    EXPECT_NEAR(wheel->wheelParts[3]->transform().localRotationAngles().z, 360 - 135, 1e-3);
    EXPECT_EQ(wheel->wheelParts[2]->valueText->text, "200");
    // A zero in the prize table leaves an odd slice's label empty instead of showing 0.
    EXPECT_EQ(wheel->wheelParts[3]->valueText->text, "");
    EXPECT_EQ(wheel->wheelParts[6]->valueText->text, "1,000");
    // Light 23 is next to light 0 on the circle, so these are four neighbours in a row, switched
    // off when the wheel is created.
    for (int i : {0, 1, 2, 23}) EXPECT_FALSE(wheel->lightObjs[static_cast<std::size_t>(i)]->object().activeOwn()) << i;
    EXPECT_TRUE(wheel->lightObjs[3]->object().activeOwn());
    EXPECT_EQ(wheel->audSource.size(), 5u);
    wheel->SetCoins(1234567);
    EXPECT_EQ(wheel->coinsText->text, "1,234,567");
}

TEST_F(LuckyWheelTest, NineTwelfthsAtFortyFiveDegreesLandSliceOneUnderThePointer) {
    Open();
    EXPECT_EQ(wheel->SelectedReward(), 0);  // at rest the pointer stands in slice 0
    // 45 * 9 + 3 * 360 is 1485 degrees, three full turns and outcome 9. Outcomes from 8 up go once
    // more round the 8 slices, so 9 stops on slice 1, at 45 degrees.
    wheel->StartRoutine(wheel->RotateWheel(2, 45 * 9 + 3 * 360));
    EXPECT_TRUE(wheel->spinning);
    // Just past the 2 s turn but before the prize is given, so the slice found by the contact can
    // be checked on its own.
    Frames(2.1);
    EXPECT_NEAR(wheel->wheelToRotate->transform().localRotationAngles().z, 45, 1e-3);
    EXPECT_EQ(wheel->SelectedReward(), 1);
    EXPECT_EQ(wheel->selectedText->text, "FREE SPIN");
    // The pegs ticked as they passed the pointer (at most five at once).
    int plays = 0;
    for (const auto& s : wheel->audSource) plays += s->playCount;
    // A turn of 1485 degrees takes 33 pegs past the pointer. The bound is far lower because a tick
    // that finds all five sources busy is dropped.
    EXPECT_GT(plays, 8);
    Frames(0.6);  // the prize is given: slice 1 is a free spin
    EXPECT_FALSE(wheel->spinning);
    EXPECT_EQ(wheel->PanelPrizeText->text, "FREE SPIN");
}

TEST_F(LuckyWheelTest, TwelveOutcomesLandSlicesZeroToThreeTwiceAsOften) {
    Open();
    config->duration = 0;  // the rotation ends at once on its target
    int counts[8] = {};
    for (int k = 0; k < 2400; ++k) {
        // No frame runs in this loop, so the spin before never reaches its prize; the flag is
        // cleared by hand to let the next one start.
        wheel->spinning = false;
        wheel->StartSpin();
        // Read from the angle, since without frames the pointer's contact has no chance to update
        // the selected slice.
        ++counts[SliceUnderPointer()];
    }
    // Each of 12 outcomes is expected 200 times in 2400. Outcomes 8 to 11 fall on slices 0 to 3
    // again, which makes 400 there. The margins are a little over four standard deviations.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(counts[i], 400, 80) << i;
    for (int i = 4; i < 8; ++i) EXPECT_NEAR(counts[i], 200, 60) << i;
}

TEST_F(LuckyWheelTest, TheLastFreeSpinShowsWatchVideoAndLaterPressesDoNothing) {
    engine.saves().SetInt("TotalFreeSpins", 1);
    Open();
    wheel->spinButton->Press();
    // The spin is taken from the store at the press, not when the wheel stops.
    EXPECT_EQ(Spins(), 0);
    EXPECT_EQ(wheel->PriceText->text, "Watch Video");
    EXPECT_TRUE(Shown(wheel->VideoIcon));
    EXPECT_TRUE(wheel->spinning);
    EXPECT_FALSE(wheel->spinButton->IsInteractable());
    Frames(11);
    EXPECT_FALSE(wheel->spinning);
    EXPECT_TRUE(wheel->spinButton->IsInteractable());
    // The draw is not seeded here, so slice 1 may have come up and given a spin back, in which
    // case the next press would rightly start.
    if (Spins() == 0) {  // unless the wheel paid a free spin
        wheel->spinButton->Press();
        EXPECT_FALSE(wheel->spinning);
    }
}

TEST_F(LuckyWheelTest, SliceResultsTextsPaymentsAndButtons) {
    struct Case {
        int slice;
        const char* prize;
        const char* statement;
        int coins, spins;
        bool multiply, collect, gift, tryAgain, confetti;
    };
    // The coins and spins are changes caused by the slice, not balances. Slice 3 pays 2,000
    // although its table entry is 0, slice 5 pays nothing until its gift is opened, and slice 0
    // alone among the paying slices has no confetti. Slice 4 is covered by the multiply test.
    const Case cases[] = {
        {0, "100", "Congrats! You have won ", 100, 0, true, true, false, false, false},
        {1, "FREE SPIN", "Congrats! You have won ", 0, 1, true, true, false, false, true},
        {2, "200", "Congrats! You have won ", 200, 0, true, true, false, false, true},
        {3, "2,000", "Congrats! You have won ", 2000, 0, true, true, false, false, true},
        {5, "FREE SPIN", "Congrats! You have won ", 0, 0, false, false, true, false, true},
        {6, "1,000", "Congrats! You have won ", 1000, 0, true, true, false, false, true},
        {7, "DUCK", " :( Better luck next time", 0, 0, false, false, false, true, false},
    };
    Open();
    for (const auto& c : cases) {
        // Closing the panel is not relied on to hide the confetti and the multiply button, so both
        // are hidden by hand; left on, they would make a later case pass or fail for the wrong
        // reason.
        wheel->ClosePanel();
        wheel->ConfettiObj->SetActiveFlag(false);
        wheel->RewardMultiplyBtn->SetActiveFlag(false);
        const int coins = wheel->Coins(), spins = Spins();
        // Sets the slice directly in place of the pointer's contact, so the wheel need not turn.
        wheel->_selectReward = c.slice;
        wheel->GivePrize();
        // Text and payments are checked before a frame passes: GivePrize settles them at once, and
        // only the panel and its buttons wait.
        EXPECT_EQ(wheel->PanelPrizeText->text, c.prize) << c.slice;
        EXPECT_EQ(wheel->PanelStatmentText->text, c.statement) << c.slice;
        EXPECT_EQ(wheel->Coins() - coins, c.coins) << c.slice;
        EXPECT_EQ(Spins() - spins, c.spins) << c.slice;
        Frames(0.8);
        EXPECT_TRUE(Shown(wheel->FinishPanel)) << c.slice;
        EXPECT_EQ(Shown(wheel->RewardMultiplyBtn), c.multiply) << c.slice;
        EXPECT_EQ(Shown(wheel->CollectBtn), c.collect) << c.slice;
        EXPECT_EQ(Shown(wheel->OpenGiftBtn), c.gift) << c.slice;
        EXPECT_EQ(Shown(wheel->TryAgainBtn), c.tryAgain) << c.slice;
        EXPECT_EQ(Shown(wheel->ConfettiObj), c.confetti) << c.slice;
        EXPECT_EQ(wheel->PanelPrizeHolder->sprite, "p" + std::to_string(c.slice));
        if (c.slice == 3) {
            Frames(1.6);  // the prize line counts up from 0
            EXPECT_EQ(wheel->PanelPrizeText->text, "2,000");
        }
    }
    // A zero on an even slice shows 0 and pays nothing; a prize table shorter than the slice reads as 0.
    config->prizes = {0, 0, 0};
    const int coins = wheel->Coins();
    // Slice 0 reads a stored zero, while slice 6 is past the end of the three-entry table.
    for (int slice : {0, 6}) {
        wheel->_selectReward = slice;
        wheel->GivePrize();
        EXPECT_EQ(wheel->PanelPrizeText->text, "0");
    }
    EXPECT_EQ(wheel->Coins(), coins);
}

TEST_F(LuckyWheelTest, MultiplyAddsFiveTimesTheSliceAndTheFreeSpinSliceAddsSixInAll) {
    Open();
    const int spins = Spins();
    wheel->_selectReward = 1;
    wheel->GivePrize();
    Frames(0.8);
    wheel->WatchVideoToMultiplyReward();
    // GivePrize paid one spin and the multiply adds five more.
    EXPECT_EQ(Spins(), spins + 6);
    Frames(1.1);
    // For spins the line ends on the whole count the player now has, 16 when starting from ten,
    // and not on the amount won.
    EXPECT_EQ(wheel->PanelPrizeText->text, std::to_string(spins + 6));
    EXPECT_FALSE(Shown(wheel->RewardMultiplyBtn));
    EXPECT_FALSE(Shown(wheel->ConfettiObj));
    // Brings the time since the multiply to 2.1 s, just past its close.
    Frames(1);
    EXPECT_FALSE(Shown(wheel->FinishPanel));  // closed 2 s after the multiply

    const int coins = wheel->Coins();
    wheel->_selectReward = 4;  // 500
    wheel->GivePrize();
    Frames(0.8);
    wheel->WatchVideoToMultiplyReward();
    Frames(1.1);
    // The slice's own 500, then five times 500; the prize line shows just the added part.
    EXPECT_EQ(wheel->Coins(), coins + 500 + 2500);
    EXPECT_EQ(wheel->PanelPrizeText->text, "2,500");
    Frames(1);  // the multiply's own close

    wheel->_selectReward = 3;
    wheel->GivePrize();
    // Both count-ups write the same text, so the first must finish before the multiply starts its
    // own.
    Frames(2.3);  // the prize line's own count-up to 2,000 has ended
    wheel->WatchVideoToMultiplyReward();
    Frames(1.1);
    EXPECT_EQ(wheel->Coins(), coins + 3000 + 10000);
    EXPECT_EQ(wheel->PanelPrizeText->text, "10,000");
}

TEST_F(LuckyWheelTest, AGiftDrawsAnotherSliceASecondLater) {
    Open();
    wheel->_selectReward = 5;
    wheel->GivePrize();
    Frames(0.8);
    ASSERT_TRUE(Shown(wheel->OpenGiftBtn));
    std::set<int> drawn;
    for (int k = 0; k < 40; ++k) {
        // The call can be repeated whatever the last gift held. It picks the slice at once, while
        // the text and the payment come a second later.
        wheel->WatchVideoToOpenReward();
        EXPECT_FALSE(Shown(wheel->OpenGiftBtn));
        // Child 0 is the panel's frame, hidden while the gift opens and shown again with the
        // result.
        EXPECT_FALSE(wheel->FinishPanel->transform().GetChild(0).object().activeOwn());
        const int slice = wheel->SelectedReward();
        EXPECT_GE(slice, 0);
        EXPECT_LT(slice, 8);
        drawn.insert(slice);
        Frames(1.05);
        EXPECT_EQ(wheel->PanelPrizeText->text, wheel->ResultText(slice));
        EXPECT_TRUE(wheel->FinishPanel->transform().GetChild(0).object().activeOwn());
    }
    // Forty draws over eight slices average five for each, so both are expected to turn up.
    EXPECT_TRUE(drawn.count(5) == 1 && drawn.count(7) == 1);  // a gift can give another gift, or nothing
}

TEST_F(LuckyWheelTest, AnOfferedGiftLeavesTheSpinButtonOnAndAnOpeningGiftHoldsItOff) {
    Open();
    // Outcome 5 is below 8, so it is also slice 5.
    NextDraw(0, FortuneWheel::kOutcomes, 5);  // the spin lands on the gift slice
    ASSERT_TRUE(wheel->spinButton->Press());
    // Read after the press, so the spin just spent is already taken off and later comparisons
    // start from here.
    const int spins = Spins();
    Frames(12);
    ASSERT_EQ(wheel->SelectedReward(), 5);
    ASSERT_TRUE(Shown(wheel->OpenGiftBtn));
    EXPECT_TRUE(wheel->spinButton->IsInteractable());  // only offered: the player may spin

    // A gift draws over the 8 slices and not the 12 outcomes, so the range differs from the
    // spin's; the wrong range would make the seed give another slice.
    NextDraw(0, 8, 4);  // the gift holds slice 4: 500 coins
    const int coins = wheel->Coins();
    wheel->WatchVideoToOpenReward();
    EXPECT_FALSE(wheel->spinButton->IsInteractable());
    Frames(0.5);
    EXPECT_FALSE(wheel->spinButton->Press());
    wheel->SpinBtnPressed();  // a request from code while the gift opens starts nothing and spends nothing
    EXPECT_FALSE(wheel->spinning);
    EXPECT_EQ(Spins(), spins);
    // Takes the wait to 1.05 s, just past the second the gift needs.
    Frames(0.55);
    EXPECT_EQ(wheel->Coins(), coins + 500);
    EXPECT_EQ(wheel->PanelPrizeText->text, "500");
    EXPECT_TRUE(wheel->spinButton->IsInteractable());

    // A gift that draws the gift again is offered with the button on; hidden before that gift's
    // button came up, the wheel offers it again when it is back on show. Spinning forgoes it.
    wheel->_selectReward = 5;
    wheel->GivePrize();
    EXPECT_TRUE(wheel->spinButton->IsInteractable());
    // Hides the wheel before the gift button has had its delay, so the pending offer has to
    // survive the panel going off and on.
    panel->SetActiveFlag(false);
    panel->SetActiveFlag(true);
    Frames(0.8);
    EXPECT_TRUE(Shown(wheel->OpenGiftBtn));
    ASSERT_TRUE(wheel->spinButton->Press());
    EXPECT_TRUE(wheel->spinning);
    EXPECT_FALSE(Shown(wheel->OpenGiftBtn));
    // The press took one spin, and giving up the gift cost nothing else.
    EXPECT_EQ(Spins(), spins - 1);
}

TEST_F(LuckyWheelTest, AnHourlySpinGrantedMidSpinWaitsForThatSpinsPrize) {
    engine.device().localClockSeconds = FromLocalDateTime({2026, 3, 1, 10, 0, 0});
    engine.saves().SetInt("TotalFreeSpins", 3);
    engine.saves().SetString("TIMER_KEY", "3/1/2026 9:00:05 AM");  // the hour is up in 5 s
    Open();
    NextDraw(0, FortuneWheel::kOutcomes, 0);  // slice 0: 100 coins
    ASSERT_TRUE(wheel->spinButton->Press());
    // The press brings the three stored spins to two, so the 3 seen below can only come from the
    // hourly grant.
    EXPECT_EQ(Spins(), 2);
    // Past the five seconds left of the hour, while the wheel is still turning.
    Frames(5.5);
    ASSERT_TRUE(wheel->spinning);
    EXPECT_EQ(Spins(), 3);  // granted while the wheel turns
    EXPECT_FALSE(timer->object().activeOwn());
    // The timer shares this button, so its grant must not turn the button on in the middle of a
    // spin.
    EXPECT_FALSE(wheel->spinButton->IsInteractable());
    wheel->SpinBtnPressed();  // a request that cannot start spends nothing
    // Both ways of asking for a spin are tried, as each must check that one can start before it
    // spends anything.
    wheel->onClickSpinNow();
    EXPECT_EQ(Spins(), 3);
    Frames(6);
    EXPECT_FALSE(wheel->spinning);
    EXPECT_EQ(wheel->PanelPrizeText->text, "100");
    EXPECT_TRUE(wheel->spinButton->IsInteractable());
    ASSERT_TRUE(wheel->spinButton->Press());  // the granted spin
    EXPECT_EQ(Spins(), 2);
    EXPECT_TRUE(wheel->spinning);
}

TEST_F(LuckyWheelTest, TicksUseTheFirstFreeOfFiveSources) {
    Open();
    Hit2D hit;
    // No frame passes between the six contacts, so none of the 0.1 s clips can end and free its
    // source.
    for (int k = 0; k < 6; ++k) pegs[0]->OnHitBegin2D(hit);
    int playing = 0, plays = 0;
    for (const auto& s : wheel->audSource) {
        playing += s->isPlaying() ? 1 : 0;
        plays += s->playCount;
        EXPECT_EQ(s->clip, config->tingSound);
    }
    EXPECT_EQ(playing, 5);
    EXPECT_EQ(plays, 5);  // the sixth found every source busy
    Frames(0.15);         // the ticks have played out
    wheel->PlayTick();
    // The search starts from the first source each time, so with all of them free the first plays
    // again.
    EXPECT_EQ(wheel->audSource[0]->playCount, 2);
}

TEST_F(LuckyWheelTest, IdleLightsBlinkInTurnAndSpinningChasesThem) {
    Open();
    // Just past one blink step of 0.2 s. The lights alternate, so 4 and 6 match and 5 differs; one
    // step later they change over.
    Frames(0.21);
    const std::string a = wheel->lightObjs[4]->Sprite(), b = wheel->lightObjs[5]->Sprite();
    EXPECT_NE(a, b);
    EXPECT_EQ(wheel->lightObjs[6]->Sprite(), a);
    Frames(0.2);
    EXPECT_EQ(wheel->lightObjs[4]->Sprite(), b);  // swapped
    wheel->spinButton->Press();
    int on = 0;
    for (const auto& l : wheel->lightObjs) on += l->Sprite() == "on" ? 1 : 0;
    EXPECT_EQ(on, 0);  // the switch turns every light off first
    Frames(0.06);
    on = 0;
    for (const auto& l : wheel->lightObjs) on += l->Sprite() == "on" ? 1 : 0;
    EXPECT_EQ(on, 6);  // three chasers of two lights
}

TEST(LuckyWheelTimerRules, CountdownText) {
    const std::pair<double, const char*> cases[] = {
        {3000, "Free Spin in: 0:50:00"}, {3599.9, "Free Spin in: 0:59:59"}, {5, "Free Spin in: 0:00:05"},
        {7322, "Free Spin in: 2:02:02"}, {-65, "Free Spin in: 0:-01:-05"},
    };
    // Parts are cut down, not rounded: 3599.9 shows 59:59. 7322 is 2 h, 2 min and 2 s. A negative
    // time is cut towards zero, so -65 gives hour 0, minute -1 and second -5, each with its own
    // sign.
    for (const auto& [remaining, text] : cases) EXPECT_EQ(TimerForSpin::CountdownText(remaining), text) << remaining;
}

TEST_F(LuckyWheelTest, TheTimerCountsDownThenGrantsOnceUntilTheWheelIsCreatedAgain) {
    engine.device().localClockSeconds = FromLocalDateTime({2026, 3, 1, 10, 0, 0});
    engine.saves().SetInt("TotalFreeSpins", 3);
    engine.saves().SetString("TIMER_KEY", "3/1/2026 9:10:00 AM");
    Open();
    // 9:10 plus an hour leaves ten minutes at 10:00, and the frames run by Open take it just below
    // that. The search is limited to position 0, so it tests the start of the text.
    EXPECT_EQ(timer->timerText->text.rfind("Free Spin in: 0:09:59", 0), 0u) << timer->timerText->text;
    EXPECT_EQ(Spins(), 3);
    panel->SetActiveFlag(false);  // leaving stores the time
    // What is stored is the moment the countdown began, not the moment of leaving; storing the
    // latter would restart the hour at each visit.
    EXPECT_EQ(engine.saves().GetString("TIMER_KEY"), "3/1/2026 9:10:00 AM");

    // Back after the hour: one spin, then the countdown stays hidden for this wheel.
    engine.device().localClockSeconds += 7200;
    panel->SetActiveFlag(true);
    Frames(0.1);
    EXPECT_EQ(Spins(), 4);
    EXPECT_FALSE(timer->object().activeOwn());
    panel->SetActiveFlag(false);
    // No spin has been made since the grant, so a second absence of two hours adds nothing.
    engine.device().localClockSeconds += 7200;
    panel->SetActiveFlag(true);
    Frames(0.1);
    EXPECT_EQ(Spins(), 4);
}

TEST_F(LuckyWheelTest, TwoHoursAwayGrantsOneFreeSpin) {
    engine.device().localClockSeconds = FromLocalDateTime({2026, 3, 1, 12, 0, 0});
    engine.saves().SetInt("TotalFreeSpins", 2);
    engine.saves().SetString("TIMER_KEY", "3/1/2026 10:00:00 AM");
    Open();
    Frames(1);
    // The grant is one spin however many hours have passed, so 2 becomes 3 and not 4.
    EXPECT_EQ(Spins(), 3);
    EXPECT_FALSE(timer->object().activeOwn());
    EXPECT_EQ(timer->timerText->text, "One Free Spin Available");
    EXPECT_EQ(wheel->PriceText->text, "3 Free Spins Left");
    EXPECT_TRUE(TimerForSpin::isSpinActivated);
    EXPECT_EQ(engine.saves().GetString("TIMER_KEY"), "3/1/2026 12:00:00 PM");  // stored as the timer hid
}

TEST_F(LuckyWheelTest, AStoredTimeThatDoesNotParseCountsAsLongPast) {
    Open();  // no stored time: the countdown starts now
    ASSERT_TRUE(timer->object().activeOwn());
    for (const char* text : {"not a date", "13/45/2026 99:00:00 XM", ""}) {
        // The timer is turned off before the bad text is stored, because going off writes its own
        // time and would replace it. Turning it on again makes it read the text.
        timer->object().SetActiveFlag(false);
        TimerForSpin::isSpinActivated = false;  // as the next spin clears it
        // Starting from zero, a count of 1 shows exactly one grant.
        engine.saves().SetInt("TotalFreeSpins", 0);
        engine.saves().SetString("TIMER_KEY", text);
        timer->object().SetActiveFlag(true);
        engine.Frame(1.0 / 60);
        EXPECT_EQ(Spins(), 1) << text;
        EXPECT_FALSE(timer->object().activeOwn()) << text;
        double parsed = 0;
        // Granting hides the timer, and that writes a readable time over the bad one, so the fault
        // does not come back at the next visit.
        EXPECT_TRUE(ParseDeviceDateTime(engine.saves().GetString("TIMER_KEY"), parsed)) << text;
    }
    // Disabled before its first update, it stores the earliest date in a form that reads back.
    engine.saves().SetString("TIMER_KEY", "garbage");
    timer->object().SetActiveFlag(true);
    // Off again with no frame between, so the timer stores what it made of the bad text before any
    // update could replace it.
    timer->object().SetActiveFlag(false);
    double parsed = 0;
    ASSERT_TRUE(ParseDeviceDateTime(engine.saves().GetString("TIMER_KEY"), parsed)) << engine.saves().GetString("TIMER_KEY");
    EXPECT_EQ(parsed, TimerForSpin::EarliestTime());
}

TEST_F(LuckyWheelTest, AWheelNeverCreatedLeavesTheStoredBalanceAlone) {
    engine.saves().SetInt("COINS_COUNT", 50);
    // The panel was never opened, so this wheel never loaded a balance; storing on its way out
    // would overwrite the 50 with a value it does not have.
    engine.Destroy(&wheel->object());
    // Lets the destruction be carried out before the store is checked.
    engine.Frame(1.0 / 60);
    EXPECT_EQ(engine.saves().GetInt("COINS_COUNT"), 50);
}

TEST_F(LuckyWheelTest, TheBalanceIsStoredAtPauseDisableAndDestroy) {
    Open();
    EXPECT_EQ(wheel->Coins(), 300);
    struct Case {
        const char* how;
        std::function<void()> leave;
    };
    // Destroy has to come last, since the other two cases need the wheel still there.
    const Case cases[] = {
        {"pause", [&] { engine.Pause(true); engine.Pause(false); }},
        {"disable", [&] { panel->SetActiveFlag(false); panel->SetActiveFlag(true); }},
        {"destroy", [&] { engine.Destroy(&wheel->object()); engine.Frame(1.0 / 60); }},
    };
    int coins = 300;
    for (const auto& c : cases) {
        // A new amount for each case, so a value stored by the case before cannot satisfy the
        // check.
        coins += 25;
        wheel->SetCoins(coins);
        // SetCoins changes the balance without storing it, which proves that the write seen below
        // comes from leaving.
        EXPECT_NE(engine.saves().GetInt("COINS_COUNT", -1), coins) << c.how;
        c.leave();
        EXPECT_EQ(engine.saves().GetInt("COINS_COUNT", -1), coins) << c.how;
    }
    EXPECT_FALSE(engine.saves().HasKey("Coins"));  // the menu's balance is another key
}

TEST_F(LuckyWheelTest, WhatASpinPaysIsStoredWhenItPays) {
    Open();
    const int coins = wheel->Coins();
    wheel->_selectReward = 4;  // 500
    wheel->GivePrize();
    // No frame has passed, so the prize is stored within GivePrize and would survive the game
    // ending right after.
    EXPECT_EQ(engine.saves().GetInt("COINS_COUNT", -1), coins + 500);
    Frames(0.8);
    wheel->WatchVideoToMultiplyReward();
    EXPECT_EQ(engine.saves().GetInt("COINS_COUNT", -1), coins + 500 + 2500);
    // Waits until the multiply has closed its panel, so its pending steps do not run into the next
    // prize.
    Frames(2.5);
    wheel->_selectReward = 3;  // the big prize
    wheel->GivePrize();
    // 500 and 2,500 from before, then the whole 2,000 at once, although the prize line is still
    // counting up to it.
    EXPECT_EQ(engine.saves().GetInt("COINS_COUNT", -1), coins + 3000 + 2000);
}

TEST_F(LuckyWheelTest, TheBalanceIsStoredAtQuit) {
    engine.saves().SetInt("COINS_COUNT", 700);
    Open();
    EXPECT_EQ(wheel->coinsText->text, "700");
    // Differs from the 700 in the store and is not written by SetCoins, so quitting has to store
    // it.
    wheel->SetCoins(4500);
    engine.Quit();
    EXPECT_EQ(engine.saves().GetInt("COINS_COUNT"), 4500);
}

}  // namespace
