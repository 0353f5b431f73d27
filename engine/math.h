#pragma once
// Vectors, quaternions and colours. Left-handed, y up, z forward, angles in degrees; Euler angles
// apply z, then x, then y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tq {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

namespace math {
inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

// Rotation from Euler angles in degrees: z first, then x, then y.
Quat FromEuler(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360).
Vec3 ToEuler(const Quat& q);
Quat RotationAbout(float degrees, const Vec3& axis);
// Rotation that looks along forward with the given up direction.
Quat FacingRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Unsigned angle in degrees between two vectors (0 when either is zero).
float Angle(const Vec3& a, const Vec3& b);
float Angle(const Quat& a, const Quat& b);
// Spherical interpolation clamped to [0, 1]; normalized linear interpolation.
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat Nlerp(const Quat& a, const Quat& b, float t);
float Clamp(float v, float lo, float hi);
float ClampUnit(float v);
float Lerp(float a, float b, float t);
float StepToward(float current, float target, float maxDelta);
float Repeat(float t, float length);
float AngleDifference(float current, float target);
}  // namespace math

}  // namespace tq
