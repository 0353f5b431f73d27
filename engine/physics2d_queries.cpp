// Queries over every loaded scene's world: a ray's first hit and the colliders over a point.
#include <map>

#include "engine/physics2d_impl.h"

namespace tq {

using namespace physics2d_internal;

// Casts the ray in each world in turn and keeps the hit with the smallest fraction; a miss or
// unusable input returns the default RayHit2D.
RayHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance) {
    RayHit2D best;
    const float len = glm::length(direction);
    // Written as negated comparisons so that NaN fails too; an infinite distance passes here and
    // is cut to kMaxRayLength below.
    if (!(len > 1e-9f) || !(distance > 0)) return best;
    if (!(distance < kMaxRayLength)) distance = kMaxRayLength;
    SyncPlacements();
    const Vec2 d = direction / len;
    const b2Vec2 p1 = ToB2(origin), p2 = ToB2(origin + d * distance);
    if (!Finite(p1) || !Finite(p2)) return best;
    struct Ray : b2RayCastCallback {
        bool hitTriggers = true;
        b2Fixture* fixture = nullptr;
        b2Vec2 point{0, 0}, normal{0, 0};
        float fraction = 1;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
            // -1 tells Box2D to ignore this fixture and carry on with the ray at its current
            // length.
            if ((f->IsSensor() && !hitTriggers) || RecordOf(f) == nullptr) return -1;
            fixture = f;
            point = p;
            normal = n;
            fraction = fr;
            // Clips the ray at this hit, so later reports can't lie farther and the last one
            // stored is the nearest.
            return fr;
        }
    };
    // Above any real fraction (at most 1), so the first hit is taken; on a tie the earlier world
    // wins.
    float bestFraction = 2;
    for (auto& w : impl_->worlds) {
        Ray ray;
        ray.hitTriggers = queriesSeeTriggers;
        w->world->RayCast(&ray, p1, p2);
        if (ray.fixture == nullptr || ray.fraction >= bestFraction) continue;
        Shape2DRecord* r = RecordOf(ray.fixture);
        bestFraction = ray.fraction;
        best.collider = r->collider.get();
        best.rigidbody = r->body != nullptr ? r->body->rb.get() : nullptr;
        best.point = FromB2(ray.point);
        best.normal = Vec2(ray.normal.x, ray.normal.y);
        best.fraction = ray.fraction;
        // The direction was normalised, so a fraction of 0.25 over a distance of 8 gives 2,
        // whatever the length of the direction passed in.
        best.distance = ray.fraction * distance;
    }
    return best;
}

std::vector<Shape2D*> Physics2D::ShapesAt(Vec2 point) {
    std::vector<Shape2D*> out;
    const b2Vec2 p = ToB2(point);
    if (!Finite(p)) return out;
    SyncPlacements();
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
            found.push_back(f);
            return true;
        }
    };
    // Keyed by record id: a collider built from several convex pieces is listed once, and the
    // result comes out in ascending id order.
    std::map<std::uint64_t, Shape2D*> hits;
    for (auto& w : impl_->worlds) {
        Query q;
        b2AABB box;
        box.lowerBound = p - b2Vec2(1e-4f, 1e-4f);
        box.upperBound = p + b2Vec2(1e-4f, 1e-4f);
        w->world->QueryAABB(&q, box);
        for (b2Fixture* f : q.found) {
            Shape2DRecord* r = RecordOf(f);
            // The query only compares bounding boxes; TestPoint decides on the real shape.
            if (r == nullptr || (f->IsSensor() && !queriesSeeTriggers) || !f->TestPoint(p)) continue;
            if (Shape2D* c = r->collider.get()) hits[r->id] = c;
        }
    }
    for (auto& [id, c] : hits) out.push_back(c);
    return out;
}

// Where colliders overlap, the one with the lowest id wins, the first registered.
Shape2D* Physics2D::ShapeAt(Vec2 point) {
    auto all = ShapesAt(point);
    return all.empty() ? nullptr : all.front();
}

}  // namespace tq
