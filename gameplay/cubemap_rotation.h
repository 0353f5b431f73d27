#pragma once
// Turns an environment map: each physics step it writes a rotation of `rotation` degrees about the
// x axis as the matrix property "_Rotation" of its renderer's own material.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/render.h"

class CubemapRotation : public tq::Component {
public:
    TQ_TYPE_NAME("CubemapRotation")

    float rotation = 1;                 // degrees about the x axis
    glm::mat4 m4{1.0f};                 // the last matrix written
    tq::Quat rot{1, 0, 0, 0};           // the last rotation written

    void OnPhysicsStep() override;

    static void Bind(tq::ClassBinder<CubemapRotation>& b) { b.Field("rotation", &CubemapRotation::rotation); }

private:
    bool warned_ = false;
    tq::Ref<tq::Visual> renderer_;    // the object's first renderer, found once (again if it goes)
    float madeFor_ = 0;               // the rotation rot and m4 were last made from
    bool made_ = false;
};
