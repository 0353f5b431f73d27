#pragma once
// The drift scorer of the gameplay scene. The level controller tells it which car to watch
// (PlayerCar) when it spawns the car.
#include "engine/component.h"

class ScoreManager : public tq::Component {
public:
    TQ_TYPE_NAME("ScoreManager")

    // The one live scorer: the first one created keeps the slot; a later one removes its object.
    static tq::Ref<ScoreManager> instance;
    // The slot, or the scene's scorer (inactive too) when the slot is empty.
    static ScoreManager* Instance();

    tq::Ref<tq::GameObject> PlayerCar;  // the car to watch; empty: nothing is scored

    void Awake() override;

    // ---- drift scoring: thresholds, running and banked scores, the per-frame rules and the
    // penalty, bank and multiplier operations belong here.

    static void Bind(tq::ClassBinder<ScoreManager>& b) { b.Field("PlayerCar", &ScoreManager::PlayerCar); }
};
