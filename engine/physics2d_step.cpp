// Stepping: the worlds of each clock (game time or real time) stepped in turn, with bodies brought
// up to their objects before the step and objects up to their bodies after it.
#include "engine/physics2d_impl.h"

namespace tq {

using namespace physics2d_internal;

void Physics2D::Impl::Sync(bool stepping, float dt, bool realClock) {
    ++syncRound;
    // Records whose component or object went away without telling (should not happen).
    std::vector<std::uint64_t> dead;
    for (auto& c : colliders)
        if (!c->collider) dead.push_back(c->id);
    for (std::uint64_t id : dead) {
        DetachCollider(*colliders.Find(id));
        colliders.Erase(id);
    }
    std::vector<Body2DRecord*> gone;
    for (auto& b : bodies)
        if (!b->object || (b->implicitOf == nullptr && !b->rb)) gone.push_back(b.get());
    for (Body2DRecord* b : gone) EraseBody(*b);

    for (auto& b : bodies) EnsureBody(*b);
    for (auto& c : colliders) SyncCollider(*c);
    for (auto& b : bodies) ApplyMass(*b);

    if (stepping) MarkStillWorlds(realClock);

    for (auto& rec : bodies) {
        Body2DRecord& b = *rec;
        b2Body* body = b.body;
        if (body == nullptr || (stepping && OtherClock(b.world, realClock))) continue;
        if (stepping) b.swept = false;
        const bool defer = stepping && b.world != nullptr && b.world->still;
        if (!defer) Flush(b);
        if (Body2D* rb = b.rb.get(); rb != nullptr && (rb->pendingForce_.x != 0 || rb->pendingForce_.y != 0)) {
            if (stepping) {
                if (body->GetType() == b2_dynamicBody) body->ApplyForceToCenter(ToB2(rb->pendingForce_), true);
                rb->pendingForce_ = Vec2(0, 0);
            }
        }
        b.stepVelocity = FromB2(body->GetLinearVelocity());
        if (ChainStands(b.syncPoses, *b.object)) continue;  // not moved since it was last compared
        CaptureChain(b.syncPoses, *b.object);
        const Transform& t = b.object->transform();
        const Vec3 p = t.position();
        const b2Vec2 seen = ToB2(Vec2(p.x, p.y));
        const float angle = ZAngle(t.rotation());
        if (!Finite(seen) || !std::isfinite(angle)) continue;
        const b2Vec2 target = Held(seen, kMaxMetres);  // an object placed out of the world stops at its edge
        const bool moved =
            (seen - b.lastPos).Length() > kPoseEpsilon || std::fabs(WrapAngle(angle - b.lastAngle)) > kAngleEpsilon;
        if (!moved) continue;
        const b2Vec2 from = PositionOf(b);
        const float fromAngle = AngleOf(b);
        const float continuous = fromAngle + WrapAngle(angle - fromAngle);
        if (stepping && dt > 0 && body->GetType() == b2_kinematicBody) {
            // Driven there over the step, so that it pushes what lies in its way.
            b.driven = true;
            if (b.rb && b.rb->sweptContacts) {
                b.swept = true;
                b.sweptFromPos = from;
                b.sweptFromAngle = fromAngle;
            }
            b.targetPos = target;
            b.targetAngle = continuous;
            const b2Vec2 drive = (1.0f / dt) * (target - from);
            b.stepVelocity = FromB2(drive);
            if (!defer) {
                b.savedVelocity = body->GetLinearVelocity();
                b.savedAngularVelocity = body->GetAngularVelocity();
                body->SetLinearVelocity(drive);
                body->SetAngularVelocity((continuous - fromAngle) / dt);
            }
        } else if (!defer) {
            body->SetTransform(target, continuous);
        }
        if (defer) Defer(b, target, continuous);
        b.lastPos = seen;
        b.lastAngle = angle;
    }
}

void Physics2D::Impl::AfterStep(bool realClock) {
    for (auto& rec : bodies) {
        Body2DRecord& b = *rec;
        b2Body* body = b.body;
        if (body == nullptr || OtherClock(b.world, realClock)) continue;
        if (b.driven) {
            b.driven = false;
            if (b.deferred) continue;  // a still world: already at its target, its velocity untouched
            // The step brought it to the target up to rounding; only a body that fell short is
            // set there (which moves all its fixtures in the broad phase again).
            if ((body->GetPosition() - b.targetPos).LengthSquared() > kDriveSlack * kDriveSlack ||
                std::fabs(body->GetAngle() - b.targetAngle) > kDriveSlack)
                body->SetTransform(b.targetPos, b.targetAngle);
            body->SetLinearVelocity(b.savedVelocity);
            body->SetAngularVelocity(b.savedAngularVelocity);
            continue;
        }
        if (body->GetType() == b2_staticBody || !b.object) continue;
        const b2Vec2 pos = PositionOf(b);
        const float angle = WrapAngle(AngleOf(b));
        const float turn = WrapAngle(angle - b.lastAngle);
        if ((pos - b.lastPos).Length() <= kPoseEpsilon && std::fabs(turn) <= kAngleEpsilon) continue;
        Transform& t = b.object->transform();
        const Vec3 cur = t.position();
        t.SetPosition(Vec3(pos.x * kScale, pos.y * kScale, cur.z));
        if (std::fabs(turn) > kAngleEpsilon) t.SetRotation(math::RotationAbout(turn * math::kRad2Deg, Vec3(0, 0, 1)) * t.rotation());
        b.lastPos = pos;
        b.lastAngle = angle;
        b.syncPoses.clear();
    }
}

void Physics2D::SyncPlacements() { impl_->Sync(false, 0); }

void Physics2D::SetRealTime(Scene& scene, bool realTime) { impl_->WorldFor(&scene).realTime = realTime; }

bool Physics2D::realTime(Scene& scene) { return impl_->WorldFor(&scene).realTime; }

void Physics2D::SetContinuous(Scene& scene, bool continuous) { impl_->WorldFor(&scene).world->SetContinuousPhysics(continuous); }

bool Physics2D::continuous(Scene& scene) { return impl_->WorldFor(&scene).world->GetContinuousPhysics(); }

void Physics2D::PhysicsStep(float dt) { Step(dt, false); }

void Physics2D::RealTimeStep(float dt) {
    for (auto& w : impl_->worlds)
        if (w->realTime) {
            Step(dt, true);
            return;
        }
}

void Physics2D::Step(float dt, bool realClock) {
    // Read here so that the timer's definitions (physics2d_timer.cpp) are always linked in.
    (void)StepTiming();
    impl_->Sync(true, dt, realClock);
    for (auto& w : impl_->worlds) {
        if (w->realTime != realClock) continue;
        if (w->still)
            impl_->StillStep(*w, dt);
        else
            w->world->Step(dt, kVelocityIterations, kPositionIterations);
    }
    impl_->AfterStep(realClock);
    // The step's events and points are the module's, kept for the next step: a steady step
    // allocates nothing. Delivery takes them over first, as a callback may step nothing but may
    // report exits of its own.
    std::vector<ContactEvent> events = std::move(impl_->stepEvents);
    std::vector<TouchPoint2D> points = std::move(impl_->stepPoints);
    events.clear();
    points.clear();
    for (auto& w : impl_->worlds)
        if (w->realTime == realClock) impl_->Evaluate(*w, events, points);
    impl_->Deliver(events, points);
    events.clear();
    impl_->stepEvents = std::move(events);
    impl_->stepPoints = std::move(points);
}

}  // namespace tq
