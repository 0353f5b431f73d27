#pragma once
// A third-person follow camera. The component sits on a rig that it keeps at a fixed distance and
// height behind its target (in front of it, looking back, with direction 1), easing its heading
// after the target's, looking at the target, and swung about it by drags. The engine camera it
// drives sits on a child of the rig, so switching the camera object off leaves the rig running.
//
// Each frame the field of view eases toward targetFieldOfView; after all updates the rig is placed,
// then the orbit angles from the drags are smoothed into orbitRotation, which the next frame's
// placement uses.
#include <cmath>
#include <cstdint>

#include "engine/component.h"
#include "engine/render.h"
#include "engine/ui/selectable.h"

class CustomCamera : public tq::Component {
public:
    TQ_TYPE_NAME("CustomCamera")

    tq::Ref<tq::SceneObject> AnimatedCamera;
    bool isRendering = true;
    tq::Ref<tq::SceneObject> playerCar;  // the target followed
    tq::Ref<tq::Camera> thisCam;
    tq::Ref<tq::SceneObject> pivot;
    int direction = -1;  // 1: in front of the target looking back; else behind it
    float TPSDistance = 6;
    float TPSHeight = 2;
    float TPSRotationDamping = 5;
    float TPSPitchAngle = 7;
    float TPSYawAngle = 0;
    float TPSOffsetX = 0;
    float TPSOffsetY = 0.5f;
    float targetFieldOfView = 60;
    float normalFOV = 50;
    float SprintFOV = 80;
    float orbitX = 0, orbitY = 0;
    float minOrbitY = -20, maxOrbitY = 80;
    float orbitXSpeed = 50, orbitYSpeed = 50;  // degrees per 1000 pixels of drag
    float orbitSmooth = 10;
    tq::Quat orbitRotation{1, 0, 0, 0};
    tq::Quat currentRotation{1, 0, 0, 0};
    tq::Quat wantedRotation{1, 0, 0, 0};
    tq::Vec3 targetPosition{0, 0, 0};

    void OnCreate() override;
    void Update() override;
    void AfterUpdates() override;

    void OnDrag(tq::PointerEvent& pointerData);
    void SetSprintFOV(bool sprint);
    void ToggleCamera(bool state);
    void AssignPlayerCar();                               // the object tagged "Player"
    void AssignPlayerCar(tq::Ref<tq::SceneObject> p);
    void RemoveTarget();
    void GetTarget();
    void ResetCamera();
    void StartCameraAnimation();
    void OffStartCameraAnimation();
    void FinalCameraAnimation();

    static void Bind(tq::ClassBinder<CustomCamera>& b);

private:
    // The rotation of the Euler angles asked for last, worked out again only when they change:
    // once the orbit settles the camera asks for the same angles frame after frame.
    struct EulerRotation {
        tq::Vec3 angles{std::nanf(""), 0, 0};
        tq::Quat rotation{1, 0, 0, 0};
        const tq::Quat& Of(const tq::Vec3& e) {
            if (e != angles) {
                angles = e;
                rotation = tq::math::FromEuler(e);
            }
            return rotation;
        }
    };
    EulerRotation orbitEuler_, tiltEuler_;

    // Everything a placement reads, bit for bit. Once the easing has settled and the target
    // stands still, a placement would put the rig where it already is: it is skipped.
    struct PlacementInputs {
        tq::Quat targetRotation{1, 0, 0, 0}, current{1, 0, 0, 0}, orbit{1, 0, 0, 0};
        tq::Vec3 targetPosition{0, 0, 0};
        float dt = 0, damping = 0, distance = 0, height = 0, offsetX = 0, offsetY = 0, pitch = 0, yaw = 0;
        int direction = 0, eased = 0;
    };
    PlacementInputs placedFrom_;
    bool placed_ = false;
    std::uint64_t placedVersion_ = 0;  // the pose-version count after the rig was placed

    void Placement();
    void OrbitStep();
    bool CameraOnRig() const;
};
