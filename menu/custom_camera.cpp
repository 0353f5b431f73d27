/*
 * Moves a rig around a followed object and eases the view angle of the camera below it. Update
 * switches the camera's object on or off and eases the angle; AfterUpdates places the rig and then
 * advances the orbit, so an orbit change reaches the placement one frame later. Drag and sprint
 * calls only set targets that these steps approach. FinalCameraAnimation ends the following by
 * disabling the component.
 */
#include "menu/custom_camera.h"

#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "menu/camera_rotation.h"

void CustomCamera::OnCreate() {
    thisCam = object().ComponentBelow<tq::Camera>(true);
    if (CameraOnRig())
        engine().log().Error("CustomCamera on " + object().Path() +
                             ": the camera sits on the rig itself; it must sit on a child of the rig, so the camera is "
                             "never switched off");
}

// When both are one object, switching the camera off would switch off the rig that carries this
// component, so Update asks here first.
bool CustomCamera::CameraOnRig() const { return thisCam && &thisCam->object() == &object(); }

void CustomCamera::Update() {
    if (!thisCam) return;
    tq::SceneObject& camObject = thisCam->object();
    if (isRendering) {
        if (!camObject.activeOwn()) camObject.SetActiveFlag(true);
        if (!playerCar) return;
        // The share of the gap closed in this frame: 0.02 s gives a tenth. From 0.2 s up the clamp
        // gives 1, so a long frame lands on the target without overshooting.
        const float k = tq::math::ClampUnit(5 * engine().time().FrameTime());
        thisCam->viewAngle += (targetFieldOfView - thisCam->viewAngle) * k;
    } else if (camObject.activeOwn() && !CameraOnRig()) {
        camObject.SetActiveFlag(false);
    }
}

void CustomCamera::AfterUpdates() {
    if (!playerCar || !playerCar->activeOwn()) return;
    Placement();
    OrbitStep();
}

void CustomCamera::Placement() {
    const tq::Vec3 up(0, 1, 0);
    tq::Transform& target = playerCar->transform();
    tq::Transform& rig = transform();
    // A snapshot of what the placement depends on, compared byte for byte with the last one. A new
    // value that affects the result must be added here, or changing it alone would not move the
    // rig.
    PlacementInputs in;
    in.targetRotation = target.rotation();
    in.targetPosition = target.position();
    // Also a result of the step below, so the early return waits until easing no longer changes
    // the rotation.
    in.current = currentRotation;
    in.orbit = orbitRotation;
    in.dt = engine().time().FrameTime();
    in.eased = engine().time().Now() > 1 ? 1 : 0;
    in.direction = direction;
    in.damping = TPSRotationDamping;
    in.distance = TPSDistance;
    in.height = TPSHeight;
    in.offsetX = TPSOffsetX;
    in.offsetY = TPSOffsetY;
    in.pitch = TPSPitchAngle;
    in.yaw = TPSYawAngle;
    if (placed_ && !rig.ChangedSince(placedVersion_) && std::memcmp(&in, &placedFrom_, sizeof in) == 0) return;

    // The two turns about up are constants: made once.
    static const tq::Quat kAhead = tq::math::RotationAbout(0, up), kBack = tq::math::RotationAbout(180, up);
    // kBack applies either way: direction 1 makes a half turn from the target's rotation, another
    // value a full turn, which is the target's own heading.
    wantedRotation = in.targetRotation * (direction == 1 ? kAhead : kBack) * kBack;
    const float dt = in.dt;
    // The exponential makes easing nearly independent of the frame rate: with damping 5, one frame
    // of 0.1 s closes about 0.39 of the gap, and two of 0.05 s about the same. Until Now() passes
    // 1 the wanted rotation is taken at once.
    if (in.eased) {
        currentRotation = tq::math::Nlerp(currentRotation, wantedRotation, 1 - std::exp(-TPSRotationDamping * dt));
    } else {
        currentRotation = wantedRotation;
    }
    const tq::Vec3 targetPos = in.targetPosition;
    targetPosition = targetPos - (currentRotation * orbitRotation * tq::Vec3(0, 0, 1)) * TPSDistance + up * TPSHeight;
    rig.SetPosition(targetPosition);
    // Needs the new position to aim from. The offset and the tilt come after it: the offset so
    // that it does not alter the aim, the tilt because LookAt would overwrite it.
    rig.LookAt(targetPos, up);
    rig.Translate(tq::Vec3(TPSOffsetX, TPSOffsetY, 0));
    const float c = tq::math::ClampUnit(dt);
    rig.SetLocalRotation(rig.localRotation() * tiltEuler_.Of(tq::Vec3(TPSPitchAngle * (1 - 0.25f * c), 0, TPSYawAngle)));
    placedFrom_ = in;
    placed_ = true;
    // Taken after the rig's own moves, so that only a later change counts as one.
    placedVersion_ = tq::Transform::LatestVersion();
}

void CustomCamera::OrbitStep() {
    orbitY = tq::math::Clamp(orbitY, minOrbitY, maxOrbitY);
    // A full turn is taken off, 370 becoming 10, which is the same rotation.
    if (orbitX < -360) {
        orbitX += 360;
    } else if (orbitX > 360) {
        orbitX -= 360;
    }
    const float t = tq::math::ClampUnit(orbitSmooth * engine().time().FrameTime());
    orbitRotation = tq::math::Nlerp(orbitRotation, orbitEuler_.Of(tq::Vec3(orbitY, orbitX, 0)), t);
}

void CustomCamera::OnDrag(tq::PointerEvent& pointerData) {
    // Speeds are thousandths of a degree per pixel: 50 pixels at speed 200 add 10 degrees. The
    // limits on orbitY are applied later, in OrbitStep.
    orbitX += pointerData.delta.x * orbitXSpeed / 1000;
    orbitY -= pointerData.delta.y * orbitYSpeed / 1000;
}

void CustomCamera::SetSprintFOV(bool sprint) { targetFieldOfView = sprint ? SprintFOV : normalFOV; }

void CustomCamera::ToggleCamera(bool state) { isRendering = state; }

void CustomCamera::AssignPlayerCar() { playerCar = engine().FindTagged("Player"); }

void CustomCamera::AssignPlayerCar(tq::Ref<tq::SceneObject> p) { playerCar = p; }

// With the target cleared, AfterUpdates leaves the detached rig where it stands.
void CustomCamera::RemoveTarget() {
    transform().SetParent(nullptr);
    playerCar = nullptr;
}

// Searches for nothing: it only resets the camera when a target is already set.
void CustomCamera::GetTarget() {
    if (playerCar) ResetCamera();
}

void CustomCamera::ResetCamera() {
    if (thisCam) {
        thisCam->transform().SetLocalPosition(tq::Vec3(0, 0, 0));
        thisCam->transform().SetLocalRotation(tq::Quat(1, 0, 0, 0));
        thisCam->orthographic = false;
    }
    if (pivot) {
        pivot->transform().SetLocalPosition(tq::Vec3(0, 0, 0));
        pivot->transform().SetLocalRotation(tq::Quat(1, 0, 0, 0));
    }
    // orbitRotation is left to ease back through OrbitStep, which also clamps orbitY, so 0 holds
    // only if it is within the limits.
    orbitX = 0;
    orbitY = 0;
    targetFieldOfView = normalFOV;
}

void CustomCamera::StartCameraAnimation() {
    // The component is disabled and not its object, because Update would switch the object on
    // again while isRendering is set.
    if (thisCam) thisCam->SetEnabled(false);
    if (AnimatedCamera) AnimatedCamera->SetActiveFlag(true);
    CallLater("OffStartCameraAnimation", 5);
}

void CustomCamera::OffStartCameraAnimation() {
    if (thisCam) thisCam->SetEnabled(true);
    if (AnimatedCamera) AnimatedCamera->SetActiveFlag(false);
}

void CustomCamera::FinalCameraAnimation() {
    CameraRotation* rotation = thisCam ? thisCam->ComponentOn<CameraRotation>() : nullptr;
    if (rotation == nullptr) {
        engine().log().Warning("CustomCamera.FinalCameraAnimation: no CameraRotation on the camera's object");
        return;
    }
    rotation->SetEnabled(true);
    rotation->target = playerCar;
    // Stops the following, so the rig is no longer placed while CameraRotation turns the camera
    // about the target.
    SetEnabled(false);
}

void CustomCamera::Bind(tq::ClassBinder<CustomCamera>& b) {
    b.Field("AnimatedCamera", &CustomCamera::AnimatedCamera);
    b.Field("isRendering", &CustomCamera::isRendering);
    b.Field("playerCar", &CustomCamera::playerCar);
    b.Field("thisCam", &CustomCamera::thisCam);
    b.Field("pivot", &CustomCamera::pivot);
    b.Field("direction", &CustomCamera::direction);
    b.Field("TPSDistance", &CustomCamera::TPSDistance);
    b.Field("TPSHeight", &CustomCamera::TPSHeight);
    b.Field("TPSRotationDamping", &CustomCamera::TPSRotationDamping);
    b.Field("TPSPitchAngle", &CustomCamera::TPSPitchAngle);
    b.Field("TPSYawAngle", &CustomCamera::TPSYawAngle);
    b.Field("TPSOffsetX", &CustomCamera::TPSOffsetX);
    b.Field("TPSOffsetY", &CustomCamera::TPSOffsetY);
    b.Field("targetFieldOfView", &CustomCamera::targetFieldOfView);
    b.Field("normalFOV", &CustomCamera::normalFOV);
    b.Field("SprintFOV", &CustomCamera::SprintFOV);
    b.Field("orbitX", &CustomCamera::orbitX);
    b.Field("orbitY", &CustomCamera::orbitY);
    b.Field("minOrbitY", &CustomCamera::minOrbitY);
    b.Field("maxOrbitY", &CustomCamera::maxOrbitY);
    b.Field("orbitXSpeed", &CustomCamera::orbitXSpeed);
    b.Field("orbitYSpeed", &CustomCamera::orbitYSpeed);
    b.Field("orbitSmooth", &CustomCamera::orbitSmooth);
    b.Field("targetPosition", &CustomCamera::targetPosition);
    b.Operation("SetSprintFOV", &CustomCamera::SetSprintFOV);
    b.Operation("ToggleCamera", &CustomCamera::ToggleCamera);
    // The casts choose between the two overloads, which are bound under different names.
    b.Operation("AssignPlayerCar", static_cast<void (CustomCamera::*)()>(&CustomCamera::AssignPlayerCar));
    b.Operation("AssignPlayerCarTo", static_cast<void (CustomCamera::*)(tq::Ref<tq::SceneObject>)>(&CustomCamera::AssignPlayerCar));
    b.Operation("RemoveTarget", &CustomCamera::RemoveTarget);
    b.Operation("GetTarget", &CustomCamera::GetTarget);
    b.Operation("ResetCamera", &CustomCamera::ResetCamera);
    b.Operation("StartCameraAnimation", &CustomCamera::StartCameraAnimation);
    b.Operation("OffStartCameraAnimation", &CustomCamera::OffStartCameraAnimation);
    b.Operation("FinalCameraAnimation", &CustomCamera::FinalCameraAnimation);
}

TQ_REGISTER(CustomCamera);
