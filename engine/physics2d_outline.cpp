// Convex pieces of a collider's outline, in the forms Box2D takes.
#include <numeric>

#include "engine/physics2d_internal.h"

namespace tq::physics2d_internal {

namespace {

float Cross(b2Vec2 a, b2Vec2 b, b2Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

float SignedArea(const Outline& p) {
    float a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const b2Vec2& u = p[i];
        const b2Vec2& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5f;
}

bool IsConvex(const Outline& p) {
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Cross(p[i], p[(i + 1) % n], p[(i + 2) % n]) < 0) return false;
    return true;
}

bool InTriangle(b2Vec2 p, b2Vec2 a, b2Vec2 b, b2Vec2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

}  // namespace

// Splits an outline (either winding, possibly concave) into convex pieces Box2D accepts: the
// outline itself when it is convex and small enough, else triangles cut off ear by ear.
std::vector<Outline> ConvexPieces(const Outline& in) {
    Outline p;
    for (const b2Vec2& v : in) {
        if (!InWorld(v)) return {};
        if (p.empty() || b2DistanceSquared(p.back(), v) > kWeldDistance * kWeldDistance) p.push_back(v);
    }
    while (p.size() > 1 && b2DistanceSquared(p.front(), p.back()) <= kWeldDistance * kWeldDistance) p.pop_back();
    if (p.size() < 3) return {};
    const float area = SignedArea(p);
    if (std::fabs(area) < kMinArea) return {};
    if (area < 0) std::reverse(p.begin(), p.end());
    if (p.size() <= static_cast<std::size_t>(b2_maxPolygonVertices) && IsConvex(p)) return {p};

    std::vector<Outline> out;
    std::vector<std::size_t> idx(p.size());
    std::iota(idx.begin(), idx.end(), 0);
    while (idx.size() > 3) {
        bool cut = false;
        for (std::size_t i = 0; i < idx.size() && !cut; ++i) {
            const std::size_t ip = idx[(i + idx.size() - 1) % idx.size()], ic = idx[i], in2 = idx[(i + 1) % idx.size()];
            const b2Vec2 a = p[ip], b = p[ic], c = p[in2];
            const float cr = Cross(a, b, c);
            if (std::fabs(cr) < 2 * kMinArea) {  // a flat corner: drop it
                idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
                cut = true;
                break;
            }
            if (cr < 0) continue;  // reflex corner
            bool inside = false;
            for (std::size_t j : idx)
                if (j != ip && j != ic && j != in2 && InTriangle(p[j], a, b, c)) {
                    inside = true;
                    break;
                }
            if (inside) continue;
            out.push_back({a, b, c});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            cut = true;
        }
        if (!cut) break;  // a self-crossing outline: keep the pieces cut so far
    }
    if (idx.size() == 3) out.push_back({p[idx[0]], p[idx[1]], p[idx[2]]});
    std::erase_if(out, [](const Outline& t) { return std::fabs(SignedArea(t)) < kMinArea; });
    return out;
}

// Whether the physics library takes a piece as a polygon without tripping its assertions: it welds
// corners closer than half its slop, wraps the rest in their hull and needs from 3 to its maximum
// of corners, edges of some length and an area it can divide by. The same steps as its own, in the
// same float arithmetic, so that what passes here passes there.
bool PolygonTakes(const Outline& in) {
    const int n0 = static_cast<int>(in.size());
    if (n0 < 3 || n0 > b2_maxPolygonVertices) return false;
    b2Vec2 ps[b2_maxPolygonVertices];
    int n = 0;
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (const b2Vec2& v : in) {
        bool unique = true;
        for (int j = 0; j < n && unique; ++j) unique = b2DistanceSquared(v, ps[j]) >= weld;
        if (unique) ps[n++] = v;
    }
    if (n < 3) return false;
    int i0 = 0;
    for (int i = 1; i < n; ++i)
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    int hull[b2_maxPolygonVertices];
    int m = 0;
    for (int ih = i0;;) {
        if (m >= b2_maxPolygonVertices) return false;
        hull[m] = ih;
        int ie = 0;
        for (int j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[hull[m]], v = ps[j] - ps[hull[m]];
            const float c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared())) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    if (m < 3) return false;
    for (int i = 0; i < m; ++i)
        if (!((ps[hull[(i + 1) % m]] - ps[hull[i]]).LengthSquared() > b2_epsilon * b2_epsilon)) return false;
    const b2Vec2 s = ps[hull[0]];
    float area = 0;
    for (int i = 0; i < m; ++i) {
        const b2Vec2 e1 = ps[hull[i]] - s, e2 = ps[hull[(i + 1) % m]] - s;
        area += 0.5f * b2Cross(e1, e2);
    }
    return area > b2_epsilon;
}

}  // namespace tq::physics2d_internal
