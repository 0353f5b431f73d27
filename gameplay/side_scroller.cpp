/*
 * Sets the offset from the clock itself, so no frame-by-frame error builds up.
 */
#include "gameplay/side_scroller.h"

#include "engine/engine.h"

TQ_REGISTER(SideScroller);

void SideScroller::Update() {
    if (reflectiveMaterials) reflectiveMaterials->SetTextureOffset("_MainTex", tq::Vec2(engine().time().Now() * carSpeed, 0));
}
