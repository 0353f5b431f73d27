/*
 * Turns the watched car's slide into points and banks them. Update measures angle and speed, then
 * either adds points to the running score or lets the timeout run until Bank moves the score,
 * times its multiplier, into the total. Bank also checks the total against the level's drift
 * target and tells the gameplay flow when it is met. Scene operations can drop the score, bank it
 * at once or raise the multiplier, and they share the same counters with Update. The level index
 * is copied from the level controller by a delayed call after the first frame.
 */
#include "gameplay/score_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/number_text.h"
#include "engine/animation_states.h"
#include "engine/engine.h"
#include "engine/physics3d.h"
#include "gameplay/car_controller.h"
#include "gameplay/game_play_manager.h"
#include "gameplay/level_controller.h"

tq::Ref<ScoreManager> ScoreManager::instance;

TQ_REGISTER(ScoreManager);

namespace {

constexpr double kRadToDeg = 57.29578;
constexpr double kAngleResolution = 1e4;  // steps per degree
constexpr float kTimeTolerance = 1e-4f;   // seconds

// Sets one flag and clears its opposite, so the two states of a pair are not both requested. A
// missing text or animator is skipped.
void SetAnimation(const tq::Ref<tq::Text>& text, const char* on, const char* off) {
    if (!text) return;
    if (auto* animator = text->ComponentOn<tq::AnimationStates>()) {
        animator->SetFlag(on, true);
        animator->SetFlag(off, false);
    }
}

void Write(const tq::Ref<tq::Text>& text, std::string value) {
    if (text) text->SetText(std::move(value));
}

}  // namespace

void ScoreManager::Bind(tq::ClassBinder<ScoreManager>& b) {
    b.OnePerObject();
    b.Field("PlayerCar", &ScoreManager::PlayerCar);
    b.Field("DriftAngleOffset", &ScoreManager::DriftAngleOffset);
    b.Field("DriftSpeed", &ScoreManager::DriftSpeed);
    b.Field("TimeoutThreshold", &ScoreManager::TimeoutThreshold);
    b.Field("scoreObject", &ScoreManager::scoreObject);
    b.Field("ScoreText", &ScoreManager::ScoreText);
    b.Field("TotalScoreText", &ScoreManager::TotalScoreText);
    b.Field("ScoreMultiplierText", &ScoreManager::ScoreMultiplierText);
    b.Field("ScoreCounter", &ScoreManager::ScoreCounter);
    b.Field("ScoreMultiplier", &ScoreManager::ScoreMultiplier);
    b.Field("TotalScoreCounter", &ScoreManager::TotalScoreCounter);
    b.Field("ScoreCounterTimeout", &ScoreManager::ScoreCounterTimeout);
    b.Field("StartCounterTimeout", &ScoreManager::StartCounterTimeout);
    b.Field("isDrifting", &ScoreManager::isDrifting);
    b.Field("DriftPenalty", &ScoreManager::DriftPenalty);
    b.Field("currentLevel", &ScoreManager::currentLevel);
    b.Field("LevelCOmpleted", &ScoreManager::LevelCOmpleted);
    // The CallLater calls below use some of these names as strings, so a renamed operation has to
    // be renamed there too.
    b.Operation("SetCurrentLevel", &ScoreManager::SetCurrentLevel);
    b.Operation("DropScore", &ScoreManager::DropScore);
    b.Operation("ReturnDriftPenalty", &ScoreManager::ReturnDriftPenalty);
    b.Operation("EndCounting", &ScoreManager::EndCounting);
    b.Operation("IncreaseMultiplier", &ScoreManager::IncreaseMultiplier);
    b.Operation("ReturnToNormalAnimation", &ScoreManager::ReturnToNormalAnimation);
}

ScoreManager* ScoreManager::GetInstance() {
    if (!instance) instance = tq::Engine::Current().FindComponent<ScoreManager>(true);
    return instance.get();
}

void ScoreManager::OnCreate() {
    // GetInstance may have put this scorer in the slot before its OnCreate ran, so a filled slot
    // counts as a duplicate only when it holds another scorer.
    if (!instance) {
        instance = this;
    } else if (instance.get() != this) {
        engine().Destroy(&object());
    }
}

void ScoreManager::OnFirstFrame() { CallLater("SetCurrentLevel", kLevelDelay); }

// The cosine is the dot product over the product of the lengths. Forward (0, 0, 1) and velocity
// (10, 0, 10) give 10 / 14.142 = 0.7071, which is 45 degrees.
float ScoreManager::DriftAngle(const tq::Vec3& f, const tq::Vec3& v) {
    const double fx = f.x, fz = f.z, vx = v.x, vz = v.z;
    const double d = std::sqrt((fx * fx + fz * fz) * (vx * vx + vz * vz));
    if (!(d >= 1e-15)) return 0;  // also a NaN input: no angle
    double ratio = (fx * vx + fz * vz) / d;
    // Rounding can leave parallel vectors a hair beyond 1 or -1, where acos would return NaN.
    ratio = ratio < -1 ? -1 : (ratio > 1 ? 1 : ratio);
    const double degrees = std::acos(ratio) * kRadToDeg;
    // For example, 30.00003 degrees becomes 300000 steps and returns as 30, which is not above an
    // offset of 30.
    return static_cast<float>(std::round(degrees * kAngleResolution) / kAngleResolution);
}

// Tested from the highest step down, so 2500 fails the first test and returns 3 at the second.
std::int32_t ScoreManager::MultiplierFor(std::int32_t score, std::int32_t current) {
    if (score >= 4000) return 4;
    if (score >= 2000) return 3;
    if (score >= 1000) return 2;
    if (score == 0) return 1;
    return current;
}

std::int32_t ScoreManager::PointsFor(float speedKmh) {
    // 87.6 km/h gives 8.76, so the frame is worth 8 points.
    const double points = std::trunc(static_cast<double>(speedKmh) / 10.0);
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    // NaN and out-of-range values are handled before the cast, because converting them to an
    // integer is undefined behaviour.
    if (std::isnan(points)) return 0;
    if (points >= kMax) return std::numeric_limits<std::int32_t>::max();
    if (points <= kMin) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(points);
}

// Also null when the level's record has no rules. The pointer is borrowed from the record's shared
// pointer, so use it at once and do not store it.
const LevelSoftData* ScoreManager::CurrentRules() const {
    const LevelController* levels = LevelController::GetInstance();
    if (levels == nullptr || currentLevel < 0 || static_cast<std::size_t>(currentLevel) >= levels->levels.size()) return nullptr;
    return levels->levels[static_cast<std::size_t>(currentLevel)].lvlSoftData.get();
}

// Without a controller the index keeps the value it had.
void ScoreManager::SetCurrentLevel() {
    if (const LevelController* levels = LevelController::GetInstance()) currentLevel = levels->currentLvl;
}

void ScoreManager::Update() {
    tq::SceneObject* car = PlayerCar.get();
    if (car == nullptr) return;

    // 1. Heading and motion on the ground plane.
    if (watched_.get() != car) WatchCar(car);
    const tq::Vec3 forward = car->transform().forward();
    const tq::Vec3 velocity = body_ ? body_->velocity : tq::Vec3(0);
    const float angle = DriftAngle(forward, velocity);
    const float speed = controller_ ? controller_->CurrentSpeed() : 0.0f;

    // 2. The multiplier the running score has earned so far.
    ScoreMultiplier = MultiplierFor(ScoreCounter, ScoreMultiplier);

    // 3, 4. A drifting frame adds its points and holds off the bank.
    if (angle > DriftAngleOffset && speed >= DriftSpeed && !DriftPenalty) {
        StartCounterTimeout = false;
        isDrifting = true;
        // Every drifting frame restarts the wait, so a slide resumed before the threshold
        // continues the same running score.
        ScoreCounterTimeout = 0;
        if (scoreObject) scoreObject->SetActiveFlag(true);
        // The multiplier was worked out before these points, so the frame that takes the score
        // from 995 to 1003 still has the old one; the next Update raises it to 2.
        ScoreCounter = NumberText::SaturatingAdd(ScoreCounter, PointsFor(speed));
        Write(ScoreText, std::to_string(ScoreCounter));
        // Below x2 the label is blanked.
        Write(ScoreMultiplierText, ScoreMultiplier >= 2 ? "X" + std::to_string(ScoreMultiplier) : std::string());
        return;
    }

    // 5, 6. Not drifting: the timeout runs, and banks once when it reaches the threshold.
    StartCounterTimeout = true;
    isDrifting = false;
    if (ScoreCounterTimeout < TimeoutThreshold) {
        ScoreCounterTimeout += engine().time().FrameTime();
        // Frame lengths summed in float fall short of the threshold by a rounding error (180
        // frames of 1/60 s add up to 2.99999 s): within a tenth of a millisecond counts as reached.
        if (ScoreCounterTimeout + kTimeTolerance >= TimeoutThreshold) {
            // Lifts a sum that is only just short up to the threshold, so the test above fails on
            // the next frame and the same wait cannot bank twice.
            ScoreCounterTimeout = std::max(ScoreCounterTimeout, TimeoutThreshold);
            Bank();
        }
    }
}

// Either component may be missing: no body means zero velocity and so no angle, and no controller
// means speed 0.
void ScoreManager::WatchCar(tq::SceneObject* car) {
    watched_ = car;
    body_ = car->ComponentOn<tq::Body>();
    controller_ = car->ComponentOn<tq::CarController>();
}

void ScoreManager::Bank() {
    // A running score of 2500 at x3 adds 7500. Both sums saturate instead of overflowing, and the
    // counters are reset only after they have been used.
    TotalScoreCounter = NumberText::SaturatingAdd(TotalScoreCounter, NumberText::SaturatingMul(ScoreCounter, ScoreMultiplier));
    ScoreCounter = 0;
    ScoreMultiplier = 1;
    if (scoreObject) scoreObject->SetActiveFlag(false);
    const LevelSoftData* rules = CurrentRules();
    const bool driftLevel = rules != nullptr && rules->isDriftPoint;
    WriteTotal(driftLevel);
    Write(ScoreText, std::string());
    if (driftLevel && rules->totalDirftPoints <= static_cast<float>(TotalScoreCounter) && !LevelCOmpleted) {
        // Set before the call, so a bank reached from within LevelComplete would not complete the
        // level again.
        LevelCOmpleted = true;
        if (GamePlayManager* flow = GamePlayManager::GetInstance()) flow->LevelComplete();
    }
}

// With a target the text is the total, a slash and the target; without rules it is the total
// alone.
void ScoreManager::WriteTotal(bool withTarget) {
    std::string text = std::to_string(TotalScoreCounter);
    if (withTarget)
        if (const LevelSoftData* rules = CurrentRules()) text += "/" + NumberText::ShortestFloat(rules->totalDirftPoints);
    Write(TotalScoreText, std::move(text));
}

void ScoreManager::DropScore() {
    // The flag closes the drifting branch of Update, so the timeout runs on during the penalty.
    DriftPenalty = true;
    ScoreCounter = 0;
    ScoreMultiplier = 1;
    SetAnimation(ScoreText, "Drop", "DropReturn");
    CallLater("ReturnDriftPenalty", kPenaltySeconds);
}

void ScoreManager::ReturnDriftPenalty() {
    // The text is cleared here and not in DropScore, so the lost score can stay visible while it
    // drops.
    Write(ScoreText, std::string());
    SetAnimation(ScoreText, "DropReturn", "Drop");
    DriftPenalty = false;
    ScoreCounter = 0;
    ScoreMultiplier = 1;
}

void ScoreManager::EndCounting() {
    // Puts the timeout past the threshold so that Update does not bank again until a drifting
    // frame sets it back to 0.
    ScoreCounterTimeout = TimeoutThreshold + 1;
    SetAnimation(TotalScoreText, "Scale", "DeScale");
    TotalScoreCounter = NumberText::SaturatingAdd(TotalScoreCounter, NumberText::SaturatingMul(ScoreCounter, ScoreMultiplier));
    ScoreCounter = 0;
    ScoreMultiplier = 1;
    WriteTotal(false);
    Write(ScoreText, std::string());
}

void ScoreManager::IncreaseMultiplier() {
    ScoreMultiplier = NumberText::SaturatingAdd(ScoreMultiplier, 1);
    SetAnimation(ScoreMultiplierText, "Scale", "DeScale");
    // The label is scaled back by a delayed call, which swaps the two flags.
    CallLater("ReturnToNormalAnimation", kAnimationSeconds);
}

void ScoreManager::ReturnToNormalAnimation() { SetAnimation(ScoreMultiplierText, "DeScale", "Scale"); }
