#pragma once
// A trigger volume that runs its scene bindings when the player's car enters it: a cone or barrier
// that costs the running drift score, a zone that banks it, a ring that raises the multiplier.
//
//   {"type": "PlayerTrigger", "onPlayerEnter": [{"target": "/Scorer", "operation": "DropScore"}]}
#include <string>

#include "engine/component.h"
#include "engine/ui/binding.h"

class PlayerTrigger : public tq::Component {
public:
    TQ_TYPE_NAME("PlayerTrigger")

    std::string playerTag = "Player";  // the tag of the colliders that set it off
    tq::UiEvent<> onPlayerEnter;
    int entries = 0;  // how often it was set off

    void OnTouchBegin(tq::Shape& other) override;

    static void Bind(tq::ClassBinder<PlayerTrigger>& b) {
        b.Field("playerTag", &PlayerTrigger::playerTag);
        b.Field("onPlayerEnter", &PlayerTrigger::onPlayerEnter);
        b.Field("entries", &PlayerTrigger::entries);
    }
};
