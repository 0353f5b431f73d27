// Bodies: the Box2D body behind each Body2D (and the static body of colliders without one),
// its settings and its mass; and the Body2D component's operations.
#include "engine/physics2d_impl.h"

namespace tq {

using namespace physics2d_internal;

// Takes the Box2D body away but keeps the record, so that EnsureBody can build a new body from it,
// as it does when an object moves to another scene. Destroying a Box2D body frees its fixtures
// too, so the fixture pointers held by the collider records are dropped first. The record stays
// linked to its colliders and its world.
void Physics2D::Impl::DestroyBox2DBody(Body2DRecord& b) {
    for (Shape2DRecord* c : b.colliders) {
        c->fixtures.clear();
        c->key.clear();
    }
    if (b.body != nullptr && b.world != nullptr) b.world->world->DestroyBody(b.body);
    b.body = nullptr;
    b.driven = false;
    b.deferred = false;
    b.syncPoses.clear();
}

// Ends the record itself. Its collider records live on without a body, and the component's slot is
// cleared if it still points here, so nothing keeps a pointer to the erased record. The erase from
// bodies comes last because b must not be touched after it.
void Physics2D::Impl::EraseBody(Body2DRecord& b) {
    ++bodyGeneration;
    DestroyBox2DBody(b);
    for (Shape2DRecord* c : b.colliders) c->body = nullptr;
    b.colliders.clear();
    if (b.implicitOf != nullptr) implicitBodies.erase(b.implicitOf);
    if (Body2D* rb = b.rb.get(); rb != nullptr && rb->record_.p == &b) rb->record_.p = nullptr;
    bodies.Erase(b.id);
}

// The settings the body should have now, read from the component and held within the limits: a
// damping of 5000 becomes 1000. A record without a living Body2D gets the defaults of Settings.
Physics2D::Impl::Settings Physics2D::Impl::Desired(const Body2DRecord& b) {
    Settings s;
    if (const Body2D* rb = b.rb.get()) {
        s.type = rb->bodyType;
        s.gravityFactor = Held(rb->gravityFactor, -Limits::kMaxGravityFactor, Limits::kMaxGravityFactor, 1);
        s.damping = Held(rb->damping, 0, Limits::kMaxDamping, 0);
        s.angularDamping = Held(rb->angularDamping, 0, Limits::kMaxDamping, 0);
        s.mass = HeldMass(rb->mass);
        s.lockRotation = rb->lockRotation;
        s.simulated = rb->simulated;
    }
    return s;
}

// Brings the Box2D body in line with its object's scene and its component's settings. It builds
// the body when there is none, builds it anew when the scene has changed, and otherwise passes on
// just the settings that differ from the copies in the record. An object that is gone or in no
// scene is left alone, so b.body may still be null afterwards.
void Physics2D::Impl::EnsureBody(Body2DRecord& b) {
    SceneObject* o = b.object.get();
    if (o == nullptr || o->scene() == nullptr) return;
    // The static body of colliders without a Body2D has fixed settings.
    if (b.implicitOf != nullptr && b.body != nullptr && b.world != nullptr && b.world->scene == o->scene()) return;
    World2D& w = WorldFor(o->scene());
    if (b.body != nullptr && b.world != &w) DestroyBox2DBody(b);  // moved to another scene
    b.world = &w;
    const Settings s = Desired(b);
    if (b.body == nullptr) {
        Body2D* rb = b.rb.get();
        const Vec3 p = o->transform().position();
        const float angle = ZAngle(o->transform().rotation());
        b2BodyDef def;
        def.type = ToB2(s.type);
        // Scene units become metres here: an object at x = 250 gives a body at 2.5. The position
        // is then held within what the simulation can take.
        def.position = Held(ToB2(Vec2(p.x, p.y)), kMaxMetres);
        def.angle = std::isfinite(angle) ? angle : 0.0f;
        def.fixedRotation = s.lockRotation;
        def.linearDamping = std::max(0.0f, s.damping);
        def.angularDamping = std::max(0.0f, s.angularDamping);
        def.enabled = s.simulated;
        def.allowSleep = false;
        // velocity_ and angularVelocity_ hold what was set before the body existed, or what Remove
        // saved from the last one, so a body that is disabled and enabled again goes on moving as
        // before. Box2D turns in radians: 180 degrees per second becomes about 3.14.
        if (rb != nullptr && s.type != BodyType2D::Static) {
            def.linearVelocity = ToB2(Held(rb->velocity_, Limits::kMaxSpeed));
            def.angularVelocity = Held(rb->angularVelocity_, -Limits::kMaxSpeed, Limits::kMaxSpeed, 0) * math::kDeg2Rad;
        }
        // Leads from the Box2D body back to its record. The record is allocated on its own, so its
        // address holds while the list of bodies grows, and EraseBody destroys the Box2D body
        // before the record.
        def.userData.pointer = reinterpret_cast<std::uintptr_t>(&b);
        b.body = w.world->CreateBody(&def);
        b.body->SetGravityScale(s.gravityFactor);  // the library's gravity factor, set on the body
        // The record keeps what the body was given, for later calls to compare with. The mass is
        // left to ApplyMass, which needs the fixtures.
        b.type = s.type;
        b.gravityFactor = s.gravityFactor;
        b.damping = s.damping;
        b.angularDamping = s.angularDamping;
        b.lockRotation = s.lockRotation;
        b.simulated = s.simulated;
        b.mass = s.mass;
        b.massDirty = true;
        b.lastPos = def.position;
        b.lastAngle = def.angle;
        b.syncPoses.clear();
        return;
    }
    b2Body* body = b.body;
    // Box2D works out the mass again from the fixtures when the type or the rotation lock changes,
    // which discards what ApplyMass had set. Both changes therefore mark the mass as due.
    if (s.type != b.type) {
        body->SetType(ToB2(s.type));
        b.type = s.type;
        b.massDirty = true;
    }
    // The assignment inside the argument updates the record's copy together with the body, so the
    // next call finds no difference.
    if (s.gravityFactor != b.gravityFactor) body->SetGravityScale(b.gravityFactor = s.gravityFactor);
    if (s.damping != b.damping) body->SetLinearDamping(std::max(0.0f, b.damping = s.damping));
    if (s.angularDamping != b.angularDamping) body->SetAngularDamping(std::max(0.0f, b.angularDamping = s.angularDamping));
    if (s.lockRotation != b.lockRotation) {
        body->SetFixedRotation(b.lockRotation = s.lockRotation);
        b.massDirty = true;
    }
    if (s.simulated != b.simulated) body->SetEnabled(b.simulated = s.simulated);
    if (s.mass != b.mass) {
        b.mass = s.mass;
        b.massDirty = true;
    }
}

// A dynamic body weighs what its Body2D says, spread as its colliders are. The spread is
// worked out here, in double precision, rather than by the physics library from densities: its
// own sum loses the inertia of shapes far from the body's origin and then stops the program.
void Physics2D::Impl::ApplyMass(Body2DRecord& b) {
    if (b.body == nullptr || !b.massDirty) return;
    // Cleared for static and kinematic bodies too, which need no mass: a later switch to dynamic
    // marks it again in EnsureBody.
    b.massDirty = false;
    if (b.body->GetType() != b2_dynamicBody) return;
    double area = 0, cx = 0, cy = 0, inertia = 0;  // inertia about the body's origin, per unit density
    for (const b2Fixture* f = b.body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        if (f->GetType() == b2Shape::e_circle) {
            const auto* c = static_cast<const b2CircleShape*>(f->GetShape());
            // A disc's inertia about its own centre, moved to the body's origin by the parallel
            // axis rule. With r = 0.5 at (2, 0) the area is about 0.785 and the inertia 0.785 *
            // (0.125 + 4), about 3.24.
            const double r = c->m_radius, a = kPiD * r * r, x = c->m_p.x, y = c->m_p.y;
            area += a;
            cx += a * x;
            cy += a * y;
            inertia += a * (0.5 * r * r + x * x + y * y);
        } else if (f->GetType() == b2Shape::e_polygon) {
            const auto* p = static_cast<const b2PolygonShape*>(f->GetShape());
            // Triangles fanned from the first corner.
            const double sx = p->m_vertices[0].x, sy = p->m_vertices[0].y;
            // A polygon of n corners gives n - 2 triangles, so a box gives two. The corners are
            // taken relative to the first one, which keeps the products small for shapes far from
            // the origin.
            for (int i = 1; i + 1 < p->m_count; ++i) {
                const double ax = p->m_vertices[i].x - sx, ay = p->m_vertices[i].y - sy;
                const double bx = p->m_vertices[i + 1].x - sx, by = p->m_vertices[i + 1].y - sy;
                const double d = ax * by - ay * bx, a = 0.5 * d;
                const double gx = sx + (ax + bx) / 3, gy = sy + (ay + by) / 3;
                // About the triangle's centroid, then moved to the origin.
                const double about = d / 12 * (ax * ax + ax * bx + bx * bx + ay * ay + ay * by + by * by) -
                                     a * ((ax + bx) * (ax + bx) + (ay + by) * (ay + by)) / 9;
                area += a;
                cx += a * gx;
                cy += a * gy;
                inertia += about + a * (gx * gx + gy * gy);
            }
        }
    }
    b2MassData md;
    md.mass = b.mass;  // held within the limits
    // Without fixtures of some area the body keeps its mass, centred on its origin, and does not
    // turn.
    md.center.SetZero();
    md.I = 0;
    if (area > 0 && std::isfinite(area) && std::isfinite(inertia)) {
        // The density that makes the shapes weigh b.mass. A unit square with one corner on the
        // origin has area 1, inertia 2/3 and centre (0.5, 0.5); at mass 3 its inertia is 2, of
        // which the centre's share is 3 * 0.5 = 1.5, leaving 0.5.
        const double k = b.mass / area;
        md.center.Set(static_cast<float>(cx / area), static_cast<float>(cy / area));
        md.I = static_cast<float>(inertia * k);
        // The library takes the inertia about the origin and subtracts the centre's share in
        // floats; where that leaves too little (or the sum made no sense) the body does not turn.
        const float aboutCentre = md.I - md.mass * b2Dot(md.center, md.center);
        // The comparisons are negated so that a NaN fails them as well. A disc of radius 0.5 and
        // mass 1 placed 100 metres away has an inertia of 10000.125, of which 0.125 is its own;
        // that is under the ten-thousandth asked for, so the inertia is set to 0.
        if (!Finite(md.center) || !std::isfinite(md.I) || !(aboutCentre > 1e-4f * md.I) || !(aboutCentre > 1e-30f)) md.I = 0;
    }
    b.body->SetMassData(&md);
}

// Makes the record alone; the Box2D body comes later, from EnsureBody. A component that already
// has a record is left as it is.
void Physics2D::Add(Body2D& rb) {
    if (rb.record_.p != nullptr) return;
    auto b = std::make_unique<Body2DRecord>();
    b->id = impl_->nextId++;
    b->rb = Ref<Body2D>(&rb);
    b->object = Ref<SceneObject>(&rb.object());
    ++impl_->bodyGeneration;
    // Taken before the move below: moving the unique_ptr hands over the ownership but leaves the
    // record at its address.
    rb.record_.p = b.get();
    rb.module_.p = this;
    impl_->bodies.Add(std::move(b));
}

void Physics2D::Remove(Body2D& rb) {
    Body2DRecord* b = rb.record_.p;
    if (b == nullptr) return;
    // The velocities must be read before EraseBody destroys the body that holds them.
    if (b->body != nullptr) {
        rb.velocity_ = FromB2(b->body->GetLinearVelocity());
        rb.angularVelocity_ = b->body->GetAngularVelocity() * math::kRad2Deg;
    }
    impl_->EraseBody(*b);
    rb.record_.p = nullptr;
    rb.module_.p = nullptr;
}

Vec2 Body2D::velocity() const {
    if (record_.p != nullptr && record_.p->body != nullptr) return FromB2(record_.p->body->GetLinearVelocity());
    return velocity_;
}

// The value goes into velocity_ as well as the body. If there is still no body after the refresh,
// EnsureBody starts it with the stored value. The body pointer is read after Refresh because a
// refresh can replace the body.
void Body2D::SetVelocity(Vec2 v) {
    v = Held(v, Limits::kMaxSpeed);
    velocity_ = v;
    if (record_.p != nullptr && module_.p != nullptr) {
        module_.p->impl_->Refresh(*record_.p);
        if (b2Body* b = record_.p->body) b->SetLinearVelocity(ToB2(v));
    }
}

float Body2D::angularVelocity() const {
    if (record_.p != nullptr && record_.p->body != nullptr) return record_.p->body->GetAngularVelocity() * math::kRad2Deg;
    return angularVelocity_;
}

void Body2D::SetAngularVelocity(float degreesPerSecond) {
    degreesPerSecond = Held(degreesPerSecond, -Limits::kMaxSpeed, Limits::kMaxSpeed, 0);
    angularVelocity_ = degreesPerSecond;
    if (record_.p != nullptr && module_.p != nullptr) {
        module_.p->impl_->Refresh(*record_.p);
        if (b2Body* b = record_.p->body) b->SetAngularVelocity(degreesPerSecond * math::kDeg2Rad);
    }
}

void Body2D::Push(Vec2 force, PushKind2D mode) {
    if (!std::isfinite(force.x) || !std::isfinite(force.y)) return;
    force = Held(force, Limits::kMaxForce);
    b2Body* b = nullptr;
    if (record_.p != nullptr && module_.p != nullptr) {
        module_.p->impl_->Refresh(*record_.p);
        b = record_.p->body;
    }
    // Forces add up in pendingForce_, while an impulse becomes a change of velocity_ at once: 500
    // on a mass of 2 adds 250 units per second. The mass goes through HeldMass before the
    // division, as it does for the real body.
    if (b == nullptr) {
        // No body yet (the object was made this frame): keep the effect for its creation.
        if (bodyType != BodyType2D::Dynamic) return;
        if (mode == PushKind2D::Force)
            pendingForce_ = Held(pendingForce_ + force, Limits::kMaxForce);
        else
            velocity_ = Held(velocity_ + force / HeldMass(mass), Limits::kMaxSpeed);
        return;
    }
    if (b->GetType() != b2_dynamicBody) return;
    if (mode == PushKind2D::Force)
        b->ApplyForceToCenter(ToB2(force), true);
    else
        b->ApplyLinearImpulseToCenter(ToB2(force), true);
}

void Body2D::OnEnabled() { engine().RequireModule<Physics2D>().Add(*this); }

void Body2D::OnDisabled() {
    // The module's destructor clears module_, so a component that outlives the module has nothing
    // to remove.
    if (module_.p != nullptr) module_.p->Remove(*this);
}

TQ_REGISTER(Body2D);

}  // namespace tq
