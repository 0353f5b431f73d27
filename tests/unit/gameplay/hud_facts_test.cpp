// The HUD's facts on a checkpoint level: the gate waiting for the car, its distance and its side.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gameplay/car_controller.h"
#include "gameplay/hud_facts.h"
#include "gameplay_scene.h"

using namespace tq;
using gameplay_test::GameplayScene;

namespace {

// An engine with an empty gameplay scene loaded, past the first start.
void ReadyForGameplay(Engine& e) {
    e.RegisterScene(2, "Gameplay", [](Scene&, std::string&) { return true; });
    e.CreateScene("Gameplay", 2);
    e.store().SetInt("FirstTime", 1);
}

TEST(HudFactsTest, TheNextGateIsTheOneWaitingWithItsDistanceAndSide) {
    Engine e;
    ReadyForGameplay(e);
    GameplayScene s(e, 2);
    EXPECT_FALSE(ReadHudFacts(e).car) << "no car before the level starts";
    s.Play();
    HudFacts f = ReadHudFacts(e);
    ASSERT_TRUE(f.car);
    ASSERT_TRUE(f.gate.has_value());
    EXPECT_EQ(f.gate->index, 0);
    EXPECT_EQ(f.gate->total, 3);
    EXPECT_NEAR(f.gate->position.z, GameplayScene::kGateZ[0], 1e-3);
    s.PassGate(0);
    f = ReadHudFacts(e);
    ASSERT_TRUE(f.gate.has_value());
    EXPECT_EQ(f.gate->index, 1);
    EXPECT_EQ(f.gate->passed, 1);
    // The car stands 8 m past the first gate, heading along +z: the second gate is ahead.
    EXPECT_NEAR(f.gate->distance, GameplayScene::kGateZ[1] - GameplayScene::kGateZ[0] - 8, 0.5);
    EXPECT_NEAR(f.gate->bearing, 0, 1);
    // Turned to face +x (right), the gate ahead on +z is on the left: a negative bearing.
    s.car()->transform().SetRotation(math::FromEuler(Vec3(0, 90, 0)));
    EXPECT_NEAR(ReadHudFacts(e).gate->bearing, -90, 1);
    s.car()->transform().SetRotation(math::FromEuler(Vec3(0, -90, 0)));
    EXPECT_NEAR(ReadHudFacts(e).gate->bearing, 90, 1);
    gameplay_test::ResetSlots();
}

// The brake lights: a brake or the handbrake, or the throttle against the way the car rolls; a car
// standing with reverse engaged shows none until it rolls backwards.
TEST(HudFactsTest, BrakeLightsShowWhileTheInputsWorkAgainstTheMotion) {
    Engine e;
    ReadyForGameplay(e);
    GameplayScene s(e, 2);
    s.Play();
    CarController* car = s.car()->ComponentOn<CarController>();
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->body(), nullptr);
    struct Case {
        float throttle, brake;
        bool handbrake;
        float speed;  // m/s along the heading
        bool braking, reversing;
    };
    for (const Case c : {Case{0, 0, false, 10, false, false}, Case{-1, 0, false, 10, true, false}, Case{0, 0.5f, false, 10, true, false},
                         Case{0, 0, true, 10, true, false}, Case{-1, 0, false, 0, false, false}, Case{-1, 0, false, -5, false, true},
                         Case{1, 0, false, -5, true, true}}) {
        car->SetInputs(c.throttle, 0, c.brake, c.handbrake);
        car->body()->velocity = car->transform().forward() * c.speed;
        const HudFacts f = ReadHudFacts(e);
        EXPECT_EQ(f.braking, c.braking) << c.throttle << " " << c.brake << " " << c.handbrake << " at " << c.speed;
        EXPECT_EQ(f.reversing, c.reversing) << c.speed;
    }
    gameplay_test::ResetSlots();
}


// Why the level was lost: the first of the fail zones or the clock to report names it, a later
// report does not change it, and the next level starts without one.
TEST(HudFactsTest, TheFailReasonIsTheFirstThingThatEndedTheLevel) {
    struct Case {
        const char* name;
        std::function<void(GameplayScene&)> fail;
        const char* reason;
        int mode;  // the scene's mode 2 is the timed one
    };
    const Case cases[] = {
        {"water", [](GameplayScene& s) { s.DriveTo(Vec3(GameplayScene::kFailZoneX, 0, 0)); }, "water", 0},
        {"pit", [](GameplayScene& s) { s.DriveTo(Vec3(GameplayScene::kOnceZoneX, 0, 0)); }, "pit", 0},
        {"clock", [](GameplayScene& s) {
             s.clock->StartGame = s.clock->timerIsRunning = true;
             s.clock->timeRemaining = 0.01f;
             s.e.RunFrames(3, 1.0 / 60);
         }, "time", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        ReadyForGameplay(e);
        GameplayScene s(e, 2);
        s.data->SetSelectedMode(c.mode);
        s.Play();
        EXPECT_EQ(ReadHudFacts(e).failReason, "");
        c.fail(s);
        EXPECT_EQ(ReadHudFacts(e).failReason, c.reason);
        s.DriveTo(Vec3(0, 0, -20));
        s.DriveTo(Vec3(std::string(c.reason) == "water" ? GameplayScene::kOnceZoneX : GameplayScene::kFailZoneX, 0, 0));
        EXPECT_EQ(ReadHudFacts(e).failReason, c.reason) << "a later report keeps the first reason";
        gameplay_test::ResetSlots();
    }
    Engine e;
    ReadyForGameplay(e);
    GameplayScene s(e, 2);
    s.Play();
    EXPECT_EQ(ReadHudFacts(e).failReason, "") << "a new level starts without the last one's reason";
    gameplay_test::ResetSlots();
}

}  // namespace
