/*
 * Drives the running level's car by picking a plan from the level's rules and handing paths or
 * targets to a tq::Autopilot on that car. Each Update compares the level controller's vehicle with
 * the one held, takes over a new one and calls the routine for gates, drift or laps. Those
 * routines set the pilot up only when plan_ or gate_ no longer fits, so an unchanged path is not
 * sent again every frame. The pose recorded on taking the car anchors the drift circle and the lap
 * box. Releasing clears the plan, so the next engagement plans afresh.
 */
#include "gameplay/level_autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "gameplay/level_controller.h"
#include "gameplay/score_manager.h"
#include "gameplay/car_controller.h"

TQ_REGISTER(LevelAutopilot);

namespace {

constexpr float kRunOut = 30;  // metres driven on past the last gate before stopping

tq::Vec3 Flat(const tq::Vec3& v) { return tq::Vec3(v.x, 0, v.z); }

// Direction on the ground plane, or `fallback` when v has a horizontal length of 1e-4 or less,
// where the division could yield NaN or noise.
tq::Vec3 FlatDirection(const tq::Vec3& v, const tq::Vec3& fallback) {
    const tq::Vec3 f = Flat(v);
    const float len = glm::length(f);
    return len > 1e-4f ? f / len : fallback;
}

// Adds descendants only, at any depth; the position of o itself is left out.
void CollectPositions(const tq::SceneObject& o, std::vector<tq::Vec3>& out) {
    for (const auto& child : o.children()) {
        out.push_back(child->transform().position());
        CollectPositions(*child, out);
    }
}

}  // namespace

// The names follow the order of Plan's enumerators; keep the two lists in step.
std::vector<std::string> EnumNamesOf(LevelAutopilot::Plan*) { return {"None", "Gates", "Drift", "Bank", "Lap", "Done"}; }

void LevelAutopilot::Bind(tq::ClassBinder<LevelAutopilot>& b) {
    b.OnePerObject();
    b.Field("engaged", &LevelAutopilot::engaged);
    b.Field("driftRadius", &LevelAutopilot::driftRadius);
    b.Field("driftSpeedKmh", &LevelAutopilot::driftSpeedKmh);
    b.Field("cruiseSpeedKmh", &LevelAutopilot::cruiseSpeedKmh);
    b.Field("lapMargin", &LevelAutopilot::lapMargin);
    b.Field("lapMinimumSize", &LevelAutopilot::lapMinimumSize);
    b.Property("plan", &LevelAutopilot::plan);
}

// Releasing creates nothing, and engaging reuses the component found, so repeated calls do not add
// further drivers.
LevelAutopilot* LevelAutopilot::Engage(bool on) {
    LevelAutopilot* a = tq::Engine::Current().FindComponent<LevelAutopilot>(true);
    if (!on) {
        if (a != nullptr) {
            a->engaged = false;
            a->Release();
        }
        return a;
    }
    if (a == nullptr) {
        tq::Engine& e = tq::Engine::Current();
        a = e.CreateObject("LevelAutopilot", nullptr, &e.PersistentScene())->CreateComponent<LevelAutopilot>();
    }
    a->engaged = true;
    // The component found may be disabled or its object switched off, and setting the flag alone
    // would then not get it updated. An inactive parent is left as it is.
    a->SetEnabled(true);
    if (!a->object().activeOwn()) a->object().SetActiveFlag(true);
    return a;
}

// Update cannot hand the car back once the component is disabled, so it is done here.
void LevelAutopilot::OnDisabled() { Release(); }

// Inputs are zeroed only while the pilot is engaged, so a repeated call does not wipe what the
// player is pressing. car_ and the start pose stay: re-engaging on the same car plans from the
// pose first recorded.
void LevelAutopilot::Release() {
    if (tq::Autopilot* pilot = pilot_.get(); pilot != nullptr && pilot->engaged) {
        pilot->engaged = false;
        if (auto* controller = pilot->ComponentOn<tq::CarController>()) controller->SetInputs(0, 0, 0, false);
    }
    plan_ = Plan::None;
    gate_ = -1;
}

// The start pose is where the car stands at this moment, which is the spawn point only if the
// autopilot was already engaged when the car appeared.
void LevelAutopilot::TakeCar(tq::SceneObject& vehicle) {
    car_ = &vehicle;
    pilot_ = vehicle.ComponentOn<tq::Autopilot>();
    if (!pilot_) pilot_ = vehicle.CreateComponent<tq::Autopilot>();
    startPosition_ = vehicle.transform().position();
    startForward_ = FlatDirection(vehicle.transform().forward(), tq::Vec3(0, 0, 1));
    plan_ = Plan::None;
    gate_ = -1;
}

void LevelAutopilot::Update() {
    if (!engaged) {
        // Acts once per release: Release clears the pilot's flag, so later frames leave the
        // player's inputs alone.
        if (pilot_ && pilot_->engaged) Release();
        return;
    }
    const LevelController* levels = LevelController::GetInstance();
    tq::SceneObject* vehicle = levels != nullptr ? levels->currentVehicle.get() : nullptr;
    // Dropping the references makes the next car count as new, so TakeCar records its pose.
    if (vehicle == nullptr) {
        car_ = nullptr;
        pilot_ = nullptr;
        plan_ = Plan::None;
        return;
    }
    if (vehicle != car_.get() || !pilot_) {
        if (vehicle->ComponentOn<tq::CarController>() == nullptr) return;  // nothing to drive
        TakeCar(*vehicle);
    }
    tq::Autopilot& pilot = *pilot_;
    pilot.engaged = true;

    const LevelSoftData& rules = levels->CurrentRules();
    // The order decides for mixed rules: a level with both flags set is driven by its gates, one
    // with neither gets laps.
    if (rules.isCheckpointBaseLvl)
        DriveGates(*levels, pilot);
    else if (rules.isDriftPoint)
        DriveDrift(rules, pilot);
    else
        DriveLap(*levels, pilot);
}

// Done is not a lock: a drive routine plans again if its own stop condition no longer holds.
void LevelAutopilot::Stop(tq::Autopilot& pilot) {
    if (plan_ == Plan::Done) return;
    pilot.mode = tq::Autopilot::Mode::Follow;
    pilot.ClearTarget();
    plan_ = Plan::Done;
}

void LevelAutopilot::DriveGates(const LevelController& levels, tq::Autopilot& pilot) {
    const LevelData* level = levels.CurrentLevel();
    if (level == nullptr || levels.CurrentRules().totalCheckpointsInLvl <= static_cast<float>(levels.crossedCheckPoints)) {
        Stop(pilot);
        return;
    }
    int active = -1;
    for (std::size_t i = 0; i < level->CheckPoints.size(); ++i)
        if (const auto& gate = level->CheckPoints[i]; gate && gate->activeOwn()) {
            active = static_cast<int>(i);
            break;
        }
    if (active < 0) {
        Stop(pilot);
        return;
    }
    // The path already runs through the later gates; it is rebuilt when the active gate changes,
    // which also drops the gates behind.
    if (plan_ == Plan::Gates && active == gate_) return;

    // The active gate, then the ones after it as the line to take, then on past the last one.
    std::vector<tq::Vec3> path;
    for (std::size_t i = static_cast<std::size_t>(active); i < level->CheckPoints.size(); ++i)
        if (const auto& gate = level->CheckPoints[i]) path.push_back(gate->transform().position());
    // The run-out follows the last leg, or the line from the car when one gate is left. With the
    // last gates at z 60 and 100 and equal x, the added point lies at z 130.
    const tq::Vec3 from = path.size() >= 2 ? path[path.size() - 2] : car_->transform().position();
    path.push_back(path.back() + FlatDirection(path.back() - from, startForward_) * kRunOut);
    pilot.mode = tq::Autopilot::Mode::Follow;
    pilot.loop = false;
    pilot.cruiseSpeedKmh = cruiseSpeedKmh;
    pilot.SetPath(path);
    plan_ = Plan::Gates;
    gate_ = active;
}

void LevelAutopilot::DriveDrift(const LevelSoftData& rules, tq::Autopilot& pilot) {
    const ScoreManager* scorer = ScoreManager::GetInstance();
    if (scorer != nullptr && scorer->LevelCOmpleted) {
        Stop(pilot);
        return;
    }
    if (plan_ == Plan::Bank) {
        // Wait for the bank; slide again when it fell short of the target.
        const bool banked = scorer == nullptr || (scorer->ScoreCounter == 0 && scorer->ScoreCounterTimeout >= scorer->TimeoutThreshold);
        if (!banked) return;
        // Falls through to the block below, so a new slide starts in this same frame.
        plan_ = Plan::None;
    }
    if (plan_ != Plan::Drift) {
        // The heading turned a quarter to the right: (0, 0, 1) gives (1, 0, 0). With the centre on
        // that side the circle passes through the start point, and a car setting off ahead goes
        // round it clockwise.
        const tq::Vec3 right(startForward_.z, 0, -startForward_.x);
        pilot.mode = tq::Autopilot::Mode::Drift;
        pilot.clockwise = true;
        pilot.driftRadius = driftRadius;
        pilot.driftSpeedKmh = driftSpeedKmh;
        pilot.SetTarget(startPosition_ + right * driftRadius);
        plan_ = Plan::Drift;
    }
    if (scorer == nullptr) return;
    // What the score in hand would bank now, with the multiplier it has earned.
    const double inHand = static_cast<double>(scorer->ScoreCounter) * ScoreManager::MultiplierFor(scorer->ScoreCounter, scorer->ScoreMultiplier);
    // With 3000 banked, 1000 in hand, a multiplier of 2 and a target of 5000, the sum just reaches
    // the target and the slide ends. Doubles keep the product from overflowing 32 bits.
    if (scorer->ScoreCounter > 0 && static_cast<double>(scorer->TotalScoreCounter) + inHand >= static_cast<double>(rules.totalDirftPoints)) {
        pilot.mode = tq::Autopilot::Mode::Follow;
        pilot.ClearTarget();  // brake out of the slide: the score banks once the car has stopped drifting
        plan_ = Plan::Bank;
    }
}

void LevelAutopilot::DriveLap(const LevelController& levels, tq::Autopilot& pilot) {
    if (plan_ == Plan::Lap) return;
    // The box round the start point and the course's objects, with a margin.
    std::vector<tq::Vec3> points{startPosition_};
    if (const LevelData* level = levels.CurrentLevel(); level != nullptr && level->lvlObject) CollectPositions(*level->lvlObject, points);
    float minX = points[0].x, maxX = minX, minZ = points[0].z, maxZ = minZ;
    for (const tq::Vec3& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    // A side of 20 with margin 15 and minimum 60 grows by 20 at each end to 60; a side of 100
    // grows by the margin to 130.
    const float growX = std::max(lapMargin, (lapMinimumSize - (maxX - minX)) / 2);
    const float growZ = std::max(lapMargin, (lapMinimumSize - (maxZ - minZ)) / 2);
    minX -= growX;
    maxX += growX;
    minZ -= growZ;
    maxZ += growZ;
    // Clockwise seen from above, from the corner most nearly ahead of the car.
    std::vector<tq::Vec3> corners{{minX, startPosition_.y, minZ}, {minX, startPosition_.y, maxZ}, {maxX, startPosition_.y, maxZ}, {maxX, startPosition_.y, minZ}};
    std::size_t first = 0;
    // Below the least possible dot product of -1, so the first corner is accepted; on a tie the
    // earlier corner stays.
    float best = -2;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const float ahead = glm::dot(FlatDirection(corners[i] - startPosition_, startForward_), startForward_);
        if (ahead > best) {
            best = ahead;
            first = i;
        }
    }
    // Rotating changes the first corner but keeps the cyclic order, and with it the clockwise
    // direction.
    std::rotate(corners.begin(), corners.begin() + static_cast<std::ptrdiff_t>(first), corners.end());
    pilot.mode = tq::Autopilot::Mode::Follow;
    pilot.loop = true;
    pilot.cruiseSpeedKmh = cruiseSpeedKmh;
    pilot.SetPath(corners);
    plan_ = Plan::Lap;
}
