/*
 * Counts each touch by a collider with the player's tag, then fires the scene bindings.
 */
#include "gameplay/player_trigger.h"

#include "app/number_text.h"
#include "engine/physics3d.h"

TQ_REGISTER(PlayerTrigger);

void PlayerTrigger::OnTouchBegin(tq::Shape& other) {
    if (!other.HasTag(playerTag)) return;
    entries = NumberText::SaturatingAdd(entries, 1);
    onPlayerEnter.Invoke(engine());
}
