// The follow camera's placement behind and in front of its target, its orbit limits and wraps, and
// the switching of the camera object.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui/selectable.h"
#include "menu/camera_drag.h"
#include "menu/custom_camera.h"

using namespace tq;

namespace {

// Places a target and a camera rig at the origin and checks where one or more engine frames put
// the rig. Member initialisers run in declaration order, so the engine and scene exist before the
// objects, and the rig before the camera object parented to it. Each test changes a field, a drag
// or a transform, runs frames, then reads back the rig's transform and the follow component's
// fields. The target is assigned in SetUp, before any frame has run.
struct FollowCamera : ::testing::Test {
    Engine engine;
    Scene& scene = engine.CreateScene("Menu");
    SceneObject* target = engine.CreateObject("Target");
    SceneObject* rig = engine.CreateObject("Rig");
    SceneObject* camObject = engine.CreateObject("Camera", &rig->transform());
    Camera* cam = camObject->CreateComponent<Camera>();
    CustomCamera* follow = rig->CreateComponent<CustomCamera>();

    void SetUp() override { follow->playerCar = target; }
};

TEST_F(FollowCamera, SitsBehindOrInFrontOfTheTargetAndLooksAtIt) {
    struct Case {
        int direction;
        float z;  // of the rig before its own offsets
    };
    // Both directions run in the same engine, so the second pass also shows that flipping the sign
    // moves the rig from z -6 to z 6 within one frame.
    for (const Case& c : {Case{-1, -6}, Case{1, 6}}) {
        follow->direction = c.direction;
        engine.Frame(1.0 / 60);
        EXPECT_NEAR(follow->targetPosition.x, 0, 1e-4);
        EXPECT_NEAR(follow->targetPosition.y, 2, 1e-4);
        EXPECT_NEAR(follow->targetPosition.z, c.z, 1e-4);
        // After the look-at, 0.5 m up its own axis and a pitch of 7 * (1 - 0.25 / 60) degrees.
        const Vec3 looking = glm::normalize(-follow->targetPosition);
        // About 6.97 degrees for a 1/60 s frame. The second pass expects the same angle, so the
        // pitch must not build up from frame to frame.
        const float pitch = 7 * (1 - 0.25f / 60);
        const Vec3 forward = rig->transform().forward();
        EXPECT_NEAR(math::Angle(forward, looking), pitch, 1e-2) << c.direction;
        EXPECT_LT(forward.y, looking.y);  // pitched down, not up
        // The view to the target slopes down by about 18.4 degrees (2 down over 6 along), so 0.5
        // along the tilted up axis raises the rig by about 0.474.
        const Vec3 moved = rig->transform().position() - follow->targetPosition;
        EXPECT_NEAR(glm::length(moved), 0.5f, 1e-4);
        EXPECT_GT(moved.y, 0.45f);
    }
}

TEST_F(FollowCamera, DragsTurnTheOrbitWithinItsLimitsAndWrapOnce) {
    auto* area = engine.CreateObject("DragArea")->CreateComponent<CameraDrag>();
    area->Camera = follow;
    // The result is read before a frame has run, so the drag event itself changes orbitX: 200
    // units give 10.
    SendDrag(area->object(), Vec2(200, 0));
    EXPECT_FLOAT_EQ(follow->orbitX, 10);
    // Both vertical drags go far past the range, so after a frame orbitY rests on its limits, 80
    // and then -20.
    SendDrag(area->object(), Vec2(0, -4000));
    engine.Frame(1.0 / 60);
    EXPECT_FLOAT_EQ(follow->orbitY, 80);
    SendDrag(area->object(), Vec2(0, 8000));
    engine.Frame(1.0 / 60);
    EXPECT_FLOAT_EQ(follow->orbitY, -20);
    // A frame takes off or adds a single turn: 800 becomes 440, not 80.
    for (const auto& [from, to] : {std::pair{370.0f, 10.0f}, std::pair{-365.0f, -5.0f}, std::pair{800.0f, 440.0f}}) {
        follow->orbitX = from;
        engine.Frame(1.0 / 60);
        EXPECT_FLOAT_EQ(follow->orbitX, to) << from;
    }
}

TEST_F(FollowCamera, FieldOfViewClosesAFifthOfTheGapPerSecondFactor) {
    cam->viewAngle = 50;
    follow->SetSprintFOV(true);
    engine.Frame(1.0 / 60);
    // One 1/60 s frame closes 5 / 60, a twelfth, of the 30 degree gap, so 50 becomes 52.5.
    EXPECT_NEAR(cam->viewAngle, 50 + 30.0f / 12, 1e-4);
}

TEST_F(FollowCamera, TogglingSwitchesOnlyTheCameraObjectAndTheRigKeepsFollowing) {
    follow->ToggleCamera(false);
    engine.Frame(1.0 / 60);
    EXPECT_FALSE(camObject->activeOwn());
    EXPECT_TRUE(rig->activeOwn());
    // The follow component sits on the rig, so it still runs while its camera child is off. Had
    // the rig been switched off as well, targetPosition.x would stay at 0.
    target->transform().SetPosition(Vec3(10, 0, 0));
    engine.Frame(1.0 / 60);
    EXPECT_NEAR(follow->targetPosition.x, 10, 1e-4);
    follow->ToggleCamera(true);
    engine.Frame(1.0 / 60);
    EXPECT_TRUE(camObject->activeOwn());
}

TEST_F(FollowCamera, AnInactiveTargetFreezesTheRig) {
    engine.Frame(1.0 / 60);
    const Vec3 before = rig->transform().position();
    target->SetActiveFlag(false);
    target->transform().SetPosition(Vec3(50, 0, 0));
    engine.Frame(1.0 / 60);
    EXPECT_EQ(rig->transform().position(), before);
}

// Once settled, frames leave the rig as it is; a rig moved by someone else, or a target that
// moves, is placed again at once.
TEST_F(FollowCamera, ASettledRigStaysAndIsPlacedAgainWhenMovedOrWhenTheTargetMoves) {
    // Three seconds let the time-dependent part of the placement run out; after that the
    // comparison can be exact, without a tolerance.
    engine.RunFor(3, 1.0 / 60);
    const Vec3 settled = rig->transform().position();
    const Quat turned = rig->transform().rotation();
    engine.Frame(1.0 / 60);
    EXPECT_EQ(rig->transform().position(), settled);

    // Only the rig changes here, not the target, so a check for target movement alone would leave
    // the rig at (50, 50, 50).
    rig->transform().SetPosition(Vec3(50, 50, 50));
    rig->transform().SetRotation(Quat(1, 0, 0, 0));
    engine.Frame(1.0 / 60);
    EXPECT_NEAR(glm::length(rig->transform().position() - settled), 0, 1e-4);
    EXPECT_NEAR(math::Angle(rig->transform().forward(), turned * Vec3(0, 0, 1)), 0, 1e-2);

    target->transform().SetPosition(Vec3(10, 0, 0));
    engine.Frame(1.0 / 60);
    EXPECT_NEAR(rig->transform().position().x - settled.x, 10, 1e-3) << "follows the target the same frame";
}

}  // namespace
