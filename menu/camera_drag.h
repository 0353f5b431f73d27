#pragma once
// The screen area that receives the drags that swing the follow camera about its target.
#include "engine/component.h"
#include "engine/ui/selectable.h"
#include "menu/custom_camera.h"

class CameraDrag : public tq::Component, public tq::PointerHandler {
public:
    TQ_TYPE_NAME("CameraDrag")
    tq::Ref<CustomCamera> Camera;

    void OnDrag(tq::PointerEvent& e) override {
        if (Camera) Camera->OnDrag(e);
    }

    static void Bind(tq::ClassBinder<CameraDrag>& b) { b.Field("Camera", &CameraDrag::Camera); }
};
