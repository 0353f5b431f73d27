#pragma once
// An automatic turn of its object about a target, about the world up axis, at a set speed.
#include "engine/component.h"
#include "engine/engine.h"

class CameraRotation : public tq::Component {
public:
    TQ_TYPE_NAME("CameraRotation")
    tq::Ref<tq::SceneObject> target;
    float speed = 10;  // degrees per second

    void Update() override {
        if (target)
            transform().RotateAround(target->transform().position(), tq::Vec3(0, 1, 0), speed * engine().time().FrameTime());
    }

    static void Bind(tq::ClassBinder<CameraRotation>& b) {
        b.Field("target", &CameraRotation::target);
        b.Field("speed", &CameraRotation::speed);
    }
};
