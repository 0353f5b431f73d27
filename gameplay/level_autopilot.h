#pragma once
// Plays the running level as a player would, through the car's inputs only: it hands the spawned
// car to a tq::Autopilot on the car and tells it where to go.
// - A checkpoint level (timed or not): towards the next active gate, with the gates after it as the
//   line to take, and on through the last one; then it stops.
// - A drift-point level: sustained handbrake slides round a circle beside the start point while the
//   running score grows; once the score in hand would bring the banked total to the target, it
//   stops sliding so the score banks, and slides again if the bank fell short. Once the target is
//   banked it stops.
// - A free level: laps round the course (the box round its objects and the start point).
//
// One lives on an object of its own; Engage(true) makes one that is kept across scene loads, so
// every level played while it is engaged drives itself. Setting `engaged` false gives the car back
// to the player with its inputs released.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "gameplay/autopilot.h"

class LevelController;
class ScoreManager;
struct LevelSoftData;

class LevelAutopilot : public tq::Component {
public:
    TQ_TYPE_NAME("LevelAutopilot")

    enum class Plan { None, Gates, Drift, Bank, Lap, Done };

    bool engaged = true;
    float driftRadius = 50;      // metres: the circle slid round on a drift level
    float driftSpeedKmh = 90;    // forward speed held in the slide (the scorer counts from 80)
    float cruiseSpeedKmh = 100;  // between gates and on laps
    float lapMargin = 15;        // metres between a free level's objects and the lap round them
    float lapMinimumSize = 60;   // metres: the smallest lap

    // The level autopilot of the running app, engaged or released; one is created (and kept across
    // scene loads) when engaging and there is none. Returns it (null when releasing and none exists).
    static LevelAutopilot* Engage(bool on);

    Plan plan() const { return plan_; }
    tq::SceneObject* car() const { return car_.get(); }

    void Update() override;
    void OnDisabled() override;

    static void Bind(tq::ClassBinder<LevelAutopilot>& b);

private:
    void TakeCar(tq::SceneObject& vehicle);
    void Release();
    void DriveGates(const LevelController& levels, tq::Autopilot& pilot);
    void DriveDrift(const LevelSoftData& rules, tq::Autopilot& pilot);
    void DriveLap(const LevelController& levels, tq::Autopilot& pilot);
    void Stop(tq::Autopilot& pilot);

    tq::Ref<tq::SceneObject> car_;
    tq::Ref<tq::Autopilot> pilot_;
    Plan plan_ = Plan::None;
    int gate_ = -1;  // the gate the path starts from
    tq::Vec3 startPosition_{0, 0, 0}, startForward_{0, 0, 1};
};

std::vector<std::string> EnumNamesOf(LevelAutopilot::Plan*);
