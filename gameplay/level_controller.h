#pragma once
// The level controller of one mode's level group. When the gameplay flow activates the group, the
// controller takes the shared slot, picks the level from the stored selection, spawns the chosen car
// at the level's start point, prepares the clock, the gate counter and the objective banner, and
// counts the gates as the car passes them.
#include <vector>

#include "app/data_manager.h"
#include "engine/component.h"
#include "gameplay/level_data.h"
#include "gameplay/score_manager.h"

class GamePlayManager;

class LevelController : public tq::Component {
public:
    TQ_TYPE_NAME("LevelController")

    static constexpr int kFreeDriveMode = 3;  // its course and objective are not activated
    static constexpr int kFirstTimeCar = 9;   // car whose unlock flag the first start clears

    static tq::Ref<LevelController> Instance;  // set at creation
    // The slot, or the active controller of the scene when the slot is empty. The controllers of
    // the other modes sit in inactive groups and are never taken.
    static LevelController* GetInstance();

    std::vector<LevelData> levels;
    int currentLvl = 0;
    int crossedCheckPoints = 0;
    tq::Ref<tq::SceneObject> currentVehicle;
    tq::Ref<ScoreManager> scoreManager;
    tq::Ref<DataManager> dataManager;
    tq::Ref<GamePlayManager> gamePlayManager;

    void OnCreate() override;
    void OnFirstFrame() override;

    void ActivateCheckpoint(int index);
    void StartLvl();
    void CHeckPointCollected();

    // The level played for a stored selection among `count` records; `draw` gives a random integer
    // in [lo, hi) and is called only when the selection is beyond the list. -1 when there is no
    // record at all.
    template <typename Draw>
    static int PickLevel(int selected, int count, Draw&& draw);

    // The current level's record, or null when there is none.
    const LevelData* CurrentLevel() const;
    // The current level's rules (an empty rule set when the record has none).
    const LevelSoftData& CurrentRules() const;

    static void Bind(tq::ClassBinder<LevelController>& b);

private:
    void SpawnCar(const LevelData& level);
    void SetUpClock(const LevelSoftData& rules);
    void SetUpCounter(const LevelSoftData& rules);
    void WriteCounter();
    void FirstStart();
};

template <typename Draw>
int LevelController::PickLevel(int selected, int count, Draw&& draw) {
    if (count <= 0) return -1;
    if (selected < 0) return 0;  // a negative stored selection plays the first level
    if (selected < count) return selected;
    const int r = draw(1, count);  // 1 to count-1; 1 when there is a single record
    return selected % (r > 0 ? r : 1);
}
