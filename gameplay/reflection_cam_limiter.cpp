/*
 * The first frame finds the camera and starts the repeating call; from then on Render enables the
 * camera and AfterRender disables it, so one call gives one rendered frame.
 */
#include "gameplay/reflection_cam_limiter.h"

#include <cmath>

#include "app/number_text.h"
#include "engine/engine.h"

TQ_REGISTER(ReflectionCamLimiter);

void ReflectionCamLimiter::OnFirstFrame() {
    renderCam = ComponentOn<tq::Camera>();
    if (!renderCam) {
        engine().log().Error("ReflectionCamLimiter on " + object().Path() + ": no Camera on the object; nothing renders");
        return;
    }
    // Negating FPS > 0 rejects NaN as well, and the second test catches a rate so small that 1 /
    // FPS overflows to infinity.
    if (!(FPS > 0) || !std::isfinite(1.0f / FPS)) {
        // A rate of 0 (or a broken one) would mean a call every frame or none at all.
        engine().log().Error("ReflectionCamLimiter on " + object().Path() + ": FPS must be above 0, got " +
                             NumberText::ShortestFloat(FPS) + "; the camera renders once");
        Render();
        return;
    }
    CallRepeatedly("Render", 0, 1.0f / FPS);
}

void ReflectionCamLimiter::Render() {
    if (renderCam) renderCam->SetEnabled(true);
}

void ReflectionCamLimiter::AfterRender() {
    if (renderCam) renderCam->SetEnabled(false);
}

void ReflectionCamLimiter::OnDestroyed() { CancelCall("Render"); }
