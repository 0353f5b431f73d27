// The arcade car and its autopilot, driven in simulated time: speed limits, reverse, slides, and
// the autopilot reaching points and holding a drift.
#include "gameplay/car_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/physics3d.h"
#include "gameplay/autopilot.h"

using namespace tq;

namespace {

// Remembers what touched it, for the template test.
class GateProbe : public Component {
public:
    TQ_TYPE_NAME("VehicleTest.GateProbe")
    int playerEnters = 0;
    // Counts beginnings of contact, not steps spent in contact, so one pass by a single tagged
    // shape adds one.
    void OnTouchBegin(Shape& other) override {
        if (other.HasTag("Player")) ++playerEnters;
    }
    static void Bind(ClassBinder<GateProbe>&) {}
};
TQ_REGISTER(GateProbe);

// Each test has its own engine, but cars made in a loop within one test share it, so those tests
// either destroy a car before making the next or place the cars far apart.
class VehicleTest : public ::testing::Test {
protected:
    Engine engine;
    Scene& scene = engine.CreateScene("Test", 0);

    // A car as the templates carry it: body, box collider tagged "Player", controller.
    CarController* MakeCar(Vec3 position = {0, 0.6f, 0}, float yaw = 0) {
        SceneObject* g = engine.CreateObject("Car");
        g->tag = "Player";
        g->transform().SetPosition(position);
        g->transform().SetRotationAngles({0, yaw, 0});
        g->CreateComponent<Body>();
        g->CreateComponent<BoxShape>()->size = {1.8f, 1.2f, 4.2f};
        return g->CreateComponent<CarController>();
    }
    // 50 steps are one second of game time, hence the durations written as 50 * seconds in the
    // tests.
    void Steps(int n) { engine.RunFrames(n, 0.02); }  // one physics step a frame
    static Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }
};

TEST_F(VehicleTest, FullThrottleReachesTopSpeedAndNoMore) {
    struct Row {
        float top, accel, yaw;
    };
    // The headings differ so that a speed measured along a world axis instead of the car's own
    // would fail.
    for (const Row& r : {Row{160, 9, 0}, Row{100, 5, 90}, Row{240, 14, -135}}) {
        CarController* car = MakeCar({0, 0.6f, 0}, r.yaw);
        car->topSpeedKmh = r.top;
        car->acceleration = r.accel;
        car->throttle = 1;
        float highest = 0;
        // Stays -1 if top speed is never reached, so the check after the loop fails both for that
        // and for a car that is at full speed on the very first step.
        int stepsToTop = -1;
        for (int i = 0; i < 50 * 40; ++i) {
            Steps(1);
            // Sampled after each step, so a brief overshoot that settles back before the end is
            // still caught.
            highest = std::max(highest, car->CurrentSpeed());
            if (stepsToTop < 0 && car->CurrentSpeed() >= r.top - 0.01f) stepsToTop = i;
        }
        EXPECT_NEAR(car->CurrentSpeed(), r.top, 0.01f) << r.top;
        EXPECT_LE(highest, r.top + 1e-3f) << r.top;
        EXPECT_GT(stepsToTop, 0) << "it takes time to get there";
        // The speed is measured along the car's own heading, whichever way it points.
        EXPECT_NEAR(glm::length(car->Velocity()) * 3.6f, r.top, 0.01f);
        EXPECT_LT(car->DriftAngle(), 0.1f);
        // The next row's car starts at this same position, so this one is destroyed and a frame
        // run before it is made.
        engine.Destroy(&car->object());
        Steps(1);
    }
}

TEST_F(VehicleTest, NegativeThrottleBrakesThenReverses) {
    CarController* car = MakeCar();
    car->reverseTopSpeed = 25;
    car->throttle = 1;
    Steps(150);
    const float forward = car->CurrentSpeed();
    ASSERT_GT(forward, 50);
    car->throttle = -1;
    // A tenth of a second: long enough to lose some speed, too short to come to a halt.
    Steps(5);
    EXPECT_LT(car->CurrentSpeed(), forward);
    EXPECT_GT(car->CurrentSpeed(), 0) << "still rolling forward while it brakes";
    Steps(50 * 15);
    // CurrentSpeed is signed, negative when the car rolls backwards.
    EXPECT_NEAR(car->CurrentSpeed(), -25, 0.01f) << "reverse is limited to reverseTopSpeed";
    EXPECT_LT(car->object().transform().position().z, 200);
    const float zBefore = car->object().transform().position().z;
    // At yaw 0 the car faces +z, so reversing must lower z.
    Steps(10);
    EXPECT_LT(car->object().transform().position().z, zBefore) << "moving backwards";
}

TEST_F(VehicleTest, HandbrakeTurnAtSpeedSlidesWhileAGripTurnDoesNot) {
    for (bool handbrake : {false, true}) {
        // The first car is not destroyed and keeps driving, so the handbrake car starts 500 m to
        // the side.
        CarController* car = MakeCar({handbrake ? 500.0f : 0.0f, 0.6f, 0});
        car->throttle = 1;
        while (car->CurrentSpeed() < 100) Steps(1);
        car->throttle = 0.3f;
        car->steer = 1;
        car->handbrake = handbrake;
        float widest = 0;
        for (int i = 0; i < 75; ++i) {  // a second and a half
            Steps(1);
            widest = std::max(widest, car->DriftAngle());
        }
        if (handbrake) {
            EXPECT_GT(widest, 45) << "the tail steps out well past 30 degrees";
        } else {
            EXPECT_LT(widest, 10) << "on grip the car follows its nose";
        }
        // Uses the whole velocity, because CurrentSpeed sees just the part along the nose: at a 60
        // degree slide, 100 km/h of travel reads as 50.
        EXPECT_GT(glm::length(car->Velocity()) * 3.6f, 50) << "sliding, not stopping";
    }
}

TEST_F(VehicleTest, LockedInputStopsTheCarAndKeepsItThere) {
    CarController* car = MakeCar();
    car->throttle = 1;
    Steps(100);
    // Throttle is still 1 here, so the lock has to override a held input rather than wait for its
    // release.
    car->inputLocked = true;
    Steps(150);
    EXPECT_EQ(car->CurrentSpeed(), 0);
    const Vec3 at = car->object().transform().position();
    car->steer = 1;
    Steps(50);
    // Exact comparison on purpose: even a slight creep or a turn of the wheels that moves the car
    // fails.
    EXPECT_EQ(car->object().transform().position(), at);
}

TEST_F(VehicleTest, AutopilotDrivesToAPointAndStopsThere) {
    struct Row {
        // Both targets are about 100 m from the start: 30 and 95.4 give 100.0, 60 and 80 give 100.
        Vec3 target;
        float yaw;  // the car's heading at the start
    };
    // Ahead and to the side; and behind the car, which must turn round first.
    for (const Row& r : {Row{{30, 0, 95.4f}, 0}, Row{{-60, 0, -80}, 0}}) {
        CarController* car = MakeCar({0, 0.6f, 0}, r.yaw);
        auto* pilot = car->object().CreateComponent<Autopilot>();
        pilot->SetTarget(r.target);
        int steps = 0;
        while (!pilot->Arrived() && steps < 50 * 20) {
            Steps(1);
            ++steps;
        }
        ASSERT_TRUE(pilot->Arrived()) << "within 20 s of game time";
        // Height is dropped because the targets lie at y 0 while the car's origin starts at 0.6.
        const float miss = glm::length(Flat(car->object().transform().position() - r.target));
        EXPECT_LT(miss, pilot->arriveRadius + 1.5f);
        // Two more seconds with the autopilot still attached, to show that arriving does not lead
        // to driving off again.
        Steps(100);
        EXPECT_EQ(car->CurrentSpeed(), 0) << "and stays stopped";
        engine.Destroy(&car->object());
        Steps(1);
    }
}

TEST_F(VehicleTest, AutopilotFollowsAPathAndSlowsForTheSharpTurn) {
    CarController* car = MakeCar();
    auto* pilot = car->object().CreateComponent<Autopilot>();
    const Vec3 corner{0, 0, 120};
    // The route runs along +z to the corner and then along +x, a 90 degree turn.
    pilot->SetPath({{0, 0, 60}, corner, {80, 0, 120}});
    // atCorner starts huge, so a car that never comes within 6 m of the corner fails the speed
    // check instead of passing it unmeasured.
    float fastest = 0, atCorner = 1e9f;
    bool passedSecond = false;
    for (int i = 0; i < 50 * 30 && !pilot->Arrived(); ++i) {
        Steps(1);
        fastest = std::max(fastest, car->CurrentSpeed());
        const float d = glm::length(Flat(car->object().transform().position() - corner));
        if (d < 6) atCorner = std::min(atCorner, car->CurrentSpeed());
        // Points count from zero, so index 2 means the corner is behind and the last point is
        // being driven to. The flag latches because the loop may end on a later state.
        passedSecond = passedSecond || pilot->CurrentPoint() == 2;
    }
    EXPECT_TRUE(pilot->Arrived());
    EXPECT_TRUE(passedSecond);
    EXPECT_GT(fastest, 80) << "cruising on the straight";
    EXPECT_LT(atCorner, pilot->cornerSpeedKmh + 10) << "slowed for the right angle";
}

TEST_F(VehicleTest, DisengagedAutopilotReleasesTheCarOnce) {
    CarController* car = MakeCar();
    auto* pilot = car->object().CreateComponent<Autopilot>();
    // Far enough that the car is still driving after two seconds, with throttle applied.
    pilot->SetTarget({0, 0, 500});
    Steps(100);
    ASSERT_GT(car->throttle, 0);
    pilot->engaged = false;
    // Clearing engaged is a plain field write; the release is seen after the next step.
    Steps(1);
    EXPECT_EQ(car->throttle, 0) << "no runaway car at full throttle";
    car->steer = -0.5f;  // the player takes over
    // The release must happen once: an autopilot that zeroed the inputs on every step would wipe
    // out the player's steering here.
    Steps(20);
    EXPECT_EQ(car->steer, -0.5f);
    pilot->engaged = true;
    Steps(1);
    // Set by hand after the step, so the zero below can come only from SetEnabled, with no frame
    // run in between.
    car->throttle = 0.7f;
    pilot->SetEnabled(false);
    EXPECT_EQ(car->throttle, 0);
}

TEST_F(VehicleTest, AutopilotDriftHoldsASlideRoundThePoint) {
    for (bool clockwise : {true, false}) {
        // The first car goes on circling in the same engine, so the second starts 1000 m away.
        CarController* car = MakeCar({clockwise ? 0.0f : 1000.0f, 0.6f, 0});
        auto* pilot = car->object().CreateComponent<Autopilot>();
        pilot->mode = Autopilot::Mode::Drift;
        pilot->clockwise = clockwise;
        const Vec3 centre = car->object().transform().position() + Vec3(0, 0, 80);
        pilot->SetTarget(centre);
        Steps(50 * 20);  // speed up, join the circle, settle into the slide
        int drifting = 0, n = 0;
        float nearest = 1e9f, farthest = 0, turned = 0;
        // Taken after the settling time, so the approach does not count towards the turned angle.
        Vec3 lastDir = Flat(car->Velocity());
        for (int i = 0; i < 50 * 20; ++i) {
            Steps(1);
            ++n;
            // Both conditions must hold in the same step; a slow spin or a fast grip turn does not
            // count.
            if (car->DriftAngle() > 30 && car->CurrentSpeed() >= 80) ++drifting;
            const float d = glm::length(Flat(car->object().transform().position() - centre));
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
            const Vec3 dir = Flat(car->Velocity());
            // Sums the signed change of travel direction. Going from +z to +x, a right turn, the
            // cross product points up and the angle is added; a left turn is subtracted, so
            // wobbles cancel out instead of piling up as laps.
            turned += glm::cross(lastDir, dir).y > 0 ? math::Angle(lastDir, dir) : -math::Angle(lastDir, dir);
            lastDir = dir;
        }
        // n is 1000, so more than 900 steps must be in the slide.
        EXPECT_GT(drifting, n * 9 / 10) << "sliding past 30 degrees at 80 km/h or more";
        // At a radius of 50 m this and the next check keep the car between 30 and 80 m from the
        // centre.
        EXPECT_GT(nearest, pilot->driftRadius * 0.6f);
        EXPECT_LT(farthest, pilot->driftRadius * 1.6f);
        // Twenty seconds round a 50 m circle at about 110 km/h: more than two laps, the right way.
        EXPECT_GT(std::abs(turned), 2 * 360.0f);
        EXPECT_EQ(turned > 0, clockwise) << "clockwise seen from above turns right";
        EXPECT_TRUE(pilot->Sliding());
    }
}

TEST_F(VehicleTest, CarTemplateCopyDrivesThroughAGate) {
    // An inactive template, copied and placed at a start point as the levels do.
    SceneObject* templateName = engine.CreateObject("SportsCar");
    templateName->SetActiveFlag(false);
    templateName->tag = "Player";
    templateName->CreateComponent<Body>();
    templateName->CreateComponent<BoxShape>()->size = {1.8f, 1.2f, 4.2f};
    templateName->CreateComponent<CarController>()->topSpeedKmh = 120;
    SceneObject* gate = engine.CreateObject("Gate");
    gate->transform().SetPosition({40, 1, 40});
    auto* box = gate->CreateComponent<BoxShape>();
    // The car has to pass through the gate and still be reported to the probe.
    box->touchOnly = true;
    box->size = {8, 4, 1};
    // After the turn the 8 m side spans z 36 to 44 and the 1 m side lies along x, across the path
    // of a car driving at z 40.
    gate->transform().SetRotationAngles({0, 90, 0});  // faces along x
    auto* probe = gate->CreateComponent<GateProbe>();

    // Yaw 90 points the car along +x, straight at the gate 40 m away.
    SceneObject* car = engine.CopyObject(*templateName, Vec3(0, 0.6f, 40), math::FromEuler({0, 90, 0}));
    car->SetActiveFlag(true);  // a copy of an inactive template starts inactive
    auto* controller = car->ComponentOn<CarController>();
    ASSERT_NE(controller->body(), nullptr);
    // A controller still holding the template's body would drive an inactive object and leave the
    // copy standing.
    EXPECT_EQ(controller->body(), car->ComponentOn<Body>()) << "the copy drives its own body";
    controller->throttle = 1;
    Steps(50 * 6);
    EXPECT_EQ(probe->playerEnters, 1);
    EXPECT_NEAR(controller->CurrentSpeed(), 120, 0.01f);
    EXPECT_NEAR(car->transform().position().z, 40, 0.01f) << "straight along its heading";
    EXPECT_FALSE(templateName->activeOwn()) << "the template is untouched";
}

}  // namespace
