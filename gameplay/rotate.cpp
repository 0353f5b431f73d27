#include "gameplay/rotate.h"

#include "engine/engine.h"

TQ_REGISTER(Rotate);
TQ_REGISTER(RotateObject);
TQ_REGISTER(RotateObjectSpinWheel);

namespace {

// Turns about the object's own axes by Euler angles (z, then x, then y), as Transform::Rotate
// does, without working out the axes that do not turn: these props turn every frame. The same
// angles as last time give the same quaternion, kept from then.
void TurnLocal(tq::Transform& t, const tq::Vec3& e, PropTurn& last) {
    if (e != last.angles) {
        tq::Quat q(1, 0, 0, 0);
        if (e.y != 0) q = tq::math::RotationAbout(e.y, tq::Vec3(0, 1, 0));
        if (e.x != 0) q = q * tq::math::RotationAbout(e.x, tq::Vec3(1, 0, 0));
        if (e.z != 0) q = q * tq::math::RotationAbout(e.z, tq::Vec3(0, 0, 1));
        last.angles = e;
        last.turn = q;
    }
    t.SetLocalRotation(t.localRotation() * last.turn);
}

}  // namespace

void Rotate::Update() { TurnLocal(transform(), tq::Vec3(0, 0, rotateZSpeed * engine().time().FrameTime()), last_); }

void RotateObject::Update() { TurnLocal(transform(), tq::Vec3(0, 0, speed), last_); }

void RotateObjectSpinWheel::Update() { TurnLocal(transform(), rotationVector * engine().time().FrameTime(), last_); }
