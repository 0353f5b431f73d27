// The checks of the 2D physics fields: what scene files and scripts may set (see Physics2DLimits).
#include <fmt/format.h>

#include <cmath>

#include "engine/physics2d.h"

namespace tq {

namespace {

using L = Physics2DLimits;

// Seven significant digits print 0.1f as 0.1, but a value just past a limit can look equal to it:
// the next float above 1000000 also prints as 1000000.
std::string Num(float x) { return fmt::format("{:.7g}", x); }
std::string Num(Vec2 v) { return "[" + Num(v.x) + ", " + Num(v.y) + "]"; }

bool Within(float x, float lo, float hi) { return x >= lo && x <= hi; }  // false for NaN

// Always returns false, so a check can end in `test || Refuse(...)`: the message is built only on
// failure, and `error` is left untouched when the value passes.
bool Refuse(std::string& error, const std::string& expected, const std::string& found) {
    error = "expected " + expected + ", found " + found;
    return false;
}

// Doubles, because the tests below compare cross products with exactly zero: products near 4e12
// would be rounded to steps of 262144 in a float.
struct Point {
    double x, y;
};

// Twice the signed area of triangle abc: positive when c lies left of the direction a to b, zero
// when the three are in line. (0,0), (1,0), (0,1) gives 1.
double Cross(Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Whether c, known to lie on the line through a and b, lies within the segment's box.
bool OnSegment(Point a, Point b, Point c) {
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y && c.y <= std::max(a.y, b.y);
}

int Sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Whether the segments ab and cd share a point.
bool Touch(Point a, Point b, Point c, Point d) {
    // Each sign tells on which side of one segment's line an end of the other lies. Both pairs on
    // opposite sides means a true crossing; a zero needs the box test, which also catches overlap
    // along one line.
    const int d1 = Sign(Cross(c, d, a)), d2 = Sign(Cross(c, d, b)), d3 = Sign(Cross(a, b, c)), d4 = Sign(Cross(a, b, d));
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    return (d1 == 0 && OnSegment(c, d, a)) || (d2 == 0 && OnSegment(c, d, b)) || (d3 == 0 && OnSegment(a, b, c)) ||
           (d4 == 0 && OnSegment(a, b, d));
}

}  // namespace

bool Physics2DLimits::CheckMass(const float& kg, std::string& e) {
    // The range is spelled out in the text, so it has to change together with the constants.
    return Within(kg, kMinMass, kMaxMass) || Refuse(e, "a mass from 1e-6 to 1e9 kg", Num(kg));
}

bool Physics2DLimits::CheckDamping(const float& x, std::string& e) {
    return Within(x, 0, kMaxDamping) || Refuse(e, "a damping from 0 to " + Num(kMaxDamping), Num(x));
}

bool Physics2DLimits::CheckGravityFactor(const float& x, std::string& e) {
    return Within(x, -kMaxGravityFactor, kMaxGravityFactor) ||
           Refuse(e, "a gravity scale from " + Num(-kMaxGravityFactor) + " to " + Num(kMaxGravityFactor), Num(x));
}

bool Physics2DLimits::CheckFriction(const float& x, std::string& e) {
    return Within(x, 0, kMaxFriction) || Refuse(e, "a friction from 0 to " + Num(kMaxFriction), Num(x));
}

bool Physics2DLimits::CheckBounce(const float& x, std::string& e) {
    return Within(x, 0, kMaxBounce) || Refuse(e, "a bounce from 0 to " + Num(kMaxBounce), Num(x));
}

bool Physics2DLimits::CheckRadius(const float& x, std::string& e) {
    // Zero is refused, hence no Within here; NaN fails the first comparison.
    return (x > 0 && x <= kMaxExtent) || Refuse(e, "a radius above 0 and at most 1e6 units", Num(x));
}

bool Physics2DLimits::CheckSize(const Vec2& v, std::string& e) {
    return (v.x > 0 && v.x <= kMaxExtent && v.y > 0 && v.y <= kMaxExtent) ||
           Refuse(e, "a size above 0 and at most 1e6 units on each side", Num(v));
}

bool Physics2DLimits::CheckOffset(const Vec2& v, std::string& e) {
    return (Within(v.x, -kMaxExtent, kMaxExtent) && Within(v.y, -kMaxExtent, kMaxExtent)) ||
           Refuse(e, "an offset within ±1e6 units", Num(v));
}

bool Physics2DLimits::CheckGravity(const Vec2& v, std::string& e) {
    return (Within(v.x, -kMaxGravity, kMaxGravity) && Within(v.y, -kMaxGravity, kMaxGravity)) ||
           Refuse(e, "a gravity within ±1e6 units/s² on each axis", Num(v));
}

bool Physics2DLimits::CheckOutline(const std::vector<Vec2>& points, std::string& e) {
    if (points.size() > kMaxOutlinePoints) {
        e = "an outline has at most " + std::to_string(kMaxOutlinePoints) + " points, found " + std::to_string(points.size());
        return false;
    }
    // This also refuses NaN and infinities, so the distances and areas below are worked out from
    // finite numbers.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!Within(points[i].x, -kMaxExtent, kMaxExtent) || !Within(points[i].y, -kMaxExtent, kMaxExtent)) {
            e = "point [" + std::to_string(i) + "] " + Num(points[i]) + " lies beyond ±1e6 units";
            return false;
        }
    // Points that the simulation would weld into one count once.
    std::vector<Vec2> p;
    // Each point is measured against the last one kept, not its predecessor: at 0, 0.6 and 1.2
    // weld distances along a line, the first and third stay. The loop after it does the same
    // across the closing edge, dropping a repeated first point.
    for (const Vec2& v : points)
        if (p.empty() || glm::length(v - p.back()) > kWeldUnits) p.push_back(v);
    while (p.size() > 1 && glm::length(p.front() - p.back()) <= kWeldUnits) p.pop_back();
    if (p.size() < 3) {
        e = "an outline needs at least 3 distinct points (closer than " + Num(kWeldUnits) + " units count as one), found " +
            std::to_string(p.size());
        return false;
    }
    const std::size_t n = p.size();
    std::vector<Point> q(n);
    for (std::size_t i = 0; i < n; ++i) q[i] = {p[i].x, p[i].y};
    // The smallest piece the simulation keeps, a square millimetre at 100 units to the metre.
    constexpr double kMinArea = 0.01;
    // Points all on one line enclose nothing (their edges also double back, but that is the lesser news).
    std::size_t far = 1;
    for (std::size_t i = 2; i < n; ++i)
        if (std::hypot(q[i].x - q[0].x, q[i].y - q[0].y) > std::hypot(q[far].x - q[0].x, q[far].y - q[0].y)) far = i;
    // The largest triangle on the line from the first point to its farthest, not the outline's
    // area. A bow tie (0,0), (10,10), (10,0), (0,10) has signed area 0 but gets 50 here, so it
    // goes on to be reported as crossing itself.
    double widest = 0;
    for (std::size_t i = 1; i < n; ++i) widest = std::max(widest, std::fabs(Cross(q[0], q[far], q[i])) * 0.5);
    if (!(widest >= kMinArea)) {
        e = "the outline has no area";
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = q[i], b = q[(i + 1) % n];
        for (std::size_t j = i + 1; j < n; ++j) {
            const Point c = q[j], d = q[(j + 1) % n];
            bool meet = false;
            if (j == i + 1 || (i == 0 && j == n - 1)) {
                // Neighbours share a corner; they meet elsewhere only when one doubles back along the other.
                const Point corner = j == i + 1 ? b : a;
                const Point u = j == i + 1 ? a : b, w = j == i + 1 ? d : c;
                // In line and with a negative dot product means turning back: from (0,0) over
                // (10,0) to (4,0) gives -60 and is refused, while going on to (15,0) gives 50 and
                // passes.
                meet =
                    Cross(u, corner, w) == 0 && ((corner.x - u.x) * (w.x - corner.x) + (corner.y - u.y) * (w.y - corner.y)) < 0;
            } else {
                // Edges that aren't neighbours may not even touch, so an outline that passes
                // through one corner twice is refused.
                meet = Touch(a, b, c, d);
            }
            if (meet) {
                e = "the outline crosses itself: the edge from " + Num(p[i]) + " to " + Num(p[(i + 1) % n]) +
                    " meets the edge from " + Num(p[j]) + " to " + Num(p[(j + 1) % n]);
                return false;
            }
        }
    }
    // The shoelace sum is twice the area, signed by winding; the absolute value below accepts
    // both. It is still needed after the triangle test, since a thin bent strip can span a large
    // triangle yet enclose almost nothing.
    double area = 0;
    for (std::size_t i = 0; i < n; ++i) area += q[i].x * q[(i + 1) % n].y - q[(i + 1) % n].x * q[i].y;
    if (!(std::fabs(area) * 0.5 >= kMinArea)) {
        e = "the outline has no area";
        return false;
    }
    return true;
}

}  // namespace tq
