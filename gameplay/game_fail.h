#pragma once
// A fail zone that fails the level the first time the player's car enters it, and never again.
#include "engine/component.h"

class GameFail : public tq::Component {
public:
    TQ_TYPE_NAME("GameFail")
    bool enter = false;  // the zone has reported
    void OnTouchBegin(tq::Shape& other) override;
    static void Bind(tq::ClassBinder<GameFail>& b) { b.Field("enter", &GameFail::enter); }
};
