#pragma once
// A demo camera that orbits a target while a pointer is held on the orbit area: the pointer's
// vertical movement ("Mouse Y") pitches it, its horizontal movement ("Mouse X") turns it round,
// and the pitch stops at straight above and straight below. A slider sets the distance.
#include "engine/component.h"
#include "engine/ui/selectable.h"

class CameraOrbit : public tq::Component {
public:
    TQ_TYPE_NAME("CameraOrbit")

    static constexpr float kPitchLimit = 90;

    float xRot = 0, yRot = 0;  // degrees
    float distance = 5;        // metres from the target
    float sensitivity = 1000;  // degrees per unit of pointer axis per second
    tq::Ref<tq::SceneObject> target;
    tq::Ref<tq::Slider> camDistanceSlider;
    bool isTouching = false;

    void Update() override;
    void PointerDown() { isTouching = true; }
    void PointerUp() { isTouching = false; }
    void CamDistance();

    static void Bind(tq::ClassBinder<CameraOrbit>& b) {
        b.Field("xRot", &CameraOrbit::xRot);
        b.Field("yRot", &CameraOrbit::yRot);
        b.Field("distance", &CameraOrbit::distance);
        b.Field("sensitivity", &CameraOrbit::sensitivity);
        b.Field("target", &CameraOrbit::target);
        b.Field("camDistanceSlider", &CameraOrbit::camDistanceSlider);
        b.Field("isTouching", &CameraOrbit::isTouching);
        b.Operation("PointerDown", &CameraOrbit::PointerDown);
        b.Operation("PointerUp", &CameraOrbit::PointerUp);
        b.Operation("CamDistance", &CameraOrbit::CamDistance);
    }

private:
    void Place();
};
