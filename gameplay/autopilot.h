#pragma once
// Drives a CarController through its inputs only (throttle, brake, steer, handbrake), as a player
// would, towards points the game gives it. Two modes:
// - Follow: drives to each point of its path in turn, slowing before sharp turns, and brakes to
//   a stop at the last point (or starts over when `loop` is set).
// - Drift: circles the target point at `driftRadius`, sliding on the handbrake with the car's
//   heading about `driftAngle` degrees off its motion at `driftSpeedKmh` or more.
//
// Use: put it on the car (it drives the CarController on its own object unless `car` is set),
// then call SetTarget(point) or SetPath(points) and choose `mode`. It writes the inputs every
// physics step while `engaged`; with nothing to drive to it brakes to a stop. Setting `engaged`
// false (or disabling the component) releases the pedals and the wheel once and then leaves the
// inputs to whoever else drives.
#include <string>
#include <vector>

#include "engine/component.h"
#include "gameplay/car_controller.h"

namespace tq {

class Autopilot : public Component {
public:
    TQ_TYPE_NAME("Autopilot")
    enum class Mode { Follow, Drift };

    Mode mode = Mode::Follow;
    bool engaged = true;
    Ref<CarController> car;  // empty: the CarController on this object

    // Follow
    float cruiseSpeedKmh = 90;  // on straights
    float cornerSpeedKmh = 35;  // through a right-angle turn (tighter turns slower still)
    float arriveRadius = 3;     // metres: a point within this distance is reached
    bool loop = false;          // after the last point start over at the first, else stop there
    std::vector<Vec3> path;     // the points (scene data or SetPath); Drift circles the first

    // Drift
    float driftSpeedKmh = 88;  // forward speed held while sliding
    float driftRadius = 50;    // metres from the target point
    float driftAngle = 40;     // degrees between heading and motion aimed for
    bool clockwise = true;     // circle turning right (seen from above) or left

    // One point: Follow drives there and stops; Drift circles it.
    void SetTarget(Vec3 point);
    // Points in order (Follow), from the first. In Drift the first point is the centre.
    void SetPath(const std::vector<Vec3>& points);
    // Nothing to drive to: the car brakes to a stop.
    void ClearTarget();
    bool HasTarget() const { return !path.empty(); }
    // Follow: the car has reached the last point and stopped there.
    bool Arrived() const;
    // Index of the point being driven to.
    int CurrentPoint() const { return static_cast<int>(index_); }
    // Drift: the car is sliding on the handbrake round the point.
    bool Sliding() const { return sliding_; }

    void OnPhysicsStep() override;
    void OnDisabled() override;

    static void Bind(ClassBinder<Autopilot>& b);

private:
    CarController* Car();
    void ReleaseInputs();
    void Follow(CarController& c);
    void Drift(CarController& c);
    // Throttle or brake to approach a forward speed in m/s.
    static void HoldSpeed(CarController& c, float target, float current);

    std::size_t index_ = 0;
    bool reachedEnd_ = false;  // within arriveRadius of the last point; braking there
    bool sliding_ = false;
    bool driving_ = false;    // the inputs were last written by this autopilot
    float throttleHold_ = 0;  // Drift: the throttle that holds the pace in the slide
    float widen_ = 0;         // Drift: metres added to driftRadius for a car that cannot hold it
    float lastMotion_ = 0;    // Drift: heading of the motion at the previous step
    bool hasLastMotion_ = false;
};

std::vector<std::string> EnumNamesOf(Autopilot::Mode*);

}  // namespace tq
