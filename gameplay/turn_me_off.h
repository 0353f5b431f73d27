#pragma once
// Switches its object off `delay` seconds of game time after each time the object is switched on
// (a banner or an effect that shows for a moment).
#include "engine/component.h"

class TurnMeOff : public tq::Component {
public:
    TQ_TYPE_NAME("TurnMeOff")

    float delay = 0.5f;  // seconds of game time

    void OnEnabled() override;
    void TurnOff();

    static void Bind(tq::ClassBinder<TurnMeOff>& b) {
        b.Field("delay", &TurnMeOff::delay);
        b.Operation("TurnOff", &TurnMeOff::TurnOff);
    }
};
