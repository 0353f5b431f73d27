#pragma once
// A fail zone that fails the level every time the player's car enters it.
#include "engine/component.h"

class FailTrigger : public tq::Component {
public:
    TQ_TYPE_NAME("FailTrigger")
    void OnTouchBegin(tq::Shape& other) override;
    static void Bind(tq::ClassBinder<FailTrigger>&) {}
};
