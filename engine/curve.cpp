#include "engine/curve.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

using Keys = std::vector<CurveKey>;

// The slope of the straight line from key i to key i + 1 (0 when they share a time).
double Secant(const Keys& k, std::size_t i) {
    const double span = static_cast<double>(k[i + 1].time) - k[i].time;
    return span > 0 ? (static_cast<double>(k[i + 1].value) - k[i].value) / span : 0;
}

// The worked-out slope at key i before limiting: flat at the first and last key, and where the
// keys turn back or rest; elsewhere the mean of the lines to its neighbours, so the curve passes
// through the key in the direction the keys go.
double FreeSlope(const Keys& k, std::size_t i) {
    if (i == 0 || i + 1 >= k.size()) return 0;
    const double before = Secant(k, i - 1), after = Secant(k, i);
    return before * after > 0 ? (before + after) / 2 : 0;
}

// The factor the worked-out slopes at the ends of segment i are held to. A cubic between two keys
// stays monotone when its end slopes, as ratios to the segment's straight line, lie within a
// radius of 3; beyond it the worked-out ones are brought back onto it (written ones stay as written).
double Limit(const Keys& k, std::size_t i) {
    const std::optional<float>& out = k[i].slopeOut;
    const std::optional<float>& in = k[i + 1].slopeIn;
    const double line = Secant(k, i);
    if (line == 0 || (out && in)) return 1;  // beside a level segment the worked-out slopes are flat
    const double a = (out ? *out : FreeSlope(k, i)) / line;
    const double b = (in ? *in : FreeSlope(k, i + 1)) / line;
    const double r2 = a * a + b * b;
    if (r2 <= 9) return 1;
    if (!out && !in) return 3 / std::sqrt(r2);
    const double written = out ? a : b, free = out ? b : a;
    return written * written >= 9 ? 0 : std::sqrt(9 - written * written) / std::abs(free);
}

// The slope a smooth curve leaves key i with (on segment i) and arrives at it with (on segment
// i - 1). A key's worked-out slope is held to the limits of both segments it shapes, so a key
// whose tangents are both worked out keeps one slope on either side.
double OutSlope(const Keys& k, std::size_t i) {
    if (k[i].slopeOut) return *k[i].slopeOut;
    const double free = FreeSlope(k, i);
    if (free == 0) return 0;
    return free * std::min(Limit(k, i), k[i].slopeIn ? 1.0 : Limit(k, i - 1));
}
double InSlope(const Keys& k, std::size_t i) {
    if (k[i].slopeIn) return *k[i].slopeIn;
    const double free = FreeSlope(k, i);
    if (free == 0) return 0;
    return free * std::min(Limit(k, i - 1), k[i].slopeOut ? 1.0 : Limit(k, i));
}

}  // namespace

float EasingCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const CurveKey& a = keys[i];
        const CurveKey& b = keys[i + 1];
        if (!(t <= b.time)) continue;
        const double span = static_cast<double>(b.time) - a.time;
        if (span <= 0) return b.value;
        const double u = (static_cast<double>(t) - a.time) / span;
        const double rise = static_cast<double>(b.value) - a.value;
        if (!smooth) return static_cast<float>(a.value + rise * u);
        // Cubic Hermite: the values at both ends, the slopes scaled to the segment's length.
        const double u2 = u * u, u3 = u2 * u;
        const double toEnd = 3 * u2 - 2 * u3, fromStart = u3 - 2 * u2 + u, intoEnd = u3 - u2;
        return static_cast<float>(a.value + rise * toEnd +
                                  span * (OutSlope(keys, i) * fromStart + InSlope(keys, i + 1) * intoEnd));
    }
    return keys.back().value;
}

std::string EasingCurve::Problems() const {
    std::string out;
    auto add = [&out](std::size_t i, const char* field, const std::string& what) {
        if (!out.empty()) out += "; ";
        out += fmt::format("keys[{}].{}: {}", i, field, what);
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const CurveKey& k = keys[i];
        auto finite = [&](const char* field, const std::optional<float>& x) {
            if (x && std::isnan(*x)) add(i, field, "nan is not a number");
            // A number written beyond the float range arrives here as infinite.
            if (x && std::isinf(*x))
                add(i, field, fmt::format("{} is not a finite number (a float holds numbers up to about 3.4e38 either way)", *x));
        };
        finite("time", k.time);
        finite("value", k.value);
        finite("slopeIn", k.slopeIn);
        finite("slopeOut", k.slopeOut);
        if (i > 0 && std::isfinite(k.time) && std::isfinite(keys[i - 1].time) && !(k.time > keys[i - 1].time))
            add(i, "time",
                fmt::format("{} does not come after the time {} of keys[{}]; key times must increase from key to key", k.time,
                            keys[i - 1].time, i - 1));
    }
    return out;
}

const TypeDesc& TypeDescFor<EasingCurve>::Get() {
    static TypeDesc d = [] {
        TypeDesc t = detail::MakeDesc(TypeDesc::Kind::Record, EasingCurve::TypeName());
        // Set on a copy, so a curve with problems leaves the field as it was.
        t.assign = [](void* p, const Value& v, const AssignContext& ctx, std::string& e) {
            EasingCurve curve = *static_cast<const EasingCurve*>(p);
            if (!detail::AssignRecord(detail::InfoFor<EasingCurve>(), &curve, v, ctx, e)) return false;
            e = curve.Problems();
            if (!e.empty()) return false;
            *static_cast<EasingCurve*>(p) = std::move(curve);
            return true;
        };
        t.read = [](const void* p) { return detail::ReadRecord(detail::InfoFor<EasingCurve>(), p); };
        return t;
    }();
    return detail::AttachRecord<EasingCurve>(d);
}

}  // namespace tq
