#include "gameplay/rotate.h"

#include "engine/engine.h"

TQ_REGISTER(Rotate);
TQ_REGISTER(RotateObject);
TQ_REGISTER(RotateObjectSpinWheel);

void Rotate::Update() { transform().Rotate(tq::Vec3(0, 0, rotateZSpeed * tq::Time::deltaTime())); }

void RotateObject::Update() { transform().Rotate(tq::Vec3(0, 0, speed)); }

void RotateObjectSpinWheel::Update() { transform().Rotate(rotationVector * tq::Time::deltaTime()); }
