#pragma once
// For the reflection camera: after all updates it takes the main camera's heading and keeps its own
// pitch and roll from its first frame.
#include "engine/component.h"

class RotateToCamera : public tq::Component {
public:
    TQ_TYPE_NAME("RotateToCamera")

    tq::Ref<tq::SceneObject> mainCamera;  // empty: the object tagged "MainCamera" at the first frame
    tq::Vec3 gameobjectRotate{0, 0, 0};  // own Euler angles at the first frame, each 0 to 360
    tq::Vec3 mainCameraVector{0, 0, 0};  // the camera's Euler angles this frame, each 0 to 360

    void OnFirstFrame() override;
    void AfterUpdates() override;

    static void Bind(tq::ClassBinder<RotateToCamera>& b) {
        b.Field("mainCamera", &RotateToCamera::mainCamera);
        b.Field("gameobjectRotate", &RotateToCamera::gameobjectRotate);
        b.Field("mainCameraVector", &RotateToCamera::mainCameraVector);
    }

private:
    // What the last write was made from. Both cameras mostly stand still, so the angles are worked
    // out again only when a camera (or a parent) was moved or a field changed since then.
    tq::Ref<tq::SceneObject> writtenFor_;
    std::uint64_t writtenAt_ = 0;  // the pose version after the write
    tq::Vec3 writtenRotate_{0, 0, 0}, writtenCameraVector_{0, 0, 0};
};
