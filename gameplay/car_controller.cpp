#include "gameplay/car_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace tq {

namespace {

constexpr float kKmh = 3.6f;
constexpr float kRollOut = 1.0f;          // m/s² of slowing with no pedal pressed
constexpr float kHandbrakeDrag = 3.0f;    // m/s² of slowing from the handbrake alone
constexpr float kFullSteerSpeed = 4.0f;   // m/s from which steering has full effect
constexpr float kSteerFadeSpeed = 30.0f;  // m/s at which the steering rate has halved
constexpr float kHandbrakeYaw = 1.4f;     // the tail steps out: faster turning on the handbrake
constexpr float kStandstill = 0.05f;      // m/s below which a car without throttle stops
constexpr float kSlideAngle = 40.0f;      // slide angle at which the handbrake grip is handbrakeGrip
constexpr float kSlideGripMin = 0.25f;    // share of it as a slide begins
constexpr float kSlideGripMax = 1.6f;     // and at most, deep in a slide

// The heading on the ground plane, as a unit vector (forward) and its right-hand side.
void GroundFrame(const Transform& t, Vec3& forward, Vec3& right) {
    Vec3 f = t.forward();
    f.y = 0;
    const float len = glm::length(f);
    forward = len > 1e-6f ? f / len : Vec3(0, 0, 1);
    right = Vec3(forward.z, 0, -forward.x);
}

}  // namespace

void CarController::OnCreate() {
    body_ = ComponentOn<Body>();
    if (!body_) {
        engine().log().Warning("CarController on " + object().Path() + " has no Body; adding one");
        body_ = object().CreateComponent<Body>();
    }
}

Vec3 CarController::Velocity() const { return body_ ? body_->velocity : Vec3(0); }

float CarController::CurrentSpeed() const {
    if (!body_) return 0;
    return glm::dot(body_->velocity, transform().forward()) * kKmh;
}

float CarController::DriftAngle() const {
    if (!body_) return 0;
    Vec3 f, r;
    GroundFrame(transform(), f, r);
    const Vec3 v(body_->velocity.x, 0, body_->velocity.z);
    if (glm::length(v) < 0.1f) return 0;
    return math::Angle(f, v);
}

float CarController::FullLockYawRate(float vf, float vs, bool hb) const {
    const float speed = std::sqrt(vf * vf + vs * vs);
    const float lowSpeed = math::ClampUnit(std::abs(vf) / kFullSteerSpeed);
    float rate = steerRate * lowSpeed / (1.0f + speed / kSteerFadeSpeed);
    if (vf < 0) rate = -rate;
    return hb ? rate * kHandbrakeYaw : rate;
}

float CarController::MaxYawRate() const {
    if (!body_) return 0;
    Vec3 f, r;
    GroundFrame(transform(), f, r);
    return FullLockYawRate(glm::dot(body_->velocity, f), glm::dot(body_->velocity, r), handbrake && !inputLocked);
}

void CarController::SetInputs(float throttleInput, float steerInput, float brakeInput, bool handbrakeInput) {
    throttle = math::Clamp(throttleInput, -1, 1);
    steer = math::Clamp(steerInput, -1, 1);
    brake = math::ClampUnit(brakeInput);
    handbrake = handbrakeInput;
}

void CarController::StopCar() {
    if (!body_) return;
    body_->velocity = Vec3(0);
    body_->angularVelocity = Vec3(0);
}

void CarController::OnPhysicsStep() {
    Body* rb = body_.get();
    if (rb == nullptr) return;
    const float dt = engine().time().stepTime;

    float th = math::Clamp(throttle, -1, 1), st = math::Clamp(steer, -1, 1), br = math::ClampUnit(brake);
    bool hb = handbrake;
    if (inputLocked) {
        th = 0;
        st = 0;
        br = 1;
        hb = false;
    }

    Vec3 f, r;
    GroundFrame(transform(), f, r);
    float vf = glm::dot(rb->velocity, f);
    float vs = glm::dot(rb->velocity, r);
    const float top = std::max(0.0f, topSpeedKmh) / kKmh;
    const float reverseTop = std::max(0.0f, reverseTopSpeed) / kKmh;

    // Along the heading.
    if (th > 0) {
        if (vf < -0.5f) {
            vf = math::StepToward(vf, 0, brakeForce * th * dt);
        } else if (vf < top) {
            const float taper = 1.0f - 0.5f * std::max(0.0f, vf) / std::max(top, 1e-3f);
            vf = std::min(top, vf + acceleration * taper * th * dt);
        }
    } else if (th < 0) {
        if (vf > 0.5f) {
            vf = math::StepToward(vf, 0, brakeForce * -th * dt);
        } else if (vf > -reverseTop) {
            vf = std::max(-reverseTop, vf - acceleration * 0.6f * -th * dt);
        }
    } else {
        vf = math::StepToward(vf, 0, kRollOut * dt);
    }
    if (br > 0) vf = math::StepToward(vf, 0, brakeForce * br * dt);
    if (hb && th <= 0) vf = math::StepToward(vf, 0, kHandbrakeDrag * dt);
    // Pushed beyond a limit (a slope, a collision): ease back to it.
    if (vf > top) vf = std::max(top, vf - 2 * acceleration * dt);
    if (vf < -reverseTop) vf = std::min(-reverseTop, vf + 2 * acceleration * dt);

    // Across the heading: the tyres take away sideways speed.
    // Sliding tyres bite harder the further the car is turned across its motion, so a wider slide
    // carries the car round a tighter line and a held steer settles at a steady angle.
    float lateralGrip = std::max(0.0f, grip);
    if (hb) {
        const float slide = std::atan2(std::abs(vs), std::max(std::abs(vf), 0.1f)) * math::kRad2Deg;
        lateralGrip = std::max(0.0f, handbrakeGrip) * math::Clamp(slide / kSlideAngle, kSlideGripMin, kSlideGripMax);
    }
    const float speedBefore = std::sqrt(vf * vf + vs * vs);
    vs = math::StepToward(vs, 0, lateralGrip * dt);
    if (hb && vf > 0) {
        // A held slide keeps a share of the pace its tyres scrub off, carried on along the nose.
        const float scrubbed = std::sqrt(vf * vf + vs * vs);
        const float keep = scrubbed + (speedBefore - scrubbed) * math::ClampUnit(driftMomentum);
        vf = std::min(std::sqrt(std::max(0.0f, keep * keep - vs * vs)), std::max(top, vf));
    }

    if (th == 0 && std::abs(vf) < kStandstill && std::abs(vs) < kStandstill) {
        vf = 0;
        vs = 0;
    }

    // Turning.
    const float speed = std::sqrt(vf * vf + vs * vs);
    float yawRate = st * FullLockYawRate(vf, vs, hb);
    if (!hb && speed > 1e-3f) {
        // Gripping: never turn faster than the tyres can carry the car round.
        const float maxYaw = lateralGrip / speed * math::kRad2Deg;
        yawRate = math::Clamp(yawRate, -maxYaw, maxYaw);
    }

    const float vy = rb->fallsWithGravity ? rb->velocity.y : 0.0f;
    rb->velocity = f * vf + r * vs + Vec3(0, vy, 0);
    rb->angularVelocity = Vec3(0, yawRate, 0);
}

void CarController::Bind(ClassBinder<CarController>& b) {
    b.OnePerObject();
    b.Field("topSpeedKmh", &CarController::topSpeedKmh);
    b.Field("acceleration", &CarController::acceleration);
    b.Field("brakeForce", &CarController::brakeForce);
    b.Field("grip", &CarController::grip);
    b.Field("handbrakeGrip", &CarController::handbrakeGrip);
    b.Field("steerRate", &CarController::steerRate);
    b.Field("reverseTopSpeed", &CarController::reverseTopSpeed);
    b.Field("driftMomentum", &CarController::driftMomentum);
    b.Field("throttle", &CarController::throttle);
    b.Field("brake", &CarController::brake);
    b.Field("steer", &CarController::steer);
    b.Field("handbrake", &CarController::handbrake);
    b.Field("inputLocked", &CarController::inputLocked);
    b.Property("CurrentSpeed", &CarController::CurrentSpeed);
    b.Property("DriftAngle", &CarController::DriftAngle);
    b.Operation("StopCar", &CarController::StopCar);
}

TQ_REGISTER(CarController);

}  // namespace tq
