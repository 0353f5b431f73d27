#include "gameplay/score_manager.h"

#include "engine/engine.h"

tq::Ref<ScoreManager> ScoreManager::instance;

TQ_REGISTER(ScoreManager);

ScoreManager* ScoreManager::Instance() {
    if (!instance) instance = tq::FindObjectOfType<ScoreManager>(true);
    return instance.get();
}

void ScoreManager::Awake() {
    if (!instance) {
        instance = this;
    } else if (instance.get() != this) {
        tq::Engine::Current().Destroy(&gameObject());
    }
}
