// The small scene behaviours: self-switching-off objects, the time-stopping panel, delayed clean-up,
// spinning props, the reflection camera's heading and render rate, environment and texture motion,
// and the demo orbit camera.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/ui/selectable.h"
#include "gameplay/camera_orbit.h"
#include "gameplay/cubemap_rotation.h"
#include "gameplay/disable_when_active.h"
#include "gameplay/drag_demo_scene_ui_script.h"
#include "gameplay/reflection_cam_limiter.h"
#include "gameplay/rotate.h"
#include "gameplay/rotate_to_camera.h"
#include "gameplay/side_scroller.h"
#include "gameplay/time_scale.h"
#include "gameplay/turn_me_off.h"

using namespace tq;

namespace {

// At this length 60 frames make one second, which is how the frame counts below turn into times.
constexpr double kFrame = 1.0 / 60;

// Every test gets its own engine and scene. The engine is declared first because the scene's
// initialiser calls it.
class SceneUtilityTest : public ::testing::Test {
protected:
    // Input is static and outlives the engine, so axes set by one test would leak into the next.
    // The destructor also runs when an assertion ends a test early.
    ~SceneUtilityTest() override { Input::Reset(); }

    // Counts error lines whose whole text is equal, so a test can tell a message logged once from
    // one repeated in each frame.
    int ErrorLines(const std::string& text) {
        int n = 0;
        for (const auto& l : engine.log().Lines()) n += l.level == LogLevel::Error && l.text == text;
        return n;
    }

    Engine engine;
    Scene& scene = engine.CreateScene("Test");
};

TEST_F(SceneUtilityTest, TurnMeOffSwitchesOffAfterEachEnable) {
    SceneObject* banner = engine.CreateObject("Banner");
    banner->CreateComponent<TurnMeOff>()->delay = 0.5f;
    // The checks sit on both sides of the 0.5 s delay, at 0.45 s and 0.55 s.
    engine.RunFor(0.45, kFrame);
    EXPECT_TRUE(banner->activeOwn());
    engine.RunFor(0.1, kFrame);
    EXPECT_FALSE(banner->activeOwn());
    // Enabling again has to start a fresh count: with the old one carried over, the banner would
    // already be off at the next check.
    banner->SetActiveFlag(true);
    engine.RunFor(0.45, kFrame);
    EXPECT_TRUE(banner->activeOwn());
    engine.RunFor(0.1, kFrame);
    EXPECT_FALSE(banner->activeOwn());
}

TEST_F(SceneUtilityTest, TimeScalePanelStopsTimeWhileShown) {
    SceneObject* help = engine.CreateObject("Help");
    // Off before the component is added, so that switching on below is the first time the panel is
    // shown.
    help->SetActiveFlag(false);
    help->CreateComponent<TimeScale>();
    engine.time().SetScale(0.5f);
    help->SetActiveFlag(true);
    // No frame has run since the panel was switched on, so the scale has to change during the
    // switch itself.
    EXPECT_EQ(engine.time().gameTimeScale, 0);
    const float t = engine.time().Now();
    engine.RunFrames(30, kFrame);
    EXPECT_EQ(engine.time().Now(), t);
    help->SetActiveFlag(false);
    EXPECT_EQ(engine.time().gameTimeScale, 1);  // back to 1, not to the 0.5 before
}

TEST_F(SceneUtilityTest, DisableWhenActiveDestroysTheParticlesOneGameSecondLater) {
    SceneObject* sparks = engine.CreateObject("Sparks");
    SceneObject* effect = engine.CreateObject("Effect");
    effect->SetActiveFlag(false);
    effect->CreateComponent<disableWhenActive>()->particles = sparks;
    // The Ref turns false once the object is destroyed, which a plain pointer could not show.
    Ref<SceneObject> watch(sparks);
    effect->SetActiveFlag(true);
    // Time stops after the effect is switched on, so the wait is already running. Two seconds of
    // frames would be enough to end it if it counted real time.
    engine.time().SetScale(0);
    engine.RunFor(2, kFrame);
    EXPECT_TRUE(watch);  // game time stood still
    engine.time().SetScale(1);
    engine.RunFor(0.9, kFrame);
    EXPECT_TRUE(watch);
    // Brings the game time since the stop to 1.1 s, past the one second wait, after 0.9 s was
    // still too early.
    engine.RunFor(0.2, kFrame);
    EXPECT_FALSE(watch);
}

// Rotate turns per second of game time; RotateObject per frame, whatever the frame's length.
TEST_F(SceneUtilityTest, SpinningProps) {
    struct Case {
        int fps;
        // Rotate makes 100 degrees in a second at both rates. RotateObject adds 0.5 degrees a
        // frame, so 60 frames give 30 and 30 frames give 15.
        float rotate, rotateObject;  // degrees about z after one second
    } cases[] = {{60, 100, 30}, {30, 100, 15}};
    for (const Case& c : cases) {
        SceneObject* a = engine.CreateObject("Rotate");
        a->CreateComponent<Rotate>();
        SceneObject* b = engine.CreateObject("RotateObject");
        b->CreateComponent<RotateObject>();
        SceneObject* w = engine.CreateObject("Wheel");
        w->CreateComponent<RotateObjectSpinWheel>()->rotationVector = Vec3(0, 45, 10);
        engine.RunFrames(c.fps, 1.0 / c.fps);
        EXPECT_NEAR(a->transform().localRotationAngles().z, c.rotate, 1e-2) << c.fps;
        EXPECT_NEAR(b->transform().localRotationAngles().z, c.rotateObject, 1e-2) << c.fps;
        // Small turns about one fixed axis add up, so a second of (0, 45, 10) is a single turn
        // whose angle is the vector's length, about 46.1 degrees.
        EXPECT_NEAR(math::Angle(w->transform().localRotation(), Quat(1, 0, 0, 0)), std::hypot(45.0f, 10.0f), 0.5f) << c.fps;
        EXPECT_NEAR(w->transform().localRotationAngles().y, 45, 1) << c.fps;
        for (SceneObject* o : {a, b, w}) engine.Destroy(o);
        engine.Frame(kFrame);
    }
    // At time scale 0 only the per-frame spinner moves.
    SceneObject* a = engine.CreateObject("Rotate");
    a->CreateComponent<Rotate>();
    SceneObject* b = engine.CreateObject("RotateObject");
    b->CreateComponent<RotateObject>();
    engine.time().SetScale(0);
    engine.RunFrames(10, kFrame);
    EXPECT_NEAR(a->transform().localRotationAngles().z, 0, 1e-3);
    // Ten frames of 0.5 degrees each, although game time stood still.
    EXPECT_NEAR(b->transform().localRotationAngles().z, 5, 1e-3);
}

TEST_F(SceneUtilityTest, ReflectionCameraTakesTheMainCamerasHeadingAfterAllUpdates) {
    SceneObject* main = engine.CreateObject("Main");
    main->tag = "MainCamera";
    main->CreateComponent<Camera>();
    main->transform().SetRotationAngles(Vec3(20, 10, 0));
    SceneObject* mirror = engine.CreateObject("-Reflection Camera-");
    mirror->transform().SetRotationAngles(Vec3(-30, 0, 5));  // kept as 330, 0, 5
    auto* follow = mirror->CreateComponent<RotateToCamera>();
    // A spinner that turns the main camera each frame: the reflection follows in the same frame.
    main->CreateComponent<RotateObjectSpinWheel>()->rotationVector = Vec3(0, 60, 0);
    // The camera turns 60 degrees a second, thus 1 degree a frame. A reflection that read the
    // heading before the spinner ran would lag by that degree, far outside the tolerances below.
    engine.RunFrames(30, kFrame);
    EXPECT_EQ(follow->mainCamera.get(), main);
    EXPECT_NEAR(follow->gameobjectRotate.x, 330, 1e-3);
    EXPECT_NEAR(follow->gameobjectRotate.z, 5, 1e-3);
    // The expected heading is read from the camera and not worked out, because turning a camera
    // that is tilted by 20 degrees need not change its yaw by the same amount.
    const Vec3 camera = main->transform().rotationAngles();
    EXPECT_NEAR(follow->mainCameraVector.y, camera.y, 1e-3);
    const Vec3 e = mirror->transform().rotationAngles();
    // Pitch and roll stay those the mirror started with; the heading alone comes from the camera.
    EXPECT_NEAR(e.x, 330, 1e-2);
    EXPECT_NEAR(e.y, camera.y, 1e-2);
    EXPECT_NEAR(e.z, 5, 1e-2);
}

// Both cameras standing still, the reflection is turned again only after something moved: the
// main camera's rig, the reflection itself, or its fields.
TEST_F(SceneUtilityTest, ReflectionCameraFollowsAStillCameraOnceSomethingMoves) {
    SceneObject* rig = engine.CreateObject("Rig");
    SceneObject* main = engine.CreateObject("Main", &rig->transform());
    // This object has the tag but no Camera component, so the lookup must work from the tag alone.
    main->tag = "MainCamera";
    main->transform().SetLocalRotationAngles(Vec3(20, 10, 0));
    SceneObject* mirror = engine.CreateObject("-Reflection Camera-");
    auto* follow = mirror->CreateComponent<RotateToCamera>();
    engine.RunFrames(3, kFrame);
    EXPECT_NEAR(mirror->transform().rotationAngles().y, 10, 1e-3);

    rig->transform().SetRotationAngles(Vec3(0, 30, 0));
    engine.Frame(kFrame);
    // The camera's own 10 degrees plus the rig's 30. Its local rotation did not change, so
    // watching that alone would miss the turn.
    EXPECT_NEAR(mirror->transform().rotationAngles().y, 40, 1e-3) << "the camera's parent turned";
    // The camera stays still here, so a check for camera movement alone would leave the mirror at
    // 0.
    mirror->transform().SetRotationAngles(Vec3(0, 0, 0));
    engine.Frame(kFrame);
    EXPECT_NEAR(mirror->transform().rotationAngles().y, 40, 1e-3) << "the reflection was turned by someone else";
    // No transform moves in this step; the field itself has to be noticed as changed.
    follow->gameobjectRotate = Vec3(0, 0, 7);
    engine.Frame(kFrame);
    EXPECT_NEAR(mirror->transform().rotationAngles().z, 7, 1e-3) << "its kept angles changed";
    // The mirror becomes its own camera, so the heading read must be the 55 set on the next line
    // and no longer the rig's 40.
    follow->mainCamera = mirror;  // pointed at another camera
    mirror->transform().SetRotationAngles(Vec3(0, 55, 0));
    engine.Frame(kFrame);
    EXPECT_NEAR(follow->mainCameraVector.y, 55, 1e-3);
}

TEST_F(SceneUtilityTest, ReflectionCameraWithoutAMainCameraLogsEveryFrame) {
    SceneObject* mirror = engine.CreateObject("-Reflection Camera-");
    mirror->transform().SetRotationAngles(Vec3(10, 20, 0));
    mirror->CreateComponent<RotateToCamera>();
    engine.RunFrames(3, kFrame);
    // Three frames give three lines. The text is compared whole, so the spelling here has to stay
    // the same as in the logged message.
    EXPECT_EQ(ErrorLines("Could not find Main Camra. Please add a Main Camera or set it manually for -Reflection Camera- sceneobject."), 3);
    // Without a camera the mirror keeps the rotation it was given.
    EXPECT_NEAR(mirror->transform().rotationAngles().y, 20, 1e-3);
}

// The reflection camera renders FPS frames a second of game time, each time switched off again
// after its frame; with the time scale at 0 it renders no more.
TEST_F(SceneUtilityTest, ReflectionCameraRendersAtItsOwnRateAndFreezesWithTime) {
    SceneObject* mirror = engine.CreateObject("Reflection");
    auto* camera = mirror->CreateComponent<Camera>();
    auto* limiter = mirror->CreateComponent<ReflectionCamLimiter>();
    limiter->FPS = 10;
    // A second camera that renders every frame, drawn after the reflection.
    auto* main = engine.CreateObject("Main")->CreateComponent<Camera>();
    engine.Frame(kFrame);
    // The test never sets renderCam; the limiter finds the camera on its own object.
    EXPECT_EQ(limiter->renderCam.get(), camera);
    EXPECT_FALSE(camera->enabled());
    // Later counts are taken as differences from here, so the test does not depend on how many
    // renders the start itself makes.
    const int first = camera->renderCount;
    EXPECT_GE(first, 1);
    engine.RunFrames(60, kFrame);
    // 60 frames are one second, so at 10 a second about every sixth frame renders.
    EXPECT_EQ(camera->renderCount - first, 10);
    EXPECT_FALSE(camera->enabled());
    // The first frame plus the 60 after it: limiting one camera leaves the other at full rate.
    EXPECT_EQ(main->renderCount, 61);

    engine.time().SetScale(0);
    const int frozen = camera->renderCount;
    engine.RunFrames(120, kFrame);
    EXPECT_EQ(camera->renderCount, frozen);
    engine.time().SetScale(1);
    engine.RunFrames(60, kFrame);
    // Ten again, and not 30: the two seconds that passed at scale 0 are not made up for
    // afterwards.
    EXPECT_EQ(camera->renderCount - frozen, 10);

    // Removes the limiter alone. The camera stays on its object, but nothing switches it on any
    // more, so its count must stand still.
    engine.Destroy(limiter);
    engine.Frame(kFrame);
    // Taken after a frame, so that a render from the frame of the removal does not count.
    const int gone = camera->renderCount;
    engine.RunFrames(60, kFrame);
    EXPECT_EQ(camera->renderCount, gone);
}

TEST_F(SceneUtilityTest, ReflectionCameraRejectsARateOfZero) {
    SceneObject* mirror = engine.CreateObject("Reflection");
    auto* camera = mirror->CreateComponent<Camera>();
    mirror->CreateComponent<ReflectionCamLimiter>()->FPS = 0;
    engine.RunFrames(30, kFrame);
    // One render in 30 frames, and the error is logged once too, unlike the missing camera message
    // above, which repeats in each frame.
    EXPECT_EQ(camera->renderCount, 1);
    EXPECT_EQ(ErrorLines("ReflectionCamLimiter on /Reflection: FPS must be above 0, got 0; the camera renders once"), 1);
}

TEST_F(SceneUtilityTest, CubemapRotationWritesItsOwnMaterialEachPhysicsStep) {
    SceneObject* sky = engine.CreateObject("Sky");
    auto* renderer = sky->CreateComponent<MeshVisual>();
    auto shared = std::make_shared<Material>();
    renderer->SetCommonMaterial(shared);
    auto* turn = sky->CreateComponent<CubemapRotation>();
    turn->rotation = 30;
    engine.Frame(kFrame);  // less than a physics step
    EXPECT_EQ(renderer->commonMaterials[0], shared);
    // Two frames make about 0.033 s, enough for the first physics step.
    engine.Frame(kFrame);
    const MaterialRef own = renderer->material();
    ASSERT_NE(own, shared);
    // The matrix went to the renderer's own material, so other objects using the shared one keep
    // their look.
    EXPECT_TRUE(shared->matrices.empty());
    const glm::mat4 m = own->matrices.at("_Rotation");
    EXPECT_EQ(m, turn->m4);
    // With w = 0 the vector is a pure direction. Turned by 30 degrees about x, (0, 1, 0) gets y =
    // 0.866 and z of size 0.5; the sign of z is left open, as it depends on which way the turn
    // goes.
    const Vec4 up = m * Vec4(0, 1, 0, 0);
    EXPECT_NEAR(up.y, std::cos(30 * math::kDeg2Rad), 1e-5);
    EXPECT_NEAR(std::abs(up.z), std::sin(30 * math::kDeg2Rad), 1e-5);
    EXPECT_NEAR(up.x, 0, 1e-6);
    EXPECT_EQ(m[3], Vec4(0, 0, 0, 1));  // no translation

    turn->rotation = 90;
    // Cleared so that the entry read below must have been written again; at() throws if it was
    // not.
    own->matrices.clear();
    engine.RunFrames(2, kFrame);
    const Vec4 turned = own->matrices.at("_Rotation") * Vec4(0, 1, 0, 0);
    EXPECT_NEAR(turned.y, 0, 1e-5) << "a new angle makes a new matrix";
    EXPECT_NEAR(std::abs(turned.z), 1, 1e-5);
}

TEST_F(SceneUtilityTest, SideScrollerAndSliderDrivenFieldOfView) {
    auto water = std::make_shared<Material>();
    auto* scroll = engine.CreateObject("Water")->CreateComponent<SideScroller>();
    scroll->carSpeed = 0.25f;
    scroll->reflectiveMaterials = water;
    engine.RunFrames(120, kFrame);
    // The offset follows from the current time and is not summed per frame: about 2 s at 0.25
    // gives about 0.5.
    EXPECT_NEAR(water->GetTextureOffset("_MainTex").x, engine.time().Now() * 0.25f, 1e-6);
    EXPECT_EQ(water->GetTextureOffset("_MainTex").y, 0);

    auto* camera = engine.CreateObject("Reflection")->CreateComponent<Camera>();
    SceneObject* ui = engine.CreateObject("UI");
    auto* slider = ui->CreateComponent<Slider>();
    // Raised before SetValue, so that 45 lies within the slider's range.
    slider->maxValue = 120;
    auto* script = ui->CreateComponent<DragDemoSceneUIScript>();
    script->reflectionCam = camera;
    script->slider = slider;
    Binding b;
    b.target = ui;
    // The operation is found by name on the target object, so the string has to match what the
    // script offers.
    b.operation = "UpdateSliderValue";
    slider->valueChanged.bindings.push_back(b);
    // Nothing calls the script directly: the new value travels through valueChanged and the
    // binding to the camera's angle.
    slider->SetValue(45);
    EXPECT_EQ(camera->viewAngle, 45);
}

TEST_F(SceneUtilityTest, OrbitCameraFollowsThePointerAndStopsAtThePitchLimit) {
    SceneObject* target = engine.CreateObject("Target");
    target->transform().SetPosition(Vec3(1, 2, 3));
    SceneObject* cam = engine.CreateObject("OrbitCam");
    auto* orbit = cam->CreateComponent<CameraOrbit>();
    orbit->target = target;
    orbit->distance = 4;

    Input::SetAxis("Mouse X", 0.01f);
    Input::SetAxis("Mouse Y", 0.5f);
    engine.RunFrames(10, kFrame);  // not touching: nothing moves
    EXPECT_EQ(orbit->xRot, 0);
    EXPECT_EQ(cam->transform().position(), Vec3(0, 0, 0));

    orbit->PointerDown();
    engine.Frame(kFrame);
    // The turn is axis times 1000 times frame time: 0.01 gives about 0.17 degrees and 0.5 about
    // 8.33.
    EXPECT_NEAR(orbit->yRot, 0.01f * 1000 / 60, 1e-3);
    EXPECT_NEAR(orbit->xRot, 0.5f * 1000 / 60, 1e-3);
    engine.RunFrames(60, kFrame);  // dragged far upward
    // 61 frames of 8.33 degrees would come to about 508, so the pitch must be held at 90.
    EXPECT_EQ(orbit->xRot, 90);
    // The camera sits at the target plus the rotated offset (0, 0, distance), and looks back along
    // it.
    const Vec3 expected = Vec3(1, 2, 3) + math::FromEuler(Vec3(90, orbit->yRot, 0)) * Vec3(0, 0, 4);
    EXPECT_NEAR(glm::length(cam->transform().position() - expected), 0, 1e-4);
    EXPECT_NEAR(glm::length(cam->transform().position() - Vec3(1, 2, 3)), 4, 1e-4);
    EXPECT_LT(glm::length(cam->transform().forward() - glm::normalize(Vec3(1, 2, 3) - cam->transform().position())), 1e-3);

    Input::SetAxis("Mouse Y", -100);
    // One frame asks for about -1667 degrees, so a single large step must stop at the lower limit
    // too.
    engine.Frame(kFrame);
    EXPECT_EQ(orbit->xRot, -90);

    orbit->PointerUp();
    // If the pointer still counted as down, this would raise the pitch by about 16.7 degrees a
    // frame.
    Input::SetAxis("Mouse Y", 1);
    engine.RunFrames(5, kFrame);
    EXPECT_EQ(orbit->xRot, -90);

    // The distance slider moves the camera without reading the pointer.
    auto* slider = cam->CreateComponent<Slider>();
    slider->maxValue = 50;
    slider->SetValue(10);
    orbit->camDistanceSlider = slider;
    orbit->xRot = 0;
    orbit->yRot = 90;
    // Called by hand with no frame run. Yaw 90 turns the offset (0, 0, 10) onto +x, so the camera
    // moves from the target at (1, 2, 3) to (11, 2, 3) and faces -x.
    orbit->CamDistance();
    EXPECT_EQ(orbit->distance, 10);
    EXPECT_NEAR(glm::length(cam->transform().position() - Vec3(11, 2, 3)), 0, 1e-4);
    EXPECT_LT(glm::length(cam->transform().forward() - Vec3(-1, 0, 0)), 1e-4);
}

}  // namespace
