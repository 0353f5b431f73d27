// The still-world path: a world without a simulated dynamic body is not stepped by Box2D. Its
// kinematic bodies move by their velocity here, their poses kept on their records (Defer) rather
// than given to Box2D, and its contacts are found by testing each moving body's fixtures against
// all others, placed from those poses, without the broad phase.
#include "engine/physics2d_impl.h"

namespace tq {

using namespace physics2d_internal;

void Physics2D::Impl::MarkStillWorlds(bool realClock) {
    for (auto& w : worlds)
        if (!OtherClock(w.get(), realClock)) w->still = true;
    for (auto& b : bodies)
        if (b->body != nullptr && b->world != nullptr && !OtherClock(b->world, realClock) &&
            b->body->GetType() == b2_dynamicBody && b->body->IsEnabled())
            b->world->still = false;
}

// What a Box2D step does in a still world: kinematic bodies move by their velocity, which is
// held to Box2D's limits per step (and kept so).
void Physics2D::Impl::StillStep(World2D& w, float dt) {
    if (!(dt > 0)) return;
    for (auto& rec : bodies) {
        Body2DRecord& b = *rec;
        b2Body* body = b.body;
        if (b.world != &w || body == nullptr || b.driven || body->GetType() != b2_kinematicBody || !body->IsEnabled()) continue;
        b2Vec2 v = body->GetLinearVelocity();
        float av = body->GetAngularVelocity();
        if (v.x == 0 && v.y == 0 && av == 0) continue;
        const b2Vec2 translation = dt * v;
        if (b2Dot(translation, translation) > b2_maxTranslation * b2_maxTranslation) {
            v *= b2_maxTranslation / translation.Length();
            body->SetLinearVelocity(v);
        }
        if ((dt * av) * (dt * av) > b2_maxRotation * b2_maxRotation) {
            av *= b2_maxRotation / std::fabs(dt * av);
            body->SetAngularVelocity(av);
        }
        Defer(b, PositionOf(b) + dt * v, AngleOf(b) + dt * av);
    }
}

void Physics2D::Impl::FindStillTouches(World2D& w) {
    stillFixtures.clear();
    for (auto& rec : bodies)
        if (rec->world == &w && rec->body != nullptr && rec->body->IsEnabled()) PlaceFixtures(*rec, stillFixtures);
    std::size_t placed = 0;  // where the next body's fixtures start
    for (auto& rec : bodies) {
        b2Body* body = rec->body;
        if (rec->world != &w || body == nullptr || !body->IsEnabled()) continue;
        // A body's own fixtures: a run of the list (placed in the same order).
        const PlacedFixture* own0 = stillFixtures.data() + placed;
        std::size_t ownCount = 0;
        while (placed < stillFixtures.size() && stillFixtures[placed].owner == rec.get()) ++placed, ++ownCount;
        if (body->GetType() == b2_staticBody) continue;  // found from the other side
        if (ownCount == 0) continue;
        const std::span<const PlacedFixture> owns(own0, ownCount);
        const b2AABB all = BoxAround(owns);
        candidates.clear();
        for (const PlacedFixture& p : stillFixtures)
            if (Takes(*rec, p.owner) && Overlap(all, p.box)) candidates.push_back(p);
        AddTouches(owns);
    }
}

}  // namespace tq
