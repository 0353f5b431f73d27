#pragma once
// Clears away an effect: each time its object is switched on, the `particles` object is destroyed
// one second of game time later.
#include "engine/component.h"

class disableWhenActive : public tq::Component {
public:
    TQ_TYPE_NAME("disableWhenActive")

    tq::Ref<tq::SceneObject> particles;

    void OnEnabled() override;

    static void Bind(tq::ClassBinder<disableWhenActive>& b) { b.Field("particles", &disableWhenActive::particles); }

private:
    tq::Routine DestroyLater();
};
