// The pair search: which colliders touch in a step, found from each moving body by Box2D's broad
// phase (a still world finds its candidates itself) and Box2D's collision tests.
#include <box2d/b2_time_of_impact.h>

#include <numeric>

#include "engine/physics2d_impl.h"

namespace tq {

using namespace physics2d_internal;

namespace {

// Whether two fixtures touch: overlap for triggers, a contact manifold for solids (then the
// contact points, normals from a towards b, are appended).
bool Touching(const b2Fixture* fa, const b2Transform& xa, const b2Fixture* fb, const b2Transform& xb, bool sensor,
              std::vector<TouchPoint2D>* points) {
    const b2Shape* sa = fa->GetShape();
    const b2Shape* sb = fb->GetShape();
    const auto ta = sa->GetType(), tb = sb->GetType();
    // Two polygons overlap by a distance test; a pair with a circle by the contact manifold,
    // which tells the same (the shapes, skins included, meet) at a fraction of the cost.
    if (sensor && ta == b2Shape::e_polygon && tb == b2Shape::e_polygon) return b2TestOverlap(sa, 0, sb, 0, xa, xb);
    b2Manifold m;
    bool flip = false;
    if (ta == b2Shape::e_circle && tb == b2Shape::e_circle) {
        b2CollideCircles(&m, static_cast<const b2CircleShape*>(sa), xa, static_cast<const b2CircleShape*>(sb), xb);
    } else if (ta == b2Shape::e_polygon && tb == b2Shape::e_circle) {
        b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(sa), xa, static_cast<const b2CircleShape*>(sb), xb);
    } else if (ta == b2Shape::e_circle && tb == b2Shape::e_polygon) {
        b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(sb), xb, static_cast<const b2CircleShape*>(sa), xa);
        flip = true;
    } else if (ta == b2Shape::e_polygon && tb == b2Shape::e_polygon) {
        b2CollidePolygons(&m, static_cast<const b2PolygonShape*>(sa), xa, static_cast<const b2PolygonShape*>(sb), xb);
    } else {
        return false;
    }
    if (m.pointCount <= 0) return false;
    if (sensor) return true;
    b2WorldManifold wm;
    if (flip)
        wm.Initialize(&m, xb, sb->m_radius, xa, sa->m_radius);
    else
        wm.Initialize(&m, xa, sa->m_radius, xb, sb->m_radius);
    const b2Vec2 n = flip ? -wm.normal : wm.normal;
    for (int i = 0; i < m.pointCount; ++i) points->push_back({FromB2(wm.points[i]), Vec2(n.x, n.y), wm.separations[i] * kScale});
    return true;
}

// The move of a body over the last step: from where it came to where it is, for a swept body;
// standing where it is for any other.
b2Sweep SweepOf(const Body2DRecord& b, const b2Transform& now) {
    b2Sweep sweep;
    sweep.localCenter.SetZero();
    sweep.c = now.p;
    sweep.a = now.q.GetAngle();
    sweep.c0 = b.swept ? b.sweptFromPos : sweep.c;
    sweep.a0 = b.swept ? b.sweptFromAngle : sweep.a;
    if (b.swept) sweep.a = sweep.a0 + WrapAngle(sweep.a - sweep.a0);  // the short way, as it was driven
    sweep.alpha0 = 0;
    return sweep;
}

// Whether two fixtures that do not touch where their bodies ended touched on the way (a swept
// body's move): the first moment they meet, found by Box2D's time of impact, with the contact
// points there for solids. A pair already touching where the move started is not a new touch.
bool TouchedOnTheWay(const b2Fixture* fa, const Body2DRecord& ba, const b2Transform& xa, const b2Fixture* fb,
                     const Body2DRecord& bb, const b2Transform& xb, bool sensor, std::vector<TouchPoint2D>* points) {
    b2TOIInput in;
    in.proxyA.Set(fa->GetShape(), 0);
    in.proxyB.Set(fb->GetShape(), 0);
    in.sweepA = SweepOf(ba, xa);
    in.sweepB = SweepOf(bb, xb);
    in.tMax = 1;
    b2TOIOutput out;
    b2TimeOfImpact(&out, &in);
    if (out.state != b2TOIOutput::e_touching || !(out.t < 1)) return false;
    b2Transform ta, tb;
    in.sweepA.GetTransform(&ta, out.t);
    in.sweepB.GetTransform(&tb, out.t);
    const std::size_t before = points->size();
    if (!Touching(fa, ta, fb, tb, sensor, points)) points->resize(before);  // met at the skins only
    return true;
}

}  // namespace

void Physics2D::Impl::PlaceFixtures(const Body2DRecord& b, std::vector<PlacedFixture>& out) const {
    const b2Transform xf = TransformOf(b);
    for (b2Fixture* f = b.body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        Shape2DRecord* rc = RecordOf(f);
        if (rc == nullptr) continue;
        PlacedFixture& p = out.emplace_back(PlacedFixture{f, rc, &b, xf, {}});
        f->GetShape()->ComputeAABB(&p.box, xf, 0);
        // Shapes closer than the overlap test's tolerance count as touching: the boxes of
        // such shapes must meet too.
        float slack = kBoxSlack;
        if (b.swept) {
            // A swept body's box holds its whole move: no point of the fixture went further from
            // where it ends than its distance from the body's origin times the turn, plus the shift.
            const b2Vec2 corner(std::max(std::fabs(p.box.lowerBound.x - xf.p.x), std::fabs(p.box.upperBound.x - xf.p.x)),
                                std::max(std::fabs(p.box.lowerBound.y - xf.p.y), std::fabs(p.box.upperBound.y - xf.p.y)));
            const float turn = std::fabs(WrapAngle(xf.q.GetAngle() - b.sweptFromAngle));
            slack += corner.Length() * turn + (xf.p - b.sweptFromPos).Length();
        }
        p.box.lowerBound -= b2Vec2(slack, slack);
        p.box.upperBound += b2Vec2(slack, slack);
    }
}

// Finds every touching pair with a moving collider. Each kinematic or dynamic body takes as
// candidates what the broad phase holds within the box around all its fixtures, or in a
// still world every fixture (placed from the poses kept here). A pair of two moving bodies is
// taken from the one with the lower id (the other finds it too).
void Physics2D::Impl::FindTouches(World2D& w) {
    touches.clear();
    touchPoints.clear();
    if (w.still)
        FindStillTouches(w);
    else
        FindMovingTouches(w);
    // In pair order; the pieces of one pair keep the order they were found in.
    touchOrder.resize(touches.size());
    std::iota(touchOrder.begin(), touchOrder.end(), 0u);
    std::sort(touchOrder.begin(), touchOrder.end(), [&](std::uint32_t x, std::uint32_t y) {
        return touches[x].key < touches[y].key || (touches[x].key == touches[y].key && x < y);
    });
}

void Physics2D::Impl::FindMovingTouches(World2D& w) {
    for (auto& rec : bodies) {
        b2Body* body = rec->body;
        if (rec->world != &w || body == nullptr || !body->IsEnabled()) continue;
        if (body->GetType() == b2_staticBody) continue;  // found from the other side
        ownFixtures.clear();
        PlaceFixtures(*rec, ownFixtures);
        if (ownFixtures.empty()) continue;
        const std::span<const PlacedFixture> owns(ownFixtures.data(), ownFixtures.size());
        // Fixtures of other bodies near this one.
        candidates.clear();
        query.found.clear();
        w.world->QueryAABB(&query, BoxAround(owns));
        for (b2Fixture* fb : query.found) {
            Shape2DRecord* cb = RecordOf(fb);
            const auto* owner = reinterpret_cast<const Body2DRecord*>(fb->GetBody()->GetUserData().pointer);
            if (cb == nullptr || !Takes(*rec, owner)) continue;
            candidates.push_back(PlacedFixture{fb, cb, owner, fb->GetBody()->GetTransform(), fb->GetAABB(0)});
        }
        AddTouches(owns);
    }
}

void Physics2D::Impl::AddTouches(std::span<const PlacedFixture> owns) {
    for (const PlacedFixture& own : owns) {
        b2Fixture* fa = own.fixture;
        Shape2DRecord* ca = own.record;
        for (const PlacedFixture& cand : candidates) {
            Shape2DRecord* cb = cand.record;
            if (cb == ca || !Overlap(own.box, cand.box)) continue;
            b2Fixture* fb = cand.fixture;
            const bool sensor = fa->IsSensor() || fb->IsSensor();
            const bool aFirst = ca->id < cb->id;
            const std::size_t before = touchPoints.size();
            bool touching = aFirst ? Touching(fa, own.xf, fb, cand.xf, sensor, &touchPoints)
                                   : Touching(fb, cand.xf, fa, own.xf, sensor, &touchPoints);
            if (!touching && (own.owner->swept || cand.owner->swept))
                touching = aFirst ? TouchedOnTheWay(fa, *own.owner, own.xf, fb, *cand.owner, cand.xf, sensor, &touchPoints)
                                  : TouchedOnTheWay(fb, *cand.owner, cand.xf, fa, *own.owner, own.xf, sensor, &touchPoints);
            if (!touching) continue;
            Touch& t = touches.emplace_back();
            t.a = aFirst ? ca : cb;
            t.b = aFirst ? cb : ca;
            t.key = PairKey(t.a->id, t.b->id);
            t.trigger = sensor;
            t.firstPoint = static_cast<std::uint32_t>(before);
            t.pointCount = static_cast<std::uint32_t>(touchPoints.size() - before);
        }
    }
}

}  // namespace tq
