#include "engine/curve.h"

namespace tq {

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Keyframe& a = keys[i - 1];
        const Keyframe& b = keys[i];
        if (t <= b.time) {
            const float span = b.time - a.time;
            float u = span > 0 ? (t - a.time) / span : 1.0f;
            if (smooth) u = u * u * (3 - 2 * u);
            return a.value + (b.value - a.value) * u;
        }
    }
    return keys.back().value;
}

}  // namespace tq
