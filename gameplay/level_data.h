#pragma once
// Level records: the rules asset of a level (what wins it, its clock, its reward) and the record
// that ties those rules to the level's scene objects.
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

// The rules of one level; a shared asset of the gameplay scene.
struct LevelSoftData {
    TQ_TYPE_NAME("LevelSoftData")
    std::string objective;             // shown when the level starts; empty: no objective banner
    bool isTimerBaseLvl = false;       // a countdown runs; running out of time fails the level
    float time = 0;                    // seconds of the countdown
    bool isCheckpointBaseLvl = false;  // won by passing all its gates
    float totalCheckpointsInLvl = 0;   // gates to pass (a whole number held in a float)
    bool isDriftPoint = false;         // won by drift score
    float totalDirftPoints = 0;        // drift score that wins
    int rewardCoins = 0;               // base coin reward

    static void Bind(tq::ClassBinder<LevelSoftData>& b) {
        b.Field("objective", &LevelSoftData::objective);
        b.Field("isTimerBaseLvl", &LevelSoftData::isTimerBaseLvl);
        b.Field("time", &LevelSoftData::time);
        b.Field("isCheckpointBaseLvl", &LevelSoftData::isCheckpointBaseLvl);
        b.Field("totalCheckpointsInLvl", &LevelSoftData::totalCheckpointsInLvl);
        b.Field("isDriftPoint", &LevelSoftData::isDriftPoint);
        b.Field("totalDirftPoints", &LevelSoftData::totalDirftPoints);
        b.Field("rewardCoins", &LevelSoftData::rewardCoins);
    }
};

// One level of a mode: its rules and its scene objects.
struct LevelData {
    TQ_TYPE_NAME("LevelData")
    std::shared_ptr<LevelSoftData> lvlSoftData;
    tq::Ref<tq::SceneObject> lvlObject;       // the course; inactive until the level starts
    tq::Ref<tq::SceneObject> playerPosition;  // the car's start point (and reset point)
    std::vector<tq::Ref<tq::SceneObject>> CheckPoints;  // gates in the order they must be passed

    static void Bind(tq::ClassBinder<LevelData>& b) {
        b.Field("lvlSoftData", &LevelData::lvlSoftData);
        b.Field("lvlObject", &LevelData::lvlObject);
        b.Field("playerPosition", &LevelData::playerPosition);
        b.Field("CheckPoints", &LevelData::CheckPoints);
    }
};
