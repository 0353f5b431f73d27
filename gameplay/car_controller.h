#pragma once
// The car: an arcade driving model on the ground plane (x-z). It reads its inputs each physics
// step and drives the velocity of the Body on its object; the physics step then moves and
// turns the object. Whoever drives the car (the player's keys, the Autopilot) only sets the inputs.
//
// The model, per step:
// - Along the car's heading: throttle accelerates up to topSpeedKmh (reverseTopSpeed backwards;
//   negative throttle brakes while rolling forward, then reverses), brake slows towards a stop,
//   and a released pedal lets the car roll out slowly.
// - Across the heading: the tyres remove up to `grip` m/s² of sideways speed. While the handbrake
//   is pulled they slide: they remove `handbrakeGrip` m/s² at a 40 degree slide, less at smaller
//   angles and more at wider ones (so a held steer settles at a steady angle, and a wider angle
//   carries the car round a tighter line). A share of the pace the slide scrubs off is carried on
//   along the heading (driftMomentum), so a held slide keeps its speed under throttle.
// - Turning: steer turns the heading at up to steerRate degrees per second, less at standstill
//   and at high speed. With the tyres gripping the turn never asks more than the grip holds, so
//   the car follows its nose; with the handbrake the tail steps out and the car slides, its
//   heading well away from its motion.
#include "engine/component.h"
#include "engine/physics3d.h"

namespace tq {

class CarController : public Component {
public:
    TQ_TYPE_NAME("CarController")
    // ---- tuning (per car template)
    float topSpeedKmh = 160;     // forward speed limit
    float acceleration = 9;      // m/s² at full throttle from standstill (half of it at top speed)
    float brakeForce = 18;       // m/s² at full brake
    float grip = 20;             // m/s² of sideways speed the tyres remove
    float handbrakeGrip = 15;    // m/s² while sliding on the handbrake at a 40 degree angle
    float steerRate = 110;       // degrees per second of heading change at full lock
    float reverseTopSpeed = 30;  // km/h backwards
    float driftMomentum = 0.6f;  // share of the slide's lost sideways speed carried forward (0..1)

    // ---- inputs, read each physics step
    float throttle = 0;  // -1..1; negative brakes, then reverses
    float brake = 0;     // 0..1
    float steer = 0;     // -1..1; positive turns right
    bool handbrake = false;
    bool inputLocked = false;  // when set the inputs are ignored and the car brakes to a standstill

    // Signed speed along the car's own forward axis, km/h; negative when reversing.
    float CurrentSpeed() const;
    // Angle in degrees between the heading and the motion on the ground plane (0 when standing).
    float DriftAngle() const;
    // World velocity of the car's body (zero without one).
    Vec3 Velocity() const;
    Body* body() const { return body_.get(); }
    // Heading change in degrees per second that full right lock gives now (with the handbrake as
    // set; without it the grip may allow less). Negative when rolling backwards.
    float MaxYawRate() const;

    // Sets the driving inputs at once (clamped to their ranges).
    void SetInputs(float throttleInput, float steerInput, float brakeInput = 0, bool handbrakeInput = false);
    // Stops the car where it stands: velocity and turning to zero (for placing it at a start point).
    void StopCar();

    void OnCreate() override;
    void OnPhysicsStep() override;

    static void Bind(ClassBinder<CarController>& b);

private:
    float FullLockYawRate(float forwardSpeed, float sideSpeed, bool handbrakeOn) const;
    Ref<Body> body_;  // taken at creation; a copy takes its own
};

}  // namespace tq
