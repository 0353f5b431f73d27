/*
 * Notes "pit" and then fails the level; `enter` is set before both, so later touches return at
 * once.
 */
#include "gameplay/game_fail.h"

#include "engine/physics3d.h"
#include "gameplay/fail_reason.h"
#include "gameplay/game_play_manager.h"

TQ_REGISTER(GameFail);

void GameFail::OnTouchBegin(tq::Shape& other) {
    if (!other.HasTag("Player") || enter) return;
    enter = true;
    tq::LevelFailReason::Of(engine()).Note("pit");
    if (GamePlayManager* flow = GamePlayManager::GetInstance()) flow->LevelFail();
}
