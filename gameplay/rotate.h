#pragma once
// Spinning props.
// - Rotate: about the object's own z axis, rotateZSpeed degrees per second of game time.
// - RotateObject: about its own z axis, `speed` degrees every frame whatever the frame's length
//   (so it turns faster at a higher frame rate, and also while game time stands still).
// - RotateObjectSpinWheel: about its own x, y and z axes, rotationVector degrees per second.
#include "engine/component.h"

// The last turn a prop made: at a steady frame length the angles repeat, and so does the
// quaternion, which is then not worked out again.
struct PropTurn {
    tq::Vec3 angles{0, 0, 0};
    tq::Quat turn{1, 0, 0, 0};
};

class Rotate : public tq::Component {
public:
    TQ_TYPE_NAME("Rotate")

    float rotateZSpeed = 100;

    void Update() override;

    static void Bind(tq::ClassBinder<Rotate>& b) { b.Field("rotateZSpeed", &Rotate::rotateZSpeed); }

private:
    PropTurn last_;
};

class RotateObject : public tq::Component {
public:
    TQ_TYPE_NAME("RotateObject")

    float speed = 0.5f;  // degrees per frame

    void Update() override;

    static void Bind(tq::ClassBinder<RotateObject>& b) { b.Field("speed", &RotateObject::speed); }

private:
    PropTurn last_;
};

class RotateObjectSpinWheel : public tq::Component {
public:
    TQ_TYPE_NAME("RotateObjectSpinWheel")

    tq::Vec3 rotationVector{0, 0, 0};  // degrees per second about the own x, y and z axes

    void Update() override;

    static void Bind(tq::ClassBinder<RotateObjectSpinWheel>& b) {
        b.Field("rotationVector", &RotateObjectSpinWheel::rotationVector);
    }

private:
    PropTurn last_;
};
