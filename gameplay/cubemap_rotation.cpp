#include "gameplay/cubemap_rotation.h"

#include "engine/engine.h"
#include "engine/render.h"

TQ_REGISTER(CubemapRotation);

void CubemapRotation::OnPhysicsStep() {
    // The angle rarely changes: the matrix is made again only when it does.
    if (!made_ || rotation != madeFor_) {
        rot = tq::math::FromEuler(tq::Vec3(rotation, 0, 0));
        m4 = glm::mat4_cast(rot);  // zero translation, unit scale
        madeFor_ = rotation;
        made_ = true;
    }
    if (!renderer_) renderer_ = ComponentOn<tq::Visual>();
    tq::Visual* renderer = renderer_.get();
    if (renderer == nullptr) {
        if (!warned_) engine().log().Error("CubemapRotation on " + object().Path() + ": no Visual on the object");
        warned_ = true;
        return;
    }
    renderer->material()->SetMatrix("_Rotation", m4);
}
