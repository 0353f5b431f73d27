#include "gameplay/autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace tq {

namespace {

constexpr float kKmh = 3.6f;

// Heading of a ground-plane direction in degrees (0 along +z, 90 along +x).
float HeadingOf(const Vec3& d) { return std::atan2(d.x, d.z) * math::kRad2Deg; }

Vec3 Flat(const Vec3& v) { return Vec3(v.x, 0, v.z); }

// Speed for taking a turn of the given angle (degrees): cruise up to 15 degrees, corner speed at
// a right angle, slower still for hairpins.
float TurnSpeed(float angle, float cruise, float corner) {
    angle = std::abs(angle);
    if (angle <= 15) return cruise;
    if (angle <= 90) return math::Lerp(cruise, corner, (angle - 15) / 75);
    return corner * std::max(0.4f, 90 / angle);
}

}  // namespace

std::vector<std::string> EnumNamesOf(Autopilot::Mode*) { return {"Follow", "Drift"}; }

void Autopilot::SetTarget(Vec3 point) { SetPath({point}); }

void Autopilot::SetPath(const std::vector<Vec3>& points) {
    path = points;
    index_ = 0;
    widen_ = 0;
    reachedEnd_ = false;
    sliding_ = false;
}

void Autopilot::ClearTarget() { SetPath({}); }

bool Autopilot::Arrived() const {
    if (!reachedEnd_ || mode != Mode::Follow) return false;
    const CarController* c = car ? car.get() : ComponentOn<CarController>();
    return c != nullptr && std::abs(c->CurrentSpeed()) < 1;
}

CarController* Autopilot::Car() {
    if (!car) car = ComponentOn<CarController>();
    return car.get();
}

void Autopilot::HoldSpeed(CarController& c, float target, float current) {
    const float e = target - current;
    c.throttle = math::Clamp(e / 2, 0, 1);
    c.brake = e < -1 ? math::Clamp(-e / 4, 0, 1) : 0;
}

void Autopilot::ReleaseInputs() {
    if (!driving_) return;
    driving_ = false;
    if (CarController* c = car.get()) c->SetInputs(0, 0, 0, false);
}

void Autopilot::OnDisabled() { ReleaseInputs(); }

void Autopilot::OnPhysicsStep() {
    if (!engaged) {
        ReleaseInputs();
        return;
    }
    CarController* c = Car();
    if (c == nullptr) return;
    driving_ = true;
    if (path.empty()) {
        c->SetInputs(0, 0, 1, false);
        return;
    }
    if (index_ >= path.size()) index_ = 0;
    if (mode == Mode::Drift)
        Drift(*c);
    else
        Follow(*c);
}

void Autopilot::Follow(CarController& c) {
    sliding_ = false;
    c.handbrake = false;
    const Vec3 pos = c.transform().position();
    const bool open = !loop;  // the path ends at its last point
    // Move on past the points already reached.
    for (std::size_t guard = 0; guard < path.size() && !reachedEnd_; ++guard) {
        if (glm::length(Flat(path[index_] - pos)) > arriveRadius) break;
        const bool last = index_ + 1 == path.size();
        if (last && open) {
            reachedEnd_ = true;
            break;
        }
        index_ = last ? 0 : index_ + 1;
    }
    if (reachedEnd_) {
        c.SetInputs(0, 0, 1, false);
        return;
    }

    const Vec3 to = Flat(path[index_] - pos);
    const float dist = glm::length(to);
    const float heading = HeadingOf(Flat(c.transform().forward()));
    const float err = math::AngleDifference(heading, HeadingOf(to));
    c.steer = math::Clamp(err / 25, -1, 1);

    const float cruise = cruiseSpeedKmh / kKmh, corner = cornerSpeedKmh / kKmh;
    const float decel = 0.5f * std::max(1.0f, c.brakeForce);
    float target = TurnSpeed(err, cruise, corner);  // pointing the wrong way: slow down first
    const bool last = index_ + 1 == path.size();
    const float room = std::max(0.0f, dist - arriveRadius * 0.5f);
    if (last && open) {
        target = std::min(target, std::sqrt(2 * decel * room));
    } else {
        const Vec3& next = path[last ? 0 : index_ + 1];
        const Vec3 onward = Flat(next - path[index_]);
        if (glm::length(onward) > 1e-3f) {
            const float turn = math::Angle(to, onward);
            const float vc = TurnSpeed(turn, cruise, corner);
            target = std::min(target, std::sqrt(vc * vc + 2 * decel * room));
        }
    }
    HoldSpeed(c, target, c.CurrentSpeed() / kKmh);
}

void Autopilot::Drift(CarController& c) {
    reachedEnd_ = false;
    const Vec3 pos = c.transform().position();
    const Vec3 rel = Flat(pos - path[0]);
    const float dist = glm::length(rel);
    const Vec3 forward = Flat(c.transform().forward());
    const Vec3 u = dist > 0.1f ? rel / dist : -glm::normalize(forward);  // outward from the centre
    const Vec3 tangent = clockwise ? Vec3(u.z, 0, -u.x) : Vec3(-u.z, 0, u.x);
    // A car that cannot slide round driftRadius circles the point a little wider (see below).
    const float radius = std::max(1.0f, driftRadius) + widen_;
    const float radialErr = (dist - radius) / radius;  // above 0: outside the circle

    const float heading = HeadingOf(forward);
    const Vec3 vel = Flat(c.Velocity());
    const float speed = glm::length(vel);
    const float motion = speed > 1 ? HeadingOf(vel) : heading;
    const float vf = c.CurrentSpeed() / kKmh;
    const float minSpeed = driftSpeedKmh / kKmh;
    const float side = clockwise ? 1.0f : -1.0f;  // the nose points into the circle
    const float slip = side * math::AngleDifference(motion, heading);

    if (sliding_ && (vf < minSpeed * 0.75f || slip < -10 || slip > driftAngle + 35))
        sliding_ = false;  // lost the pace or spinning: grip up and try again
    if (!sliding_ && vf >= minSpeed + 1 && std::abs(radialErr) < 0.5f) {
        sliding_ = true;
        throttleHold_ = 0.5f;
    }

    // The way the car should be moving: along the circle, bent towards it from off the line.
    const Vec3 want = glm::normalize(tangent - u * math::Clamp(1.5f * radialErr, -1.5f, 1.5f));
    const float motionRate = hasLastMotion_ ? math::AngleDifference(lastMotion_, motion) / engine().time().stepTime : 0.0f;
    lastMotion_ = motion;
    hasLastMotion_ = speed > 1;
    if (!sliding_) {
        // On grip, joining the circle and building up speed.
        c.steer = math::Clamp(math::AngleDifference(heading, HeadingOf(want)) / 25, -1, 1);
        c.handbrake = false;
        HoldSpeed(c, minSpeed + 2, vf);
        return;
    }

    // Sliding: the steering holds the slide angle, the throttle the pace. A wider angle bites
    // harder and carries the car round tighter, so the angle grows while the motion lags behind
    // the way round the circle, and shrinks while it runs ahead of it.
    // A wide angle costs pace: it is allowed only while the forward speed is there. And a line
    // too wide for the narrowest angle is held by going faster.
    const float trim = math::Clamp(side * math::AngleDifference(motion, HeadingOf(want)) / 15, -1, 1);
    // Straining to turn tighter for long means the circle is too small for this car: widen it
    // slowly, so the car circles the point itself rather than wandering round it.
    widen_ = math::Clamp(widen_ + (trim - 0.5f) * 4 * engine().time().stepTime, 0, 3 * std::max(1.0f, driftRadius));
    const float widest = math::Lerp(driftAngle, 60, (vf - minSpeed) / 2);
    const float angle = math::Clamp(driftAngle + 12 * trim, 32, std::max(32.0f, widest));
    // Turn the nose as fast as the motion turns, plus a correction towards the angle.
    const float yaw = motionRate + side * 3 * (angle - slip);
    c.handbrake = true;
    const float fullLock = c.MaxYawRate();
    c.steer = std::abs(fullLock) > 1e-3f ? math::Clamp(yaw / fullLock, -1, 1) : 0.0f;
    // The throttle holds the forward speed; its steady share is learned as the slide goes on.
    const float dt = engine().time().stepTime;
    const float e = minSpeed + 1.5f + 6 * std::max(0.0f, -trim) - vf;
    throttleHold_ = math::ClampUnit(throttleHold_ + 0.4f * e * dt);
    c.throttle = math::ClampUnit(throttleHold_ + 0.3f * e);
    c.brake = 0;
}

void Autopilot::Bind(ClassBinder<Autopilot>& b) {
    b.OnePerObject();
    b.Field("mode", &Autopilot::mode);
    b.Field("engaged", &Autopilot::engaged);
    b.Field("car", &Autopilot::car);
    b.Field("cruiseSpeedKmh", &Autopilot::cruiseSpeedKmh);
    b.Field("cornerSpeedKmh", &Autopilot::cornerSpeedKmh);
    b.Field("arriveRadius", &Autopilot::arriveRadius);
    b.Field("loop", &Autopilot::loop);
    b.Field("path", &Autopilot::path);
    b.Field("driftSpeedKmh", &Autopilot::driftSpeedKmh);
    b.Field("driftRadius", &Autopilot::driftRadius);
    b.Field("driftAngle", &Autopilot::driftAngle);
    b.Field("clockwise", &Autopilot::clockwise);
    b.Operation("SetTarget", &Autopilot::SetTarget);
    b.Operation("ClearTarget", &Autopilot::ClearTarget);
    b.Property("Arrived", &Autopilot::Arrived);
    b.Property("Sliding", &Autopilot::Sliding);
    b.Property("CurrentPoint", &Autopilot::CurrentPoint);
}

TQ_REGISTER(Autopilot);

}  // namespace tq
