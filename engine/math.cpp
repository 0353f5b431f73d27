/*
 * Builds, compares and blends rotations on top of glm, with scalar helpers for clamping and
 * wrapping angles. Degrees are converted to radians only where glm or the standard trigonometry is
 * called.
 */
#include "engine/math.h"

#include <algorithm>
#include <cmath>

namespace tq::math {

Quat RotationAbout(float degrees, const Vec3& axis) { return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis)); }

Quat FromEuler(const Vec3& d) {
    return RotationAbout(d.y, {0, 1, 0}) * RotationAbout(d.x, {1, 0, 0}) * RotationAbout(d.z, {0, 0, 1});
}

// fmod keeps the sign, so -90 becomes 270. A tiny negative rounds up to 360 when 360 is added,
// hence the second check.
static float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a == -0.0f ? 0.0f : a;
}

Vec3 ToEuler(const Quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));  // column-major: m[col][row]
    auto r = [&](int row, int col) { return m[col][row]; };
    const float sx = std::clamp(-r(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx), y = 0, z = 0;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(r(0, 2), r(2, 2));
        z = std::atan2(r(1, 0), r(1, 1));
    } else {
        // With x near 90 or -90, y and z turn about the same axis; z stays 0 and y carries the
        // whole turn.
        y = std::atan2(-r(2, 0), r(0, 0));
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat FacingRotation(const Vec3& forward, const Vec3& up) {
    if (glm::length(forward) < 1e-6f) return Quat(1, 0, 0, 0);
    const Vec3 f = glm::normalize(forward);
    Vec3 r = glm::cross(up, f);
    // Forward is parallel to up here; looking straight up with the default up gives right = +x.
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, -1), f) ;
    if (glm::length(r) < 1e-6f) r = Vec3(1, 0, 0);
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

float Angle(const Vec3& a, const Vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-15f || lb < 1e-15f) return 0;
    const float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}

float Angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, hence the absolute value.
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, ClampUnit(t)); }

Quat Nlerp(const Quat& a, const Quat& b, float t) {
    t = ClampUnit(t);
    // Negating b takes the shorter way round.
    Quat bb = glm::dot(a, b) < 0 ? -b : b;
    return glm::normalize(Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t));
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float ClampUnit(float v) { return Clamp(v, 0, 1); }
float Lerp(float a, float b, float t) { return a + (b - a) * ClampUnit(t); }
// Lands exactly on the target once within d, so it cannot overshoot.
float StepToward(float c, float t, float d) { return std::abs(t - c) <= d ? t : c + (t > c ? d : -d); }
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
float AngleDifference(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    // From 350 to 10 gives 20, and from 10 to 350 gives 340, which becomes -20.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

}  // namespace tq::math
