#pragma once
// The drift scorer of the gameplay scene. The level controller tells it which car to watch
// (PlayerCar) when it spawns the car.
//
// Each frame it measures the angle between where the car points and where it moves, on the
// ground plane. While that angle is above DriftAngleOffset and the car's forward speed is at least
// DriftSpeed, the running score grows by a tenth of the speed (km/h) every frame. When no frame has
// drifted for TimeoutThreshold seconds the running score is banked into the total, times the
// multiplier its size earned (x2 from 1000, x3 from 2000, x4 from 4000). On a drift-point level the
// bank that brings the total to the level's target completes the level.
//
// Scene events may call DropScore (the running score is lost and nothing counts for a second),
// EndCounting (bank at once) and IncreaseMultiplier (one step up, with the text's scale animation).
#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/text.h"

struct LevelSoftData;
namespace tq {
class CarController;
class Body;
}  // namespace tq

class ScoreManager : public tq::Component {
public:
    TQ_TYPE_NAME("ScoreManager")

    static constexpr float kPenaltySeconds = 1;    // DropScore: no drift counts for this long
    static constexpr float kAnimationSeconds = 1;  // IncreaseMultiplier: the text's scale animation
    static constexpr float kLevelDelay = 1;        // SetCurrentLevel runs this long after the start

    // The one live scorer: the first one created keeps the slot; a later one removes its object.
    static tq::Ref<ScoreManager> instance;
    // The slot, or the scene's scorer (inactive too) when the slot is empty.
    static ScoreManager* GetInstance();

    tq::Ref<tq::SceneObject> PlayerCar;  // the car to watch; empty: nothing is scored
    float DriftAngleOffset = 30;        // degrees; the drift angle must be above this
    float DriftSpeed = 80;              // km/h; the car's forward speed must be at least this
    float TimeoutThreshold = 3;         // seconds without drifting before the running score banks
    tq::Ref<tq::SceneObject> scoreObject;     // holder of the running score; shown while drifting
    tq::Ref<tq::Text> ScoreText;             // running score ("Drop"/"DropReturn" on its animator)
    tq::Ref<tq::Text> TotalScoreText;        // banked total ("Scale"/"DeScale")
    tq::Ref<tq::Text> ScoreMultiplierText;   // "X2".."X4" ("Scale"/"DeScale")
    std::int32_t ScoreCounter = 0;           // running score S
    std::int32_t ScoreMultiplier = 1;        // multiplier M
    std::int32_t TotalScoreCounter = 0;      // banked total of the level
    float ScoreCounterTimeout = 0;           // seconds since the last drifting frame
    bool StartCounterTimeout = false;        // not drifting: the timeout runs
    bool isDrifting = false;                 // drifted this frame
    bool DriftPenalty = false;               // a penalty is in force: no drift counts
    int currentLevel = 0;                    // copied from the level controller
    bool LevelCOmpleted = false;             // the drift target has completed the level

    void OnCreate() override;
    void OnFirstFrame() override;
    void Update() override;

    void SetCurrentLevel();
    void DropScore();
    void ReturnDriftPenalty();
    void EndCounting();
    void IncreaseMultiplier();
    void ReturnToNormalAnimation();

    // The drift angle in degrees between a heading and a motion, on their x and z components only:
    // 0 when either is (nearly) zero. Measured to a ten-thousandth of a degree, so that rounding
    // noise in the vectors cannot push a slide at exactly the threshold angle over it.
    static float DriftAngle(const tq::Vec3& forward, const tq::Vec3& velocity);
    // The multiplier a running score earns; `current` is kept for scores from 1 to 999.
    static std::int32_t MultiplierFor(std::int32_t score, std::int32_t current);
    // The points one drifting frame at `speedKmh` adds: a tenth of it, truncated toward zero.
    static std::int32_t PointsFor(float speedKmh);

    static void Bind(tq::ClassBinder<ScoreManager>& b);

private:
    void Bank();
    void WriteTotal(bool withTarget);
    // The car's body and controller, looked up again only when PlayerCar changes.
    void WatchCar(tq::SceneObject* car);
    tq::Ref<tq::SceneObject> watched_;
    tq::Ref<tq::Body> body_;
    tq::Ref<tq::CarController> controller_;
    // The rules of level `currentLevel`, or null when there is no such level.
    const LevelSoftData* CurrentRules() const;
};
