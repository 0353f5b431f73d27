/*
 * Filters touches by the "Player" tag and notes "water" before LevelFail; an earlier reason stays
 * in place.
 */
#include "gameplay/fail_trigger.h"

#include "engine/physics3d.h"
#include "gameplay/fail_reason.h"
#include "gameplay/game_play_manager.h"

TQ_REGISTER(FailTrigger);

void FailTrigger::OnTouchBegin(tq::Shape& other) {
    if (!other.HasTag("Player")) return;
    tq::LevelFailReason::Of(engine()).Note("water");
    if (GamePlayManager* flow = GamePlayManager::GetInstance()) flow->LevelFail();
}
