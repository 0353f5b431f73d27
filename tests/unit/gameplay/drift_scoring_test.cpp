// The drift scorer on the gameplay scene built in code: the car's heading and velocity are set by
// the test each frame (its controller is off and its body kinematic, so nothing else moves them),
// which makes every threshold case exact.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation_states.h"
#include "gameplay_scene.h"

using namespace tq;
using gameplay_test::GameplayScene;

namespace {

constexpr double kFrame = 1.0 / 60;

class DriftScoringTest : public ::testing::Test {
protected:
    DriftScoringTest() {
        engine.store().SetInt("FirstTime", 1);
        scorer = scene.scorer;
        SceneObject* hud = &scene.panels[0]->object();
        holder = engine.CreateObject("Drift", &hud->transform());
        holder->SetActiveFlag(false);
        scorer->scoreObject = holder;
        scorer->ScoreText = Label(holder, "Score");
        scorer->ScoreMultiplierText = Label(holder, "Multiplier");
        scorer->TotalScoreText = Label(hud, "TotalScore");
    }
    ~DriftScoringTest() override { gameplay_test::ResetSlots(); }

    Text* Label(SceneObject* parent, const char* name) {
        SceneObject* o = engine.CreateObject(name, &parent->transform());
        o->CreateComponent<AnimationStates>();
        return o->CreateComponent<Text>();
    }
    static bool Anim(const Ref<Text>& t, const char* p) { return t->ComponentOn<AnimationStates>()->GetBool(p); }

    // Plays mode `mode` level 0 and takes the car out of its controller's hands.
    void Play(int mode = 1, float target = 5000) {
        scene.data->SetSelectedMode(mode);
        scene.data->SetSelectedLevel(0);
        for (auto& r : scene.rules[static_cast<std::size_t>(mode)]) r->totalDirftPoints = target;
        scene.flow->object().SetActiveFlag(true);
        engine.Frame(kFrame);
        car = scene.car();
        ASSERT_NE(car, nullptr);
        ASSERT_EQ(scorer->PlayerCar.get(), car);
        controller = car->ComponentOn<CarController>();
        controller->SetEnabled(false);
        body = car->ComponentOn<Body>();
        body->isDriven = true;
    }
    // The car points along +z; it moves with a forward speed of speedKmh and slides angleDeg to the
    // right of its heading.
    void Move(float angleDeg, float speedKmh) {
        car->transform().SetRotation(Quat(1, 0, 0, 0));
        const float forward = speedKmh / 3.6f;
        body->velocity = Vec3(forward * std::tan(angleDeg * math::kDeg2Rad), 0, forward);
    }
    void Frames(int n) { engine.RunFrames(n, kFrame); }
    // Frames until the total text changes; the number of frames it took, or -1 after `limit`.
    int FramesUntilBank(int limit) {
        const std::string before = scorer->TotalScoreText->text;
        const int totalBefore = scorer->TotalScoreCounter;
        for (int i = 1; i <= limit; ++i) {
            engine.Frame(kFrame);
            if (scorer->TotalScoreCounter != totalBefore || scorer->TotalScoreText->text != before) return i;
        }
        return -1;
    }

    Engine engine;
    Scene& gameplay = engine.CreateScene("Gameplay", 2);
    GameplayScene scene{engine, 1};
    ScoreManager* scorer = nullptr;
    SceneObject* holder = nullptr;
    SceneObject* car = nullptr;
    CarController* controller = nullptr;
    Body* body = nullptr;
};

TEST(DriftAngleTest, HorizontalComponentsOnly) {
    EXPECT_EQ(ScoreManager::DriftAngle(Vec3(0, 0, 1), Vec3(0, 0, 0)), 0);      // standing still
    EXPECT_EQ(ScoreManager::DriftAngle(Vec3(0, 1, 0), Vec3(0, 0, 5)), 0);      // pointing straight up
    EXPECT_EQ(ScoreManager::DriftAngle(Vec3(0, 0, 1), Vec3(0, -30, 20)), 0);   // falling straight ahead
    EXPECT_EQ(ScoreManager::DriftAngle(Vec3(0, 0, 1), Vec3(3, 0, 0)), 90);
    EXPECT_EQ(ScoreManager::DriftAngle(Vec3(0, 0, 1), Vec3(0, 0, -3)), 180);
    EXPECT_NEAR(ScoreManager::DriftAngle(Vec3(0, 0, 2), Vec3(1, 7, 1)), 45, 1e-4);
    EXPECT_EQ(ScoreManager::DriftAngle(Vec3(0, 0, 1), Vec3(NAN, 0, 1)), 0);
}

// Each case: one frame at the given slide and forward speed, then whether it counted.
TEST_F(DriftScoringTest, AngleAndSpeedThresholds) {
    Play();
    struct Case {
        float angle, speed;
        bool drifts;
    } cases[] = {
        {0, 150, false},   // straight at speed
        {35, 70, false},   // below the speed
        {35, 80, true},    // exactly the speed counts
        {30, 120, false},  // exactly the angle does not
        {30.01f, 120, true},
        {179, 0, false},  // standing
    };
    for (const Case& c : cases) {
        scorer->ScoreCounter = 0;
        Move(c.angle, c.speed);
        Frames(1);
        EXPECT_EQ(scorer->isDrifting, c.drifts) << c.angle << " deg at " << c.speed << " km/h";
        EXPECT_EQ(scorer->ScoreCounter, c.drifts ? static_cast<int>(c.speed / 10) : 0) << c.angle << " at " << c.speed;
    }
    EXPECT_FLOAT_EQ(controller->CurrentSpeed(), 0);

    // Reversing fast while turned across the motion: the speed is negative, nothing counts.
    car->transform().SetRotation(math::FromEuler(Vec3(0, 140, 0)));
    body->velocity = Vec3(0, 0, 30);
    Frames(1);
    EXPECT_LT(controller->CurrentSpeed(), -80);
    EXPECT_FALSE(scorer->isDrifting);
}

TEST_F(DriftScoringTest, SlideScoresPerFrameAndBanksThreeSecondsAfterIt) {
    Play(0);  // a gate level: no target, no suffix
    Move(0, 0);
    ASSERT_EQ(1 + FramesUntilBank(400), 180);  // the first bank: 0, three seconds after the start
    EXPECT_EQ(scorer->TotalScoreText->text, "0");

    Move(40, 100);
    Frames(60);
    EXPECT_EQ(scorer->ScoreCounter, 600);
    EXPECT_EQ(scorer->ScoreText->text, "600");
    EXPECT_EQ(scorer->ScoreMultiplierText->text, "");
    EXPECT_TRUE(holder->activeOwn());

    Move(0, 100);
    EXPECT_EQ(FramesUntilBank(400), 180);
    EXPECT_EQ(scorer->TotalScoreCounter, 600);
    EXPECT_EQ(scorer->TotalScoreText->text, "600");
    EXPECT_EQ(scorer->ScoreText->text, "");
    EXPECT_EQ(scorer->ScoreCounter, 0);
    EXPECT_FALSE(holder->activeOwn());
    EXPECT_EQ(FramesUntilBank(400), -1);  // nothing more until the next drift
}

TEST_F(DriftScoringTest, BreaksShorterThanTheTimeoutDoNotSplitADrift) {
    Play(0);
    Move(40, 100);
    Frames(30);
    Move(0, 100);
    Frames(170);
    Move(40, 100);
    Frames(30);
    EXPECT_EQ(scorer->ScoreCounter, 600);
    EXPECT_EQ(scorer->TotalScoreCounter, 0);
}

// The multiplier follows the running score before each frame's points: x2 from 1000, x3 from
// 2000, x4 from 4000; the bank takes it from the final score. Each case: one drifting frame of 10
// points from `score`, the multiplier shown in that frame, then the bank.
TEST_F(DriftScoringTest, MultiplierSteps) {
    Play(0);
    struct Case {
        int score, multiplier, banked;
        const char* text;
    } cases[] = {{980, 1, 990, ""},         {990, 1, 2000, ""},     {1000, 2, 2020, "X2"},
                   {1990, 2, 6000, "X2"},     {2490, 3, 7500, "X3"},  {3990, 3, 16000, "X3"},
                   {4000, 4, 16040, "X4"}};
    for (const Case& c : cases) {
        scorer->ScoreCounter = c.score;
        scorer->ScoreMultiplier = 1;
        scorer->TotalScoreCounter = 0;
        Move(40, 100);
        Frames(1);
        EXPECT_EQ(scorer->ScoreMultiplier, c.multiplier) << c.score;
        EXPECT_EQ(scorer->ScoreMultiplierText->text, c.text) << c.score;
        Move(0, 0);
        ASSERT_EQ(FramesUntilBank(400), 180) << c.score;
        EXPECT_EQ(scorer->TotalScoreCounter, c.banked) << c.score;
    }
}

TEST_F(DriftScoringTest, DriftLevelCompletesAtTheBankThatReachesItsTarget) {
    Play(1, 5000);
    Move(0, 0);
    ASSERT_EQ(1 + FramesUntilBank(400), 180);
    EXPECT_EQ(scorer->TotalScoreText->text, "0/5000");

    scorer->ScoreCounter = 2490;  // x3 from here; the next frame makes 2500
    Move(40, 100);
    Frames(1);
    EXPECT_EQ(scorer->ScoreCounter, 2500);
    Move(0, 0);
    ASSERT_EQ(FramesUntilBank(400), 180);
    EXPECT_EQ(scorer->TotalScoreText->text, "7500/5000");
    EXPECT_TRUE(scorer->LevelCOmpleted);
    EXPECT_TRUE(scene.Shown(scene.congrats));

    // The scorer keeps running until the result panel stops time (3 s later): a later bank still
    // writes the total with its target.
    scorer->TimeoutThreshold = 0.5f;
    Move(40, 100);
    Frames(5);
    Move(0, 0);
    ASSERT_EQ(FramesUntilBank(60), 30);
    EXPECT_EQ(scorer->TotalScoreText->text, "7550/5000");
    EXPECT_TRUE(scorer->LevelCOmpleted);
}

TEST_F(DriftScoringTest, TargetOfZeroCompletesAtTheFirstBank) {
    Play(1, 0);
    Move(0, 0);
    EXPECT_EQ(1 + FramesUntilBank(400), 180);
    EXPECT_EQ(scorer->TotalScoreText->text, "0/0");
    EXPECT_TRUE(scorer->LevelCOmpleted);
    EXPECT_TRUE(scene.Shown(scene.congrats));
}

TEST_F(DriftScoringTest, PenaltyWipesTheRunningScoreForOneSecond) {
    Play(1, 1000);
    Move(40, 100);
    Frames(30);
    ASSERT_EQ(scorer->ScoreCounter, 300);
    ASSERT_TRUE(scorer->CallOperation("DropScore"));
    EXPECT_EQ(scorer->ScoreCounter, 0);
    EXPECT_TRUE(Anim(scorer->ScoreText, "Drop"));
    EXPECT_FALSE(Anim(scorer->ScoreText, "DropReturn"));
    Frames(59);  // still sliding, but nothing counts
    EXPECT_TRUE(scorer->DriftPenalty);
    EXPECT_EQ(scorer->ScoreCounter, 0);
    EXPECT_FALSE(scorer->isDrifting);
    Frames(1);
    EXPECT_FALSE(scorer->DriftPenalty);
    EXPECT_FALSE(Anim(scorer->ScoreText, "Drop"));
    EXPECT_TRUE(Anim(scorer->ScoreText, "DropReturn"));
    Frames(1);
    EXPECT_EQ(scorer->ScoreCounter, 10);
    EXPECT_EQ(scorer->TotalScoreCounter, 0);  // the lost points were never banked
}

TEST_F(DriftScoringTest, EarlyBankAndMultiplierStep) {
    Play(1, 100);
    Move(40, 100);
    Frames(50);
    scorer->IncreaseMultiplier();  // 500 points: the raised step holds until the score reaches 1000
    EXPECT_TRUE(Anim(scorer->ScoreMultiplierText, "Scale"));
    Frames(1);
    EXPECT_EQ(scorer->ScoreMultiplierText->text, "X2");
    Move(0, 0);
    scorer->EndCounting();  // 510 x 2 at once, without the target test or the suffix
    EXPECT_EQ(scorer->TotalScoreCounter, 1020);
    EXPECT_EQ(scorer->TotalScoreText->text, "1020");
    EXPECT_EQ(scorer->ScoreText->text, "");
    EXPECT_TRUE(Anim(scorer->TotalScoreText, "Scale"));
    EXPECT_FALSE(Anim(scorer->TotalScoreText, "DeScale"));
    EXPECT_FALSE(scorer->LevelCOmpleted);
    Frames(59);
    EXPECT_FALSE(Anim(scorer->ScoreMultiplierText, "Scale"));
    EXPECT_TRUE(Anim(scorer->ScoreMultiplierText, "DeScale"));
    EXPECT_EQ(FramesUntilBank(400), -1);  // the timeout cannot bank again until the next drift
    EXPECT_EQ(scorer->TotalScoreCounter, 1020);
}

TEST_F(DriftScoringTest, ScoresSaturateInsteadOfWrapping) {
    Play(0);
    scorer->ScoreCounter = 2147483600;
    Move(40, 1000);
    Frames(1);
    EXPECT_EQ(scorer->ScoreCounter, 2147483647);
    Move(0, 0);
    ASSERT_EQ(FramesUntilBank(400), 180);
    EXPECT_EQ(scorer->TotalScoreCounter, 2147483647);
}

TEST_F(DriftScoringTest, WithoutACarNothingIsScored) {
    Frames(400);  // the level never starts: no car is spawned
    EXPECT_EQ(scorer->PlayerCar.get(), nullptr);
    EXPECT_EQ(scorer->TotalScoreText->text, "");
    EXPECT_EQ(scorer->ScoreCounterTimeout, 0);
}

}  // namespace
