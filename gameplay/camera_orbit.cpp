/*
 * Keeps the orbit as angles and a distance, re-placing the camera only while touched or when
 * CamDistance runs, so otherwise a moving target isn't followed.
 */
#include "gameplay/camera_orbit.h"

#include "engine/engine.h"
#include "engine/input.h"

TQ_REGISTER(CameraOrbit);

void CameraOrbit::Update() {
    if (!isTouching) return;
    const float dt = engine().time().FrameTime();
    // An axis reading of 0.1 at sensitivity 1000 over a 0.02 s frame adds 2 degrees.
    xRot += tq::Input::GetAxis("Mouse Y") * sensitivity * dt;
    yRot += tq::Input::GetAxis("Mouse X") * sensitivity * dt;
    xRot = tq::math::Clamp(xRot, -kPitchLimit, kPitchLimit);
    Place();
}

void CameraOrbit::CamDistance() {
    if (camDistanceSlider) distance = camDistanceSlider->GetValue();
    Place();
}

void CameraOrbit::Place() {
    // Without a target the camera stays put, but changed angles and distance are kept.
    if (!target) return;
    const tq::Vec3 centre = target->transform().position();
    transform().SetPosition(centre + tq::math::FromEuler(tq::Vec3(xRot, yRot, 0)) * tq::Vec3(0, 0, distance));
    transform().LookAt(centre, tq::Vec3(0, 1, 0));
}
