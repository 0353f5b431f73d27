#include "gameplay/hud_facts.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/physics3d.h"
#include "gameplay/car_controller.h"
#include "gameplay/count_down_timer.h"
#include "gameplay/fail_reason.h"
#include "gameplay/level_controller.h"
#include "gameplay/score_manager.h"

namespace tq {

namespace {

// Below this speed the car counts as standing, whatever the sign of the rounding noise.
constexpr float kStandingKmh = 0.5f;

CarController* DrivenCarOf(Engine& engine) {
    // The running level's car, found without a search of every object (the front ends read the
    // facts every frame).
    if (const LevelController* levels = LevelController::GetInstance(); levels != nullptr && levels->currentVehicle)
        if (CarController* car = levels->currentVehicle->ComponentOn<CarController>(); car != nullptr && car->isLive())
            return car;
    for (Component* c : engine.FindComponents(Registry::Of<CarController>(), false))
        if (c->enabled()) return static_cast<CarController*>(c);
    return nullptr;
}

// The first gate of the level still waiting for the car (the gates after it are switched off).
std::optional<GateFacts> NextGate(const LevelController& levels, const Transform& car) {
    const LevelData* level = levels.CurrentLevel();
    const LevelSoftData& rules = levels.CurrentRules();
    if (level == nullptr || !rules.isCheckpointBaseLvl) return std::nullopt;
    for (std::size_t i = 0; i < level->CheckPoints.size(); ++i) {
        const auto& gate = level->CheckPoints[i];
        if (!gate || !gate->activeInTree()) continue;
        GateFacts g;
        g.index = static_cast<int>(i);
        g.passed = levels.crossedCheckPoints;
        g.total = static_cast<int>(std::lround(rules.totalCheckpointsInLvl));
        g.position = gate->transform().position();
        const Vec3 to = g.position - car.position();
        g.distance = std::sqrt(to.x * to.x + to.z * to.z);
        const Vec3 ahead = car.forward();
        // Left-handed with y up: seen from above, x is right and z ahead, so atan2(x, z) turns
        // clockwise from ahead.
        float bearing = (std::atan2(to.x, to.z) - std::atan2(ahead.x, ahead.z)) * 180.0f / 3.14159265f;
        while (bearing > 180) bearing -= 360;
        while (bearing <= -180) bearing += 360;
        g.bearing = bearing;
        return g;
    }
    return std::nullopt;
}

}  // namespace

HudFacts ReadHudFacts(Engine& engine) {
    HudFacts facts;
    CarController* car = DrivenCarOf(engine);
    if (car == nullptr) return facts;
    facts.car = true;
    facts.speedKmh = car->CurrentSpeed();
    facts.topSpeedKmh = car->topSpeedKmh;
    facts.reversing = facts.speedKmh < -kStandingKmh;
    facts.braking = car->brake > 0 || car->handbrake || (car->throttle < 0 && facts.speedKmh > kStandingKmh) ||
                    (car->throttle > 0 && facts.reversing);
    facts.steer = std::clamp(car->steer, -1.0f, 1.0f);
    facts.handbrake = car->handbrake;
    if (const Body* body = car->object().ComponentOn<Body>(); body != nullptr) {
        const Vec3 f = car->transform().forward();
        const float ahead = body->velocity.x * f.x + body->velocity.z * f.z;
        const float side = body->velocity.x * f.z - body->velocity.z * f.x;  // along the car's right
        if (ahead * ahead + side * side > 0.25f) facts.slip = std::atan2(side, std::fabs(ahead)) * 180.0f / 3.14159265f;
    }
    facts.failReason = LevelFailReason::Of(engine).reason();
    const LevelController* levels = LevelController::GetInstance();
    if (levels != nullptr && levels->isLive() && levels->CurrentRules().isTimerBaseLvl)
        if (const CountDownTimer* clock = CountDownTimer::GetInstance(); clock != nullptr)
            facts.timeLeft = std::max(0.0f, clock->timeRemaining);
    if (levels != nullptr && levels->isLive()) facts.gate = NextGate(*levels, car->transform());
    if (const ScoreManager* score = ScoreManager::GetInstance(); score != nullptr && score->isLive()) {
        DriftFacts d;
        d.points = score->ScoreCounter;
        d.multiplier = ScoreManager::MultiplierFor(score->ScoreCounter, score->ScoreMultiplier);
        d.total = score->TotalScoreCounter;
        d.drifting = score->isDrifting;
        if (levels != nullptr && levels->CurrentRules().isDriftPoint)
            d.target = static_cast<std::int32_t>(std::lround(levels->CurrentRules().totalDirftPoints));
        facts.drift = d;
    }
    return facts;
}

}  // namespace tq
