#pragma once
// An easing curve as scene data: keyframes (time, value) over 0..1, evaluated by linear
// interpolation between them, or smooth when written with tangents omitted and "smooth": true.
#include <vector>

#include "engine/registry.h"

namespace tq {

struct Keyframe {
    TQ_TYPE_NAME("Keyframe")
    float time = 0;
    float value = 0;
    static void Bind(ClassBinder<Keyframe>& b) {
        b.Field("time", &Keyframe::time);
        b.Field("value", &Keyframe::value);
    }
};

struct AnimationCurve {
    TQ_TYPE_NAME("AnimationCurve")
    std::vector<Keyframe> keys{{0, 0}, {1, 1}};
    bool smooth = false;  // smoothstep between keys instead of straight lines

    float Evaluate(float t) const;
    static void Bind(ClassBinder<AnimationCurve>& b) {
        b.Field("keys", &AnimationCurve::keys);
        b.Field("smooth", &AnimationCurve::smooth);
    }
};

}  // namespace tq
