#pragma once
// An easing curve as scene data: keys (time, value) over 0..1 joined by straight lines, or, when
// "smooth": true, by a cubic that passes through every key. A smooth curve's slope at a key is the
// key's written tangent, else flat at the first and last key and, at an interior key, one worked
// out from its neighbours so the curve flows through it without stopping and, between keys whose
// values rise (or fall) in turn, never overshoots them or runs backwards.
#include <optional>
#include <string>
#include <vector>

#include "engine/registry.h"

namespace tq {

struct CurveKey {
    TQ_TYPE_NAME("CurveKey")
    float time = 0;
    float value = 0;
    // Slopes in value per unit of time with which a smooth curve arrives at and leaves the key;
    // unwritten ones are worked out. A straight-line curve does not use them.
    std::optional<float> slopeIn, slopeOut;
    static void Bind(ClassBinder<CurveKey>& b) {
        b.Field("time", &CurveKey::time);
        b.Field("value", &CurveKey::value);
        b.Field("slopeIn", &CurveKey::slopeIn);
        b.Field("slopeOut", &CurveKey::slopeOut);
    }
};

struct EasingCurve {
    TQ_TYPE_NAME("EasingCurve")
    std::vector<CurveKey> keys{{0, 0, {}, {}}, {1, 1, {}, {}}};
    bool smooth = false;  // a cubic through the keys instead of straight lines

    // The value at t: the first key's value before it, the last key's after it, 0 without keys.
    float Evaluate(float t) const;
    // What makes the keys unusable, one problem after another ("keys[2].time: ..."): times that do
    // not increase strictly from key to key, and numbers that are not finite. Empty when sound.
    std::string Problems() const;

    static void Bind(ClassBinder<EasingCurve>& b) {
        b.Field("keys", &EasingCurve::keys);
        b.Field("smooth", &EasingCurve::smooth);
    }
};

// A curve field takes only a sound curve: whatever sets it (a scene file, the content check, a
// script) gets the curve's problems as the error and leaves the field as it was.
template <>
struct TypeDescFor<EasingCurve> {
    static const TypeDesc& Get();
};

}  // namespace tq
