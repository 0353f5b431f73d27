#pragma once
// A slider that sets a camera's field of view: UpdateSliderValue, bound to the slider's value
// change, copies the slider's value into the camera.
#include "engine/component.h"
#include "engine/render.h"
#include "engine/ui/selectable.h"

class DragDemoSceneUIScript : public tq::Component {
public:
    TQ_TYPE_NAME("DragDemoSceneUIScript")

    tq::Ref<tq::Camera> reflectionCam;
    tq::Ref<tq::Slider> slider;

    void UpdateSliderValue();

    static void Bind(tq::ClassBinder<DragDemoSceneUIScript>& b) {
        b.Field("reflectionCam", &DragDemoSceneUIScript::reflectionCam);
        b.Field("slider", &DragDemoSceneUIScript::slider);
        b.Operation("UpdateSliderValue", &DragDemoSceneUIScript::UpdateSliderValue);
    }
};
