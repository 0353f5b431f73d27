/*
 * Filters touches by the "CheckPoint" tag, then counts the gate and plays the sound. The level
 * controller is searched for again on a touch while the reference is empty; if none is found,
 * nothing is counted but the sound still plays.
 */
#include "gameplay/check_point_manager.h"

#include "app/gameplay_sound_manager.h"
#include "engine/engine.h"
#include "engine/physics3d.h"
#include "gameplay/level_controller.h"

TQ_REGISTER(CheckPointManager);

void CheckPointManager::Bind(tq::ClassBinder<CheckPointManager>& b) { b.OnePerObject(); b.Field("levelController", &CheckPointManager::levelController); }

void CheckPointManager::OnFirstFrame() { levelController = engine().FindComponent<LevelController>(false); }

void CheckPointManager::OnTouchBegin(tq::Shape& other) {
    if (!other.HasTag("CheckPoint")) return;
    if (!levelController) levelController = engine().FindComponent<LevelController>(false);
    if (levelController) levelController->CHeckPointCollected();
    if (GamePlaySoundManager* sound = GamePlaySoundManager::Instance()) sound->PlayCheckPointSound();
}
