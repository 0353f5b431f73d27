#pragma once
// Renders the camera on its object at a low rate: a repeating call in game time switches the camera
// on `FPS` times a second, and the camera is switched off again as soon as it has rendered a frame.
// While the time scale is 0 the repeating call stands still, so the reflection freezes.
#include "engine/component.h"
#include "engine/render.h"

class ReflectionCamLimiter : public tq::Component {
public:
    TQ_TYPE_NAME("ReflectionCamLimiter")

    float FPS = 5;                    // renders per second of game time
    tq::Ref<tq::Camera> renderCam;    // the camera on this object, taken at the first frame

    void OnFirstFrame() override;
    void AfterRender() override;
    void OnDestroyed() override;
    void Render();

    static void Bind(tq::ClassBinder<ReflectionCamLimiter>& b) {
        b.Field("FPS", &ReflectionCamLimiter::FPS);
        b.Field("renderCam", &ReflectionCamLimiter::renderCam);
        b.Operation("Render", &ReflectionCamLimiter::Render);
    }
};
