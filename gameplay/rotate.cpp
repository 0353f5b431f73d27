#include "gameplay/rotate.h"

#include "engine/engine.h"

TQ_REGISTER(Rotate);
TQ_REGISTER(RotateObject);
TQ_REGISTER(RotateObjectSpinWheel);

namespace {

// Turns about the object's own axes by Euler angles (z, then x, then y), as Transform::Rotate
// does, without working out the axes that do not turn: these props turn every frame.
void TurnLocal(tq::Transform& t, const tq::Vec3& e) {
    tq::Quat q(1, 0, 0, 0);
    if (e.y != 0) q = tq::math::AngleAxis(e.y, tq::Vec3(0, 1, 0));
    if (e.x != 0) q = q * tq::math::AngleAxis(e.x, tq::Vec3(1, 0, 0));
    if (e.z != 0) q = q * tq::math::AngleAxis(e.z, tq::Vec3(0, 0, 1));
    t.SetLocalRotation(t.localRotation() * q);
}

}  // namespace

void Rotate::Update() { TurnLocal(transform(), tq::Vec3(0, 0, rotateZSpeed * tq::Time::deltaTime())); }

void RotateObject::Update() { TurnLocal(transform(), tq::Vec3(0, 0, speed)); }

void RotateObjectSpinWheel::Update() { TurnLocal(transform(), rotationVector * tq::Time::deltaTime()); }
