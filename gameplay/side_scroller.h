#pragma once
// Scrolls a material's main texture sideways with game time: the offset of "_MainTex" is
// (game time since the start x carSpeed, 0).
#include "engine/component.h"
#include "engine/render.h"

class SideScroller : public tq::Component {
public:
    TQ_TYPE_NAME("SideScroller")

    float carSpeed = 0;                       // texture units per second
    tq::MaterialRef reflectiveMaterials;      // the material whose main texture scrolls

    void Update() override;

    static void Bind(tq::ClassBinder<SideScroller>& b) {
        b.Field("carSpeed", &SideScroller::carSpeed);
        b.Field("reflectiveMaterials", &SideScroller::reflectiveMaterials);
    }
};
