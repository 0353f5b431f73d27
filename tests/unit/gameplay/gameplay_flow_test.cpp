// A level played end to end on a scene built in code: the level start (pick, spawn, clock, gate
// counter, objective, first-start writes), gates counted in order, fail zones, the clock, the
// banners and result panels with their reward, pause, the ways out, and the faults the stored
// selection can hold.
#include <gtest/gtest.h>

#include <limits>

#include "gameplay/start_sequence.h"
#include "platform/analytics/analytics.h"
#include "services/ads_manager.h"
#include "gameplay_scene.h"

using namespace tq;
using gameplay_test::GameplayScene;

namespace {

// Each test chooses mode, level and car with Select, adjusts the scene's rules, then calls Play,
// which starts the level; the order matters because the level start reads those choices. Time
// moves only when a test runs frames, so every delay is checked from both sides, such as 2.9 s and
// then 0.15 s around a 3 s wait. Tests that need several independent runs build a local Engine and
// GameplayScene for each and leave the fixture's own scene unplayed.
class GameplayFlowTest : public ::testing::Test {
protected:
    // The body runs after the members are built and before any test calls Play, so the flag is in
    // the store by the time the level start looks for it.
    GameplayFlowTest() { engine.store().SetInt("FirstTime", 1); }  // not a first start unless a test says so
    // A destructor body runs before the members are destroyed, so the reset happens while the
    // scene and engine still exist. Loops that build a local engine call ResetSlots at the end of
    // each pass for the same order.
    ~GameplayFlowTest() override { gameplay_test::ResetSlots(); }

    // The mode goes first because the store keeps one level per mode, under keys such as
    // Mode0Level and Mode1Level.
    void Select(int mode, int level, int car = 0) {
        scene.data->SetSelectedMode(mode);
        scene.data->SetSelectedLevel(level);
        scene.data->SetSelectedCar(car);
    }
    // Runs frames until the condition holds; false after `seconds` without it.
    template <typename F>
    bool RunUntil(F done, double seconds) {
        // The condition is tested before each frame, so a condition that already holds costs no
        // frame, and the run stops on the very frame that made it true. That lets a test look at
        // the state between two neighbouring frames.
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            if (done()) return true;
            engine.Frame(1.0 / 60);
        }
        // Covers a condition that became true in the last frame, after the loop's final test.
        return done();
    }

    // The scenes the ways out load, and the gameplay scene the fixture builds into.
    static Scene& Scenes(Engine& e) {
        // The loaders add nothing and report success, so a way out ends in an empty scene that can
        // be told apart by its build index alone. Registration comes before the gameplay scene is
        // created.
        e.RegisterScene(1, "Menu", [](Scene&, std::string&) { return true; });
        e.RegisterScene(2, "Gameplay", [](Scene&, std::string&) { return true; });
        return e.CreateScene("Gameplay", 2);
    }

    // Declaration order is construction order: the engine comes first, Scenes then registers the
    // loaders and creates the gameplay scene, and only after that can GameplayScene build its
    // objects. Destruction runs the other way, so the engine outlives both.
    Engine engine;
    Scene& gameplay = Scenes(engine);
    GameplayScene scene{engine, 2};
};

TEST_F(GameplayFlowTest, LevelStartSetsUpTheSelectedModesLevel) {
    Select(0, 1, 2);
    // Rules are changed before Play, since the level start copies the objective to its label.
    scene.rules[0][1]->objective = "Pass every gate";
    scene.Play();
    ASSERT_EQ(scene.controller(), scene.controllers[0]);
    EXPECT_TRUE(scene.groups[0]->activeOwn());
    for (int m = 1; m < 4; ++m) EXPECT_FALSE(scene.groups[m]->activeOwn()) << m;
    EXPECT_TRUE(scene.Shown(scene.panels[0]));
    for (int p = 1; p < 5; ++p) EXPECT_FALSE(scene.Shown(scene.panels[p])) << p;

    EXPECT_EQ(scene.controller()->currentLvl, 1);
    ASSERT_NE(scene.car(), nullptr);
    EXPECT_EQ(scene.car()->name, "Car2(Clone)");
    EXPECT_TRUE(scene.car()->activeInTree());
    // Level 1 starts at x = 3 and level 0 at the origin, so this position also proves that the
    // right level's start point was used.
    EXPECT_EQ(scene.car()->transform().position(), Vec3(3, 0, 0)) << "at level 1's start point";
    // The same start point is kept for ResetPosition, which returns the car to it later in the
    // level.
    EXPECT_EQ(scene.flow->playerPositionToReset.get(), scene.controller()->levels[1].playerPosition.get());
    EXPECT_EQ(scene.scorer->PlayerCar.get(), scene.car());

    // Only the next gate to pass is active. The other two stay off, so they cannot be taken out of
    // order.
    EXPECT_EQ(scene.counter->text, "0 / 3");
    EXPECT_TRUE(scene.counterHolder->activeOwn());
    EXPECT_TRUE(scene.Gate(0)->activeInTree());
    EXPECT_FALSE(scene.Gate(1)->activeOwn());
    EXPECT_FALSE(scene.Gate(2)->activeOwn());
    EXPECT_FALSE(scene.clock->object().activeOwn()) << "no clock on a level without one";
    EXPECT_TRUE(scene.controller()->levels[1].lvlObject->activeOwn());
    EXPECT_FALSE(scene.controller()->levels[0].lvlObject->activeOwn());
    // The label has one space added on each side of the rule's text.
    EXPECT_EQ(scene.objective->text, " Pass every gate ");
    EXPECT_TRUE(scene.objectiveBanner->activeOwn());
}

TEST_F(GameplayFlowTest, FreeDriveModeSpawnsButActivatesNoCourseOrObjective) {
    Select(3, 0);
    scene.rules[3][0]->objective = "Drive";
    // The objective and the clock are both set on this level, to show that mode 3 drops the first
    // and still honours the second.
    scene.rules[3][0]->isTimerBaseLvl = true;
    scene.Play();
    ASSERT_NE(scene.car(), nullptr);
    EXPECT_EQ(scene.car()->transform().position(), Vec3(0, 0, 0));
    EXPECT_FALSE(scene.controller()->levels[0].lvlObject->activeOwn());
    EXPECT_FALSE(scene.objectiveBanner->activeOwn());
    EXPECT_EQ(scene.objective->text, "");
    EXPECT_TRUE(scene.clock->object().activeOwn()) << "the level's clock still applies";
    EXPECT_FALSE(scene.counterHolder->activeOwn());
}

TEST_F(GameplayFlowTest, CheckpointLevelWonThroughItsGates) {
    for (bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "replay" : "newest open level");
        Engine e;
        e.RegisterScene(2, "Gameplay", [](Scene&, std::string&) { return true; });
        e.CreateScene("Gameplay", 2);
        // Fixed seeds make the bonus draw repeatable, while the range checks below do not depend
        // on which value is drawn.
        e.random().Seed(replay ? 7 : 11);
        GameplayScene s(e, 2);
        e.store().SetInt("FirstTime", 1);
        e.store().SetInt("Mode0Level", 0);
        // Level 0 is selected in both passes. With 0 unlocked it is the newest open level; with 1
        // unlocked it has been won before and pays the smaller replay reward.
        e.store().SetInt("Mode0UnlockLevels", replay ? 1 : 0);
        e.store().SetInt("Coins", 1000);
        s.Play();
        s.PassGate(0);
        EXPECT_EQ(s.counter->text, "1 / 3");
        EXPECT_TRUE(s.Gate(1)->activeInTree());
        EXPECT_FALSE(s.Gate(0)->activeOwn());
        s.DriveTo(Vec3(0, 0, GameplayScene::kGateZ[2]));
        EXPECT_EQ(s.counter->text, "1 / 3") << "an inactive gate does not count";
        s.PassGate(1);
        EXPECT_EQ(s.counter->text, "2 / 3");
        // The same spot as the drive that did not count, but two gates are now passed and the
        // third is active, so this entry wins. The winning gate leaves both the counter and itself
        // as they were.
        s.DriveTo(Vec3(0, 0, GameplayScene::kGateZ[2]));
        EXPECT_EQ(s.counter->text, "2 / 3") << "the last gate completes without a new count";
        EXPECT_TRUE(s.Gate(2)->activeOwn());
        // One sound for each gate that counted, the winning one included. The early drive through
        // the inactive gate added none.
        EXPECT_EQ(s.sfx->oneShots, (std::vector<std::string>{"gate", "gate", "gate"}));
        EXPECT_TRUE(s.Shown(s.congrats));
        EXPECT_FALSE(s.Shown(s.panels[0]));

        e.RunFor(2.9, 1.0 / 60);
        EXPECT_FALSE(s.Shown(s.panels[1])) << "the banner stays 3 s";
        // 2.9 s and 0.15 s make 3.05 s, just past the banner's 3 s.
        e.RunFor(0.15, 1.0 / 60);
        ASSERT_TRUE(s.Shown(s.panels[1]));
        EXPECT_FALSE(s.Shown(s.congrats));
        EXPECT_EQ(e.time().gameTimeScale, 0);
        EXPECT_EQ(e.device().listenerVolume, 0);

        // The bonus is random, so the sum and the coins are checked against the labels actually
        // shown: starting from 1000 coins, the store must hold 1000 plus the displayed total.
        const int level = std::stoi(s.lvlWin->text), bonus = std::stoi(s.bonus->text), total = std::stoi(s.total->text);
        EXPECT_EQ(total, level + bonus);
        EXPECT_EQ(s.data->Coins(), 1000 + total);
        if (replay) {
            EXPECT_EQ(level, 33);
            EXPECT_GE(bonus, 16);
            EXPECT_LE(bonus, 24);
            // The replay began with 1 unlocked and must not raise it. The other pass began with 0
            // and ends at the same 1 because its win opened the next level.
            EXPECT_EQ(s.data->UnlockedLevels(), 1);
        } else {
            EXPECT_EQ(level, 100);
            EXPECT_GE(bonus, 33);
            EXPECT_LE(bonus, 49);
            EXPECT_EQ(s.data->UnlockedLevels(), 1);
        }
        // Driving through the last gate again wins nothing more.
        e.time().SetScale(1);
        // The car has to leave the gate before it can enter it again. The 4 s that follow outlast
        // the 3 s banner, so a second win would have paid out by the time the coins are read.
        s.DriveTo(Vec3(0, 0, 90));
        s.DriveTo(Vec3(0, 0, GameplayScene::kGateZ[2]));
        e.RunFor(4, 1.0 / 60);
        EXPECT_EQ(s.data->Coins(), 1000 + total);
        gameplay_test::ResetSlots();
    }
}

TEST_F(GameplayFlowTest, ZeroGatesCompletesAtTheFirstGate) {
    Select(0, 0);
    // With a total of 0 the first gate is already past the goal, so completion cannot depend on
    // the gate number matching the total exactly.
    scene.rules[0][0]->totalCheckpointsInLvl = 0;
    scene.Play();
    EXPECT_EQ(scene.counter->text, "0 / 0");
    scene.DriveTo(Vec3(0, 0, GameplayScene::kGateZ[0]));
    EXPECT_TRUE(scene.Shown(scene.congrats));
}

TEST_F(GameplayFlowTest, CounterShowsAFractionalTotal) {
    Select(0, 0);
    // The total is a float. The label prints 3 as "3" and 2.5 as "2.5", and two gates stay below
    // 2.5, so the second one counts as usual and does not win.
    scene.rules[0][0]->totalCheckpointsInLvl = 2.5f;
    scene.Play();
    EXPECT_EQ(scene.counter->text, "0 / 2.5");
    scene.PassGate(0);
    scene.PassGate(1);
    EXPECT_EQ(scene.counter->text, "2 / 2.5");
}

TEST_F(GameplayFlowTest, TimedLevelLostOnTheClock) {
    Select(2, 0);
    // A marker text shows whether the clock has written its label at all.
    scene.clock->timeText->text = "scene";
    scene.Play();
    EXPECT_TRUE(scene.clock->object().activeOwn());
    engine.RunFor(1, 1.0 / 60);
    EXPECT_EQ(scene.clock->timeText->text, "scene") << "the clock waits for the start sequence";
    EXPECT_FLOAT_EQ(scene.clock->timeRemaining, 90);

    scene.clock->startTimer();
    engine.Frame(1.0 / 60);
    // One frame leaves about 89.98 s, yet the label reads 01:30, so the fraction is not simply cut
    // off. After about another second some 88.97 s remain and the label reads 01:29.
    EXPECT_EQ(scene.clock->timeText->text, "01:30");
    scene.clock->timeText->text = "other";
    engine.Frame(1.0 / 60);
    EXPECT_EQ(scene.clock->timeText->text, "01:30") << "a label written by someone else shows the clock again";
    engine.RunFor(1, 1.0 / 60);
    EXPECT_EQ(scene.clock->timeText->text, "01:29");
    // Stops on the first frame at zero, before the fail is reported, so the next single frame can
    // be checked on its own. The 95 s limit is more than the roughly 89 s left.
    ASSERT_TRUE(RunUntil([&] { return scene.clock->timeRemaining <= 0; }, 95));
    EXPECT_EQ(scene.clock->timeText->text, "00:00");
    EXPECT_FALSE(scene.Shown(scene.motivate));
    engine.Frame(1.0 / 60);
    EXPECT_TRUE(scene.Logged(LogLevel::Debug, "Time has run out!"));
    EXPECT_TRUE(scene.Shown(scene.motivate)) << "fails the frame after the clock reaches zero";
    EXPECT_EQ(scene.clock->timeRemaining, 0);
    EXPECT_FALSE(scene.clock->timerIsRunning);
    engine.RunFor(3.05, 1.0 / 60);
    EXPECT_TRUE(scene.Shown(scene.panels[2]));
    EXPECT_FALSE(scene.Shown(scene.motivate));
    EXPECT_EQ(engine.time().gameTimeScale, 0);
    EXPECT_EQ(engine.device().listenerVolume, 0);
}

TEST_F(GameplayFlowTest, StartSequenceCountsDownThenStartsTheClockAndFreesTheCar) {
    Select(2, 0);
    auto* text = engine.CreateObject("Countdown")->CreateComponent<Text>();
    auto* start = engine.CreateObject("StartSequence")->CreateComponent<StartSequence>();
    // The text and the sequence are wired before Play, because "3" must be on show and the car
    // locked as soon as the level has started.
    start->countdownText = text;
    scene.Play();
    auto* car = scene.car()->ComponentOn<CarController>();
    EXPECT_EQ(text->text, "3");
    EXPECT_TRUE(car->inputLocked);
    engine.RunFor(1.0, 1.0 / 60);
    EXPECT_EQ(text->text, "2");
    scene.flow->GamePause();
    engine.RunFor(5, 1.0 / 60);
    EXPECT_EQ(text->text, "2") << "the count stands still while paused";
    scene.flow->GameResume();
    // One second after the resume the count moves by exactly one step, so the five paused seconds
    // were not saved up.
    engine.RunFor(1.0, 1.0 / 60);
    EXPECT_EQ(text->text, "1");
    EXPECT_FALSE(scene.clock->StartGame);
    EXPECT_TRUE(car->inputLocked);
    // The third second ends the count. The clock's start flag and the car's input lock change
    // together with "GO!".
    engine.RunFor(1.0, 1.0 / 60);
    EXPECT_EQ(text->text, "GO!");
    EXPECT_TRUE(scene.clock->StartGame);
    EXPECT_FALSE(car->inputLocked);
    // After 1.1 s the clock has gone from 90 to about 88.9, which shows it really runs, and "GO!"
    // has been cleared.
    engine.RunFor(1.1, 1.0 / 60);
    EXPECT_LT(scene.clock->timeRemaining, 89);
    EXPECT_EQ(text->text, "");
}

TEST_F(GameplayFlowTest, LevelWithoutClockNeverFailsByTime) {
    Select(0, 0);
    scene.Play();
    // The start signal is given here, so what keeps the level from failing is its lack of a clock
    // and not a start still awaited.
    scene.clock->startTimer();
    engine.RunFor(70, 0.1);
    EXPECT_FALSE(scene.Shown(scene.motivate));
    EXPECT_TRUE(scene.Shown(scene.panels[0]));
}

TEST_F(GameplayFlowTest, FailZoneReportsEveryEntryAndTheOneShotZoneOnce) {
    for (float x : {GameplayScene::kFailZoneX, GameplayScene::kOnceZoneX}) {
        // x is a copy of one of the two constants, so comparing floats with == is exact here.
        const bool everyEntry = x == GameplayScene::kFailZoneX;
        SCOPED_TRACE(everyEntry ? "FailTrigger" : "GameFail");
        Engine e;
        e.CreateScene("Gameplay", 2);
        GameplayScene s(e, 1);
        e.store().SetInt("FirstTime", 1);
        s.Play();
        s.DriveTo(Vec3(x, 0, 0));
        EXPECT_TRUE(s.Shown(s.motivate));
        EXPECT_FALSE(s.Shown(s.panels[0]));
        // Put the HUD back: a second report hides it again.
        ShowPanel(s.panels[0]);
        // Moving out of the zone first makes the next drive a new entry.
        s.DriveTo(Vec3(0, 0, -20));
        s.DriveTo(Vec3(x, 0, 0));
        // A report hides the HUD. The zone that reports every entry hides it again, while the
        // one-shot zone leaves it showing.
        EXPECT_EQ(s.Shown(s.panels[0]), !everyEntry);
        gameplay_test::ResetSlots();
    }
}

TEST_F(GameplayFlowTest, PauseAndResume) {
    Select(2, 0);
    scene.Play();
    scene.clock->startTimer();
    engine.RunFor(1, 1.0 / 60);
    scene.flow->GamePause();
    EXPECT_TRUE(scene.Shown(scene.panels[3])) << "without an ad manager the pause is immediate";
    EXPECT_FALSE(scene.Shown(scene.panels[0]));
    EXPECT_EQ(engine.time().gameTimeScale, 0);
    EXPECT_EQ(engine.device().listenerVolume, 0);
    // Exact equality is wanted below: at time scale 0 the frames must not take even a fraction off
    // the clock.
    const float left = scene.clock->timeRemaining;
    engine.RunFor(5, 1.0 / 60);
    EXPECT_EQ(scene.clock->timeRemaining, left) << "the clock stands still";

    scene.flow->GameResume();
    EXPECT_FALSE(scene.Shown(scene.panels[3]));
    EXPECT_TRUE(scene.Shown(scene.panels[0]));
    EXPECT_EQ(engine.time().gameTimeScale, 1);
    EXPECT_EQ(engine.device().listenerVolume, 1);

    // With sound switched off, a resume that always wrote volume 1 would fail here.
    scene.data->SetSoundOnOff(0);
    scene.flow->GamePause();
    scene.flow->GameResume();
    EXPECT_EQ(engine.device().listenerVolume, 0) << "resume restores the stored switch";
}

TEST_F(GameplayFlowTest, NextLevelAndSkipWrapping) {
    // Going on wraps to 0 after level 9, skipping only after level 19, so from 9 the first gives 0
    // and the second 10. The largest int must also give 0, which rules out adding 1 before testing
    // the bound, as that would overflow.
    struct Case {
        bool skip;
        int from, expected;
    } cases[] = {{false, 9, 0}, {false, 3, 4}, {true, 9, 10}, {true, 18, 19}, {true, 19, 0},
                 {false, std::numeric_limits<int>::max(), 0}, {true, std::numeric_limits<int>::max(), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE((c.skip ? "skip from " : "next from ") + std::to_string(c.from));
        Engine e;
        e.RegisterScene(2, "Gameplay", [](Scene&, std::string&) { return true; });
        e.CreateScene("Gameplay", 2);
        GameplayScene s(e, 10);
        e.store().SetInt("FirstTime", 1);
        e.store().SetInt("Mode0Level", c.from);
        s.Play();
        // A result panel leaves time stopped, so the way out has to set the scale back to 1
        // itself.
        e.time().SetScale(0);
        if (c.skip) {
            s.flow->AfterRewardedAdSkipLvl();
        } else {
            s.flow->NextLevel();
        }
        EXPECT_EQ(s.data->SelectedLevel(), c.expected);
        EXPECT_EQ(e.time().gameTimeScale, 1);
        EXPECT_TRUE(s.Shown(s.panels[4]));
        // Neither moving on nor skipping opens a level.
        EXPECT_EQ(s.data->UnlockedLevels(), 0);
        gameplay_test::ResetSlots();
    }
}

TEST_F(GameplayFlowTest, LeavingLoadsTwoSecondsLater) {
    struct Case {
        void (GamePlayManager::*op)();
        int scene;
    } cases[] = {{&GamePlayManager::HomeClick, 1}, {&GamePlayManager::RestartClick, 2}, {&GamePlayManager::NextLevel, 2}};
    for (const auto& c : cases) {
        Engine e;
        e.RegisterScene(1, "Menu", [](Scene&, std::string&) { return true; });
        e.RegisterScene(2, "Gameplay", [](Scene&, std::string&) { return true; });
        Scene* first = &e.CreateScene("Gameplay", 2);
        GameplayScene s(e, 2);
        e.store().SetInt("FirstTime", 1);
        s.Play();
        // Opening the fail panel stops time first. If the way out did not restart it, its 2 s wait
        // would not pass and the scene would not load.
        s.flow->OpenGameFail();
        ((*s.flow).*c.op)();
        EXPECT_TRUE(s.Shown(s.panels[4]));
        EXPECT_EQ(e.time().gameTimeScale, 1);
        e.RunFor(1.9, 1.0 / 60);
        // Restart and next load build index 2 again, the index of the scene being left, so only
        // the pointer shows whether a new scene has replaced it.
        EXPECT_EQ(e.ActiveScene(), first);
        e.RunFor(0.15, 1.0 / 60);
        EXPECT_NE(e.ActiveScene(), first);
        EXPECT_EQ(e.ActiveScene()->buildIndex(), c.scene);
        gameplay_test::ResetSlots();
    }
}

TEST_F(GameplayFlowTest, LevelEventsGoThroughTheAdManagerOnly) {
    scene.Play();
    scene.flow->LevelComplete();
    engine.RunFor(3.1, 1.0 / 60);
    scene.flow->AnalyticsLog("Custom");
    EXPECT_TRUE(Analytics::Get().Events().empty()) << "no ad manager, no events";

    // Event names count levels from 0 and modes from 1: mode 1, level 1 gives L1_Mode_2.
    struct Case {
        int mode, level;
        const char* started;
        const char* result;
        bool win;
    } cases[] = {{0, 0, "L0_Mode_1_Started", "L0_Mode_1_Completed", true},
                 {3, 0, "L0_Mode_4_Started", "L0_Mode_4_Failed", false},
                 {1, 1, "L1_Mode_2_Started", "L1_Mode_2_Failed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.started);
        Engine e;
        e.CreateScene("Gameplay", 2);
        GameplayScene s(e, 2);
        // The ad manager must exist before Play, because the flow's handler is expected to be set
        // once the level has started.
        e.CreateObject("AdsManager")->CreateComponent<AdsManager>();
        e.store().SetInt("FirstTime", 1);
        e.store().SetInt("selectedMode", c.mode);
        e.store().SetInt("Mode" + std::to_string(c.mode) + "Level", c.level);
        s.Play();
        ASSERT_TRUE(s.flow->adHandler);
        EXPECT_EQ(Analytics::Get().Count(c.started), 1);
        if (c.win) {
            s.flow->LevelComplete();
        } else {
            s.flow->LevelFail();
        }
        e.RunFor(2.9, 1.0 / 60);
        // The result is logged with the panel at 3 s, not when the banner appears, so nothing is
        // counted at 2.9 s.
        EXPECT_EQ(Analytics::Get().Count(c.result), 0);
        e.RunFor(0.2, 1.0 / 60);  // this ad manager has no loading screen: the step ends at once
        EXPECT_EQ(Analytics::Get().Count(c.result), 1);
        EXPECT_TRUE(s.Shown(s.panels[c.win ? 1 : 2]));
        s.flow->AnalyticsLog("Custom");
        // The same name must count 1 in every pass, so events from an earlier pass have to be gone
        // by then.
        EXPECT_EQ(Analytics::Get().Count("Custom"), 1);
        gameplay_test::ResetSlots();
    }
}

TEST_F(GameplayFlowTest, LeavingDropsResultsStillPending) {
    // Two reports of a fail zone a second apart: the second one's result is still pending when the
    // player restarts from the first one's panel; it must not stop time and stall the load.
    scene.Play();
    scene.flow->LevelFail();
    engine.RunFor(1, 1.0 / 60);
    scene.flow->LevelFail();
    // 3.05 s after the first report its panel is open and time is stopped. The second report, made
    // at 1 s, still has about 0.95 s to wait.
    engine.RunFor(2.05, 1.0 / 60);
    ASSERT_TRUE(scene.Shown(scene.panels[2]));
    ASSERT_EQ(engine.time().gameTimeScale, 0);
    scene.flow->RestartClick();
    // 1.5 s is longer than those 0.95 s, so the second result would have stopped time by now if
    // leaving had not dropped it.
    engine.RunFor(1.5, 1.0 / 60);
    EXPECT_EQ(engine.time().gameTimeScale, 1);
    scene.flow->OpenCompletePanel();  // a late continuation
    EXPECT_EQ(engine.time().gameTimeScale, 1);
    EXPECT_FALSE(scene.Shown(scene.panels[1]));
    // 1.5 s and 0.6 s make 2.1 s, just past the 2 s load delay.
    engine.RunFor(0.6, 1.0 / 60);
    EXPECT_NE(engine.ActiveScene(), &gameplay) << "the restart loaded the scene";
}

TEST_F(GameplayFlowTest, DoubleRewardReadsThePaidTotal) {
    scene.Play();
    scene.data->SetCoins(500);
    scene.total->text = "140";
    scene.flow->AfterRewardedAdGiveReward();
    // The label is the input: 140 is read and doubled to 280, which is added to the 500 coins and
    // written back. The second call therefore starts from 280 and pays 560, giving 1340.
    EXPECT_EQ(scene.data->Coins(), 780);
    EXPECT_EQ(scene.total->text, "280");
    scene.flow->AfterRewardedAdGiveReward();
    EXPECT_EQ(scene.data->Coins(), 1340);
    EXPECT_EQ(scene.total->text, "560");

    scene.total->text = "lots";
    scene.flow->AfterRewardedAdGiveReward();
    EXPECT_EQ(scene.data->Coins(), 1340) << "a total that is not a number pays nothing";
    EXPECT_TRUE(scene.Logged(LogLevel::Error, "\"lots\" is not a whole number"));

    // Twice 1500000000 does not fit in an int, and there is room for only 10 more coins. Both the
    // label and the coins stop at the largest int instead of wrapping.
    scene.data->SetCoins(std::numeric_limits<int>::max() - 10);
    scene.total->text = "1500000000";
    scene.flow->AfterRewardedAdGiveReward();
    EXPECT_EQ(scene.data->Coins(), std::numeric_limits<int>::max());
    EXPECT_EQ(scene.total->text, std::to_string(std::numeric_limits<int>::max()));
}

TEST_F(GameplayFlowTest, WithoutAnAdManagerTheRewardedButtonsDoNothing) {
    scene.Play();
    scene.total->text = "140";
    scene.flow->ShowAdForDoubleReward();
    scene.flow->ShowVideoAdForSkip();
    engine.RunFor(1, 1.0 / 60);
    EXPECT_EQ(scene.data->Coins(), 0);
    EXPECT_EQ(scene.data->SelectedLevel(), 0);
    EXPECT_FALSE(scene.Shown(scene.panels[4]));
}

TEST_F(GameplayFlowTest, ResetPositionPutsTheCarBackWithoutStoppingIt) {
    Select(0, 1);
    scene.Play();
    scene.car()->transform().SetPositionAndRotation(Vec3(50, 0, 30), math::FromEuler(Vec3(0, 90, 0)));
    auto* body = scene.car()->ComponentOn<Body>();
    // A velocity set by hand shows that the reset touches only the pose. No frame runs before the
    // checks, so position and velocity can be compared exactly.
    body->velocity = Vec3(0, 0, 0.5f);
    scene.flow->ResetPosition();
    EXPECT_EQ(scene.car()->transform().position(), Vec3(3, 0, 0));
    EXPECT_LT(math::Angle(scene.car()->transform().rotation(), Quat(1, 0, 0, 0)), 0.01f);
    EXPECT_EQ(body->velocity, Vec3(0, 0, 0.5f));
}

TEST_F(GameplayFlowTest, SkyTurnsAndPostProcessingFollowsTheRunFlag) {
    scene.data->BeautifyCheck = true;
    scene.flow->rotationSpeed = 2;
    scene.Play();
    engine.RunFor(1, 1.0 / 60);
    // The angle is compared with the engine's whole running time, including what passed during
    // Play: 2 degrees for each second.
    EXPECT_FLOAT_EQ(scene.sky->GetFloat("_Rotation"), engine.time().Now() * 2);
    EXPECT_TRUE(scene.beautify->enabled());

    Engine e;
    e.CreateScene("Gameplay", 2);
    GameplayScene other(e, 1);
    other.Play();
    EXPECT_FALSE(other.beautify->enabled());
}

TEST_F(GameplayFlowTest, FirstStartWritesOnce) {
    // Undoes the fixture's flag, so that this level start is the first one.
    engine.store().DeleteKey("FirstTime");
    engine.store().SetInt("UnlockCar9", 1);
    Select(0, 0, 1);
    scene.Play();
    EXPECT_EQ(scene.car()->name, "Car1(Clone)") << "the car chosen before the first-start writes";
    EXPECT_TRUE(scene.Logged(LogLevel::Debug, "Enter"));
    EXPECT_EQ(engine.store().GetInt("FirstTime"), 1);
    EXPECT_EQ(scene.data->SelectedCar(), 0);
    // The default of -1 tells a 0 that was written from a key that is absent.
    EXPECT_EQ(engine.store().GetInt("UnlockCar9", -1), 0);

    // With the flag already stored, the same kind of values must survive the level start: car 2
    // stays selected and car 9 stays unlocked.
    Engine e;
    e.CreateScene("Gameplay", 2);
    GameplayScene later(e, 1);
    e.store().SetInt("FirstTime", 1);
    e.store().SetInt("SelectedCar", 2);
    e.store().SetInt("UnlockCar9", 1);
    later.Play();
    EXPECT_EQ(later.data->SelectedCar(), 2);
    EXPECT_EQ(e.store().GetInt("UnlockCar9"), 1);
}

TEST_F(GameplayFlowTest, BadStoredSelectionsFallBackAndKeepTheStoredValue) {
    // A car and a mode that do not exist: car 0 of mode 0 plays; the stored values stay.
    Select(9, 0, 7);
    scene.Play();
    EXPECT_TRUE(scene.Logged(LogLevel::Error, "stored SelectedMode 9"));
    EXPECT_TRUE(scene.Logged(LogLevel::Error, "stored SelectedCar 7"));
    EXPECT_TRUE(scene.groups[0]->activeOwn());
    ASSERT_NE(scene.car(), nullptr);
    EXPECT_EQ(scene.car()->name, "Car0(Clone)");
    EXPECT_EQ(scene.data->SelectedMode(), 9);
    EXPECT_EQ(scene.data->SelectedCar(), 7);

    // A negative level plays level 0; a group without level records plays nothing.
    Engine e;
    e.CreateScene("Gameplay", 2);
    GameplayScene s(e, 2);
    e.store().SetInt("FirstTime", 1);
    e.store().SetInt("selectedMode", 1);
    e.store().SetInt("Mode1Level", -3);
    // Only mode 2's group is emptied, so playing mode 1 must not be disturbed by it.
    s.controllers[2]->levels.clear();
    s.Play();
    EXPECT_EQ(s.controller()->currentLvl, 0);
    EXPECT_TRUE(s.Logged(LogLevel::Error, "stored SelectedLevel -3 is negative"));
    EXPECT_EQ(s.data->SelectedLevel(), -3);
    gameplay_test::ResetSlots();

    Engine e2;
    e2.CreateScene("Gameplay", 2);
    GameplayScene empty(e2, 2);
    e2.store().SetInt("FirstTime", 1);
    e2.store().SetInt("selectedMode", 2);
    empty.controllers[2]->levels.clear();
    empty.Play();
    EXPECT_TRUE(empty.Logged(LogLevel::Error, "no level records"));
    EXPECT_EQ(empty.car(), nullptr);
    // Without a level there is no current record to read, yet a gate report and the result panel
    // can still arrive. Both must be harmless and pay 0.
    empty.controller()->CHeckPointCollected();
    empty.flow->OpenCompletePanel();
    EXPECT_EQ(empty.data->Coins(), 0) << "no level pays nothing";
    EXPECT_EQ(empty.total->text, "0");
}

}  // namespace
