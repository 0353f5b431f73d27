/*
 * Moves rigid bodies and finds what their box and sphere shapes touch, one step at a time. A step
 * integrates the bodies, brings each shape's cached world form up to date, pushes solid overlaps
 * apart, matches touching pairs against the contacts kept from the step before and then calls the
 * components; each stage reads what the one before it left, so the order matters. Shapes and
 * bodies join the module's lists when enabled and leave them when disabled, and a stamp raised
 * with each change of the body list tells shapes to look up their body again. Raycasts work
 * outside this cycle, from poses read at the call.
 */
#include "engine/physics3d.h"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

// Lengths and direction components below this count as zero, so that nothing is divided by them.
constexpr float kParallel = 1e-6f;
// Solid overlaps shallower than this are left alone, so bodies that merely touch are not moved by
// rounding.
constexpr float kMinPush = 1e-5f;

// World pose of an object in one walk up its parents; also tells whether any of them is marked
// for destruction (Destroy marks only the object it was called on).
struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    bool doomed;
};

Pose WorldPose(const SceneObject& g) {
    const Transform& t = g.transform();
    Pose p{t.localPosition(), t.localRotation(), t.localScale(), g.IsDestroyPending()};
    // Each parent scales, then turns, then shifts what was gathered below it, so the walk must go
    // from the object outwards. A local x of 1 under an unturned parent at x = 10 with scale 2
    // gives 10 + 2 * 1 = 12.
    for (const SceneObject* a = g.parent(); a != nullptr; a = a->parent()) {
        const Transform& at = a->transform();
        p.position = at.localPosition() + at.localRotation() * (at.localScale() * p.position);
        p.rotation = at.localRotation() * p.rotation;
        // Scales multiply component by component. The skew that a turned child gets under an
        // uneven parent scale is not represented, so a box stays a box.
        p.scale = at.localScale() * p.scale;
        p.doomed = p.doomed || a->IsDestroyPending();
    }
    return p;
}

// Cheap test made before the exact ones. Boxes that only share a face count as overlapping.
bool BoundsOverlap(const WorldShape& a, const WorldShape& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y && a.min.z <= b.max.z &&
           b.min.z <= a.max.z;
}

// Penetration of two shapes: false when apart. Otherwise normal (unit, from a towards b) and the
// depth to move b along it (or a against it) to separate them.
bool SphereSphere(const WorldShape& a, const WorldShape& b, Vec3& normal, float& depth) {
    const Vec3 d = b.center - a.center;
    const float r = a.radius + b.radius;
    const float d2 = glm::dot(d, d);
    // Compared as squares, so the root is taken only for shapes that meet. Exact touching passes,
    // with depth 0.
    if (d2 > r * r) return false;
    const float len = std::sqrt(d2);
    // Coincident centres give no direction, so up is chosen; the depth is then the full sum of the
    // radii.
    normal = len > kParallel ? d / len : Vec3(0, 1, 0);
    depth = r - len;
    return true;
}

// Box a, sphere b.
bool BoxSphere(const WorldShape& box, const WorldShape& s, Vec3& normal, float& depth) {
    const Vec3 rel = s.center - box.center;
    Vec3 closest = box.center;
    float local[3];
    bool inside = true;
    // Clamping the centre to the box along each of its axes gives the box's nearest point. A value
    // within range comes back unchanged, which is why the exact comparison can tell inside from
    // outside.
    for (int i = 0; i < 3; ++i) {
        local[i] = glm::dot(rel, box.axis[i]);
        const float c = std::clamp(local[i], -box.half[i], box.half[i]);
        if (c != local[i]) inside = false;
        closest += box.axis[i] * c;
    }
    const Vec3 diff = s.center - closest;
    const float d2 = glm::dot(diff, diff);
    if (d2 > s.radius * s.radius) return false;
    if (!inside) {
        const float len = std::sqrt(d2);
        // A centre just outside the surface leaves a difference too short to normalise; the box's
        // second axis stands in.
        normal = len > kParallel ? diff / len : box.axis[1];
        depth = s.radius - len;
        return true;
    }
    // The centre is inside the box: leave through the nearest face.
    int best = 0;
    float bestGap = box.half[0] - std::abs(local[0]);
    for (int i = 1; i < 3; ++i) {
        const float gap = box.half[i] - std::abs(local[i]);
        if (gap < bestGap) {
            bestGap = gap;
            best = i;
        }
    }
    // Points out of the face on the side where the centre lies; a centre exactly in the middle
    // goes to the positive side.
    normal = box.axis[best] * (local[best] < 0 ? -1.0f : 1.0f);
    // The sphere has to clear the face with its whole radius. With half size 1, centre at 0.8 and
    // radius 0.5, the gap is 0.2 and the depth 0.7.
    depth = s.radius + bestGap;
    return true;
}

// Separating-axis test of two oriented boxes: the 3 + 3 face axes and the 9 edge cross products.
bool BoxBox(const WorldShape& a, const WorldShape& b, Vec3& normal, float& depth) {
    const Vec3 t = b.center - a.center;
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axis[i], b.axis[j]);
            absR[i][j] = std::abs(r[i][j]);
        }
    // Starts above any expected overlap, so the first axis that fails to separate the boxes sets
    // both results. When the boxes turn out to be apart, normal and depth may hold leftovers from
    // earlier axes and must not be used.
    depth = 1e30f;
    // Takes a unit axis, the reach of each box along it and the distance of the centres. Reaches 1
    // and 1 at distance 1.5 overlap by 0.5; at distance 2.5 the gap is -0.5, which proves the
    // boxes apart and ends the test. The smallest overlap wins, and on a tie the earlier axis
    // stays, so faces go before edges. The sign of the distance turns the normal from a towards b.
    auto consider = [&](const Vec3& axis, float ra, float rb, float dist) {
        const float gap = ra + rb - std::abs(dist);
        if (gap < 0) return false;
        if (gap < depth) {
            depth = gap;
            normal = dist < 0 ? -axis : axis;
        }
        return true;
    };
    for (int i = 0; i < 3; ++i) {
        // Reach of b along a face axis of a: each half size weighted by how far its axis leans
        // that way.
        const float rb = b.half[0] * absR[i][0] + b.half[1] * absR[i][1] + b.half[2] * absR[i][2];
        if (!consider(a.axis[i], a.half[i], rb, glm::dot(t, a.axis[i]))) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = a.half[0] * absR[0][j] + a.half[1] * absR[1][j] + a.half[2] * absR[2][j];
        if (!consider(b.axis[j], ra, b.half[j], glm::dot(t, b.axis[j]))) return false;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            Vec3 l = glm::cross(a.axis[i], b.axis[j]);
            const float len = glm::length(l);
            if (len < kParallel) continue;  // parallel edges: covered by the face axes
            // Needed for the overlap to be a true length; otherwise a short cross product would
            // understate it and win over the face axes.
            l /= len;
            float ra = 0, rb = 0;
            for (int k = 0; k < 3; ++k) {
                ra += a.half[k] * std::abs(glm::dot(a.axis[k], l));
                rb += b.half[k] * std::abs(glm::dot(b.axis[k], l));
            }
            if (!consider(l, ra, rb, glm::dot(t, l))) return false;
        }
    return true;
}

bool Penetration(const WorldShape& a, const WorldShape& b, Vec3& normal, float& depth) {
    using K = WorldShape::Kind;
    if (a.kind == K::Box && b.kind == K::Box) return BoxBox(a, b, normal, depth);
    if (a.kind == K::Sphere && b.kind == K::Sphere) return SphereSphere(a, b, normal, depth);
    if (a.kind == K::Box) return BoxSphere(a, b, normal, depth);
    // BoxSphere wants the box first, so sphere against box runs swapped and the normal is turned
    // back to point from a to b.
    if (!BoxSphere(b, a, normal, depth)) return false;
    normal = -normal;
    return true;
}

// Ray against one shape; dir is unit length. Distance along the ray, and the surface normal.
bool RayShape(const WorldShape& s, const Vec3& origin, const Vec3& dir, float maxDistance, float& dist, Vec3& normal) {
    if (s.kind == WorldShape::Kind::Sphere) {
        const Vec3 m = origin - s.center;
        const float c = glm::dot(m, m) - s.radius * s.radius;
        // A ray starting in or on the sphere hits at once, with a normal facing back along the
        // ray.
        if (c <= 0) {
            dist = 0;
            normal = -dir;
            return true;
        }
        const float b = glm::dot(m, dir);
        // The origin is outside by now, so a ray heading away from the centre cannot hit.
        if (b > 0) return false;
        // Roots of t * t + 2 * b * t + c = 0, the form that holds for a unit direction. From 5
        // away straight at a sphere of radius 1, b = -5 and c = 24, so disc = 1 and the nearer
        // root is 5 - 1 = 4.
        const float disc = b * b - c;
        if (disc < 0) return false;
        dist = -b - std::sqrt(disc);
        if (dist > maxDistance) return false;
        normal = glm::normalize(origin + dir * dist - s.center);
        return true;
    }
    // Slabs in the box's own frame.
    const Vec3 rel = origin - s.center;
    // The stretch of the ray still inside all slabs so far. Starting at 0 rejects boxes behind the
    // origin and leaves enterAxis at -1 when the ray begins inside.
    float tMin = 0, tMax = maxDistance;
    int enterAxis = -1;
    float enterSign = 1;
    for (int i = 0; i < 3; ++i) {
        const float o = glm::dot(rel, s.axis[i]);
        const float d = glm::dot(dir, s.axis[i]);
        // Running along the slab, the ray never crosses its faces: it is either within them all
        // the way or misses the box.
        if (std::abs(d) < kParallel) {
            if (o < -s.half[i] || o > s.half[i]) return false;
            continue;
        }
        // Distances to the two faces. With half size 1, origin at -5 and direction +1 they are 4
        // and 6, entering by the negative face; a ray going the other way has them swapped and
        // enters by the positive one.
        float t1 = (-s.half[i] - o) / d, t2 = (s.half[i] - o) / d;
        float sign = -1;  // entering through the negative face
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        if (t1 > tMin) {
            tMin = t1;
            enterAxis = i;
            enterSign = sign;
        }
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return false;
    }
    dist = tMin;
    // With no face entered the ray began inside: distance 0 and a normal facing back, as for the
    // sphere.
    normal = enterAxis < 0 ? -dir : s.axis[enterAxis] * enterSign;
    return true;
}

void SetBounds(WorldShape& s) {
    if (s.kind == WorldShape::Kind::Sphere) {
        s.min = s.center - Vec3(s.radius);
        s.max = s.center + Vec3(s.radius);
        return;
    }
    Vec3 ext(0);
    // Sums how far each half axis reaches along the world axes. A box of half size 1 turned 45
    // degrees about z reaches about 0.707 + 0.707 = 1.414 in x and y.
    for (int i = 0; i < 3; ++i) ext += glm::abs(s.axis[i]) * s.half[i];
    s.min = s.center - ext;
    s.max = s.center + ext;
}

// The nearest enabled body on the object or its parents.
Body* FindBody(const SceneObject& g) {
    // The object itself comes first, so a body there takes precedence over one on a parent.
    for (const SceneObject* o = &g; o != nullptr; o = o->parent())
        for (const auto& c : o->components())
            if (auto* b = dynamic_cast<Body*>(c.get()); b != nullptr && b->isLive()) return b;
    return nullptr;
}

}  // namespace

// ------------------------------------------------------------------ colliders

Shape::Shape(const Shape& other) : Component(other), touchOnly(other.touchOnly), center(other.center) {}

// A registered shape uses the body cached by the module, which may write to the shape, hence the
// const_cast. Others search the parents on each call.
Body* Shape::attachedBody() const {
    if (registered_)
        if (Physics3D* m = engine().GetModule<Physics3D>()) return m->BodyOf(const_cast<Shape&>(*this));
    return FindBody(object());
}

// Built from the current pose at every call, past the shape cached for the step, so it is right
// between steps and for shapes that are not registered.
WorldShape Shape::worldShape() const {
    const Pose p = WorldPose(object());
    WorldShape s;
    ShapeFromPose(p.position, p.rotation, p.scale, s);
    SetBounds(s);
    return s;
}

void Shape::OnEnabled() { engine().RequireModule<Physics3D>().Register(*this); }

void Shape::OnDisabled() {
    if (Physics3D* m = engine().GetModule<Physics3D>()) m->Unregister(*this);
}

void Shape::Bind(ClassBinder<Shape>& b) {
    b.Field("touchOnly", &Shape::touchOnly);
    b.Field("center", &Shape::center);
}

void BoxShape::ShapeFromPose(const Vec3& position, const Quat& rotation, const Vec3& scale, WorldShape& out) const {
    out.kind = WorldShape::Kind::Box;
    out.center = position + rotation * (scale * center);
    const glm::mat3 m = glm::mat3_cast(rotation);
    out.axis[0] = m[0];
    out.axis[1] = m[1];
    out.axis[2] = m[2];
    // The size is the full edge length: size 2 at scale 3 gives a half size of 3. Taking the
    // absolute value keeps mirrored objects from getting negative half sizes, which would break
    // the clamp in BoxSphere.
    out.half = glm::abs(size * scale) * 0.5f;
}

void BoxShape::Bind(ClassBinder<BoxShape>& b) {
    b.Base<Shape>();
    b.Field("size", &BoxShape::size);
}

void SphereShape::ShapeFromPose(const Vec3& position, const Quat& rotation, const Vec3& scale, WorldShape& out) const {
    out.kind = WorldShape::Kind::Sphere;
    out.center = position + rotation * (scale * center);
    const Vec3 s = glm::abs(scale);
    // A sphere stays a sphere under uneven scale by taking the largest factor: radius 0.5 at scale
    // (1, 2, -3) becomes 1.5.
    out.radius = std::abs(radius) * std::max(s.x, std::max(s.y, s.z));
}

void SphereShape::Bind(ClassBinder<SphereShape>& b) {
    b.Base<Shape>();
    b.Field("radius", &SphereShape::radius);
}

// ------------------------------------------------------------------ rigid bodies

Body::Body(const Body& other)
    : Component(other),
      velocity(other.velocity),
      angularVelocity(other.angularVelocity),
      mass(other.mass),
      damping(other.damping),
      angularDamping(other.angularDamping),
      isDriven(other.isDriven),
      fallsWithGravity(other.fallsWithGravity) {}

// Only noted here; the next Integrate places the body, driven or not, and skips the velocity's
// movement for that step. A second call before then replaces the first.
void Body::MoveTo(const Vec3& p) {
    pendingPosition_ = p;
    hasPendingPosition_ = true;
}

void Body::TurnTo(const Quat& q) {
    pendingRotation_ = glm::normalize(q);
    hasPendingRotation_ = true;
}

// Force and Acceleration gather until the next Integrate, which applies them over dt and clears
// them, so a lasting force has to be pushed before every step. Impulse and SpeedChange alter the
// velocity at once. At mass 2 and dt 0.02, a Force of 10 adds 0.1 to the speed and an Impulse of
// 10 adds 5.
void Body::Push(const Vec3& force, PushKind mode) {
    // A zero or negative mass is raised to a tiny positive one, so the divisions below stay
    // finite.
    const float m = mass > 1e-6f ? mass : 1e-6f;
    switch (mode) {
        case PushKind::Force:
            accumulatedAcceleration_ += force / m;
            break;
        case PushKind::Acceleration:
            accumulatedAcceleration_ += force;
            break;
        case PushKind::Impulse:
            velocity += force / m;
            break;
        case PushKind::SpeedChange:
            velocity += force;
            break;
    }
}

void Body::OnEnabled() { engine().RequireModule<Physics3D>().Register(*this); }

void Body::OnDisabled() {
    if (Physics3D* m = engine().GetModule<Physics3D>()) m->Unregister(*this);
}

void Body::Bind(ClassBinder<Body>& b) {
    b.OnePerObject();
    b.Field("velocity", &Body::velocity);
    b.Field("angularVelocity", &Body::angularVelocity);
    b.Field("mass", &Body::mass);
    b.Field("damping", &Body::damping);
    b.Field("angularDamping", &Body::angularDamping);
    b.Field("isDriven", &Body::isDriven);
    b.Field("fallsWithGravity", &Body::fallsWithGravity);
}

// ------------------------------------------------------------------ the module

Physics3D& Physics3D::Of(Engine& engine) { return engine.RequireModule<Physics3D>(); }

void Physics3D::Register(Shape& c) {
    if (c.registered_) return;
    c.registered_ = true;
    c.bodyStamp_ = 0;
    colliders_.push_back(&c);
}

void Physics3D::Unregister(Shape& c) {
    if (!c.registered_) return;
    c.registered_ = false;
    std::erase(colliders_, &c);
}

void Physics3D::Register(Body& b) {
    if (b.registered_) return;
    b.registered_ = true;
    bodies_.push_back(&b);
    // Makes the body cached on every shape out of date at once; BodyOf searches again when next
    // asked.
    ++bodyStamp_;
}

void Physics3D::Unregister(Body& b) {
    if (!b.registered_) return;
    b.registered_ = false;
    std::erase(bodies_, &b);
    ++bodyStamp_;
}

void Physics3D::ObjectDestroyed(SceneObject& o) {
    // The components unregister as they are disabled; this only guards against a missed one. The
    // lists hold what is enabled, usually far fewer than the objects an unload frees, so they are
    // searched rather than the object's components cast.
    auto owned = [&](auto* part) {
        if (&part->object() != &o) return false;
        // Cleared so that a later Unregister of the same part does nothing.
        part->registered_ = false;
        return true;
    };
    std::erase_if(colliders_, owned);
    std::erase_if(bodies_, owned);
    // Shapes may have cached a body of this object; the new stamp keeps BodyOf from returning it.
    ++bodyStamp_;
}

Body* Physics3D::BodyOf(Shape& c) {
    const SceneObject& g = c.object();
    // The cached answer, null included, holds while the list of bodies and the object's direct
    // parent are the same.
    if (c.bodyStamp_ != bodyStamp_ || c.bodyParent_ != g.parent()) {
        c.body_ = FindBody(g);
        c.bodyStamp_ = bodyStamp_;
        c.bodyParent_ = g.parent();
    }
    return c.body_;
}

void Physics3D::PhysicsStep(float dt) {
    // Pairs whose collider was destroyed end without a report: there is nothing left to name.
    std::erase_if(contacts_, [](const Contact& c) { return !c.a || !c.b; });
    Integrate(dt);
    RefreshShapes();
    if (resolveSolidContacts) ResolveSolids();
    FindTriggerPairs();
    Dispatch();
}

void Physics3D::Integrate(float dt) {
    for (Body* b : bodies_) {
        Transform& t = b->transform();
        if (!b->isDriven) {
            Vec3 accel = b->accumulatedAcceleration_;
            if (b->fallsWithGravity) accel += gravity;
            // Velocity is updated before position, so the movement uses the new speed. From rest
            // under an acceleration of -10 with dt 0.1, the speed becomes -1 and the body moves by
            // -0.1 in the same step.
            b->velocity += accel * dt;
            // Dividing keeps the factor between 0 and 1 however strong the damping: 100 at dt 0.02
            // gives 1/3, where 1 - 100 * 0.02 = -1 would reverse the motion.
            if (b->damping > 0) b->velocity *= 1.0f / (1.0f + b->damping * dt);
            if (b->angularDamping > 0) b->angularVelocity *= 1.0f / (1.0f + b->angularDamping * dt);
        }
        // Cleared for driven bodies too, so pushes made meanwhile do not burst out when a body
        // stops being driven.
        b->accumulatedAcceleration_ = Vec3(0);
        if (b->hasPendingPosition_) {
            t.SetPosition(b->pendingPosition_);
            b->hasPendingPosition_ = false;
        } else if (!b->isDriven && (b->velocity.x != 0 || b->velocity.y != 0 || b->velocity.z != 0)) {
            t.SetPosition(t.position() + b->velocity * dt);
        }
        if (b->hasPendingRotation_) {
            t.SetRotation(b->pendingRotation_);
            b->hasPendingRotation_ = false;
        } else if (!b->isDriven) {
            const float w = glm::length(b->angularVelocity);
            // The vector's direction is the axis and its length the rate of turn. Multiplying from
            // the left turns about the world's axes rather than the body's own.
            if (w > 1e-6f) t.SetRotation(math::RotationAbout(w * dt, b->angularVelocity / w) * t.rotation());
        }
    }
}

void Physics3D::RefreshShapes() {
    moving_.clear();
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        Shape& c = *colliders_[i];
        // A collider marked for destruction takes part in nothing: its contacts end with an exit
        // while both sides still exist.
        c.live_ = RefreshShape(c);
        // BodyOf also fills body_, which the next two stages read directly for live shapes. The
        // indices kept here stay valid through those stages because no component is called until
        // Dispatch, which does not use them.
        if (c.live_ && BodyOf(c) != nullptr) moving_.push_back(i);
    }
}

bool Physics3D::RefreshShape(Shape& c) {
    const Vec3 extent = c.Extent();
    // A change of centre or size gives the transform no new version, so these are compared by
    // value.
    const bool sameSize = c.hasShape_ && c.keyCenter_ == c.center && c.keyExtent_ == extent;
    // Nothing in the collider's whole tree took a version since: one integer for all of it.
    if (const SceneObject* root = c.root_.get(); sameSize && root != nullptr && root->transform().treeVersion() <= c.shapeVersion_)
        return !c.doomed_;

    // Else one walk up the parents: whether any of them awaits destruction or took a version.
    bool doomed = false, moved = false;
    const SceneObject* root = nullptr;
    for (const SceneObject* g = &c.object(); g != nullptr; g = g->parent()) {
        doomed = doomed || g->IsDestroyPending();
        // Versions are compared with one number for the whole chain, since LatestVersion is shared
        // by all transforms.
        moved = moved || g->transform().version() > c.shapeVersion_;
        root = g;
    }
    if (!sameSize || moved) {
        const Pose p = WorldPose(c.object());
        c.ShapeFromPose(p.position, p.rotation, p.scale, c.shape_);
        SetBounds(c.shape_);
        c.hasShape_ = true;
        c.keyCenter_ = c.center;
        c.keyExtent_ = extent;
    }
    // The shape (made now, or found still right) holds for every version taken so far.
    c.shapeVersion_ = Transform::LatestVersion();
    c.doomed_ = doomed;
    if (c.root_.get() != root) c.root_ = root;
    return !doomed;
}

// One pass over the pairs, each correction visible to the pairs after it. Pushes follow list
// order, and an overlap reopened by a later pair waits for the next step.
void Physics3D::ResolveSolids() {
    for (std::size_t ia : moving_) {
        Shape& a = *colliders_[ia];
        // Not null: moving_ holds only shapes with a body.
        Body* ba = a.body_;
        if (a.touchOnly || ba->isDriven) continue;
        for (std::size_t ib = 0; ib < colliders_.size(); ++ib) {
            Shape& b = *colliders_[ib];
            if (ib == ia || b.touchOnly || !b.live_) continue;
            Body* bb = b.body_;
            if (bb == ba) continue;
            // Two dynamic bodies are both walked by the outer loop, so their pair must be taken
            // once. A driven or bodiless partner never takes the outer side here, so it must be
            // handled whatever its index.
            const bool bothDynamic = bb != nullptr && !bb->isDriven;
            if (bothDynamic && ib < ia) continue;  // met from the other side already
            if (!BoundsOverlap(a.shape_, b.shape_)) continue;
            Vec3 n;
            float depth = 0;
            if (!Penetration(a.shape_, b.shape_, n, depth) || depth < kMinPush) continue;
            // Two dynamic bodies take half each, whatever their masses; against anything else the
            // dynamic one takes it all. A depth of 0.2 moves them 0.1 each, or one by 0.2.
            const float share = bothDynamic ? 0.5f : 1.0f;
            Body* moved[2] = {ba, bothDynamic ? bb : nullptr};
            ba->transform().SetPosition(ba->transform().position() - n * (depth * share));
            // Closing speed along the normal; a pair already separating keeps its velocities.
            // Removing just this part stops the approach without a bounce and leaves sliding
            // alone. At 4 against a standing dynamic body both end at 2; against a wall the speed
            // into it becomes 0.
            const float vn = glm::dot(ba->velocity - (bb != nullptr ? bb->velocity : Vec3(0)), n);
            if (vn > 0) ba->velocity -= n * (vn * share);
            if (bothDynamic) {
                bb->transform().SetPosition(bb->transform().position() + n * (depth * share));
                if (vn > 0) bb->velocity += n * (vn * share);
            }
            // The moved bodies' colliders take their new places before the next pair is tested.
            for (Shape* c : colliders_)
                if (c->live_ && (c->body_ == moved[0] || (moved[1] != nullptr && c->body_ == moved[1]))) RefreshShape(*c);
        }
    }
}

void Physics3D::FindTriggerPairs() {
    // Contacts found again below are marked seen; the rest have ended, including those whose shape
    // was disabled or awaits destruction.
    for (Contact& c : contacts_) c.seen = false;
    for (std::size_t ia : moving_) {
        Shape& a = *colliders_[ia];
        Body* ba = a.body_;
        for (std::size_t ib = 0; ib < colliders_.size(); ++ib) {
            if (ib == ia) continue;
            Shape& b = *colliders_[ib];
            // Two solid shapes make no contact; at least one side has to be touchOnly.
            if (!a.touchOnly && !b.touchOnly) continue;
            if (!b.live_) continue;
            Body* bb = b.body_;
            if (bb == ba) continue;
            // Unlike in ResolveSolids, driven bodies count here, as a live shape with any body is
            // in moving_.
            if (bb != nullptr && ib < ia) continue;  // both move: the pair is met once
            if (!BoundsOverlap(a.shape_, b.shape_) || !Overlap(a.shape_, b.shape_)) continue;
            // Matched in either order, because disabling and enabling a shape moves it to the end
            // of the list and can swap the sides.
            Contact* found = nullptr;
            for (Contact& c : contacts_)
                if ((c.rawA == &a && c.rawB == &b) || (c.rawA == &b && c.rawB == &a)) {
                    found = &c;
                    break;
                }
            if (found != nullptr) {
                found->seen = true;
                continue;
            }
            Contact c;
            c.a = &a;
            c.b = &b;
            c.rawA = &a;
            c.rawB = &b;
            c.state = ContactState::New;
            c.seen = true;
            contacts_.push_back(std::move(c));
        }
    }
    for (Contact& c : contacts_)
        if (!c.seen) c.state = ContactState::Gone;
}

void Physics3D::Dispatch() {
    // Callbacks may enable or disable colliders and bodies (that changes only the lists) but
    // never the contacts, so they are walked by index and re-checked for life at each call.
    const std::size_t n = contacts_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Contact& c = contacts_[i];
        const int kind = c.state == ContactState::New ? 0 : (c.state == ContactState::Staying ? 1 : 2);
        Notify(c, kind);
    }
    // Ended pairs go only after their end was reported. A pair thus gets a begin in its first
    // step, a stay in each later one and an end in the step that finds it apart.
    std::erase_if(contacts_, [](const Contact& c) { return c.state == ContactState::Gone || !c.a || !c.b; });
    for (Contact& c : contacts_) c.state = ContactState::Staying;
}

void Physics3D::Notify(Contact& contact, int kind) {
    // Returns false once either shape is gone, which stops all further calls for this contact, as
    // the references passed on would dangle.
    auto sendTo = [&](SceneObject& g, Shape& other) {
        const auto& comps = g.components();
        // Walked by index with the size read anew, since a callback may add components to the
        // object.
        for (std::size_t i = 0; i < comps.size(); ++i) {
            Component* comp = comps[i].get();
            if (!comp->isLive()) continue;
            switch (kind) {
                case 0:
                    comp->OnTouchBegin(other);
                    break;
                case 1:
                    comp->OnTouchStay(other);
                    break;
                default:
                    comp->OnTouchEnd(other);
                    break;
            }
            if (!contact.a || !contact.b) return false;
        }
        return true;
    };
    auto side = [&](Shape& self, Shape& other) {
        SceneObject& own = self.object();
        Body* body = BodyOf(self);
        SceneObject* bodyObject = body != nullptr ? &body->object() : nullptr;
        if (!sendTo(own, other)) return false;
        // A body on a parent hears of the touch as well; one on the shape's own object was reached
        // by the first call.
        if (bodyObject != nullptr && bodyObject != &own && !sendTo(*bodyObject, other)) return false;
        return true;
    };
    Shape* a = contact.a.get();
    Shape* b = contact.b.get();
    if (a == nullptr || b == nullptr) return;
    if (!side(*a, *b)) return;
    if (!contact.a || !contact.b) return;
    side(*b, *a);
}

bool Physics3D::Overlap(const WorldShape& a, const WorldShape& b) {
    Vec3 n;
    float d = 0;
    return Penetration(a, b, n, d);
}

bool Physics3D::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RayHit& hit, bool hitTriggers) const {
    const float len = glm::length(direction);
    // A zero direction has no unit vector; both cases leave hit untouched, as does a miss.
    if (len < kParallel || maxDistance < 0) return false;
    const Vec3 dir = direction / len;
    bool any = false;
    float best = maxDistance;
    for (Shape* c : colliders_) {
        if (!hitTriggers && c->touchOnly) continue;
        const WorldShape s = c->worldShape();
        float dist = 0;
        Vec3 normal;
        // The best distance so far is the limit, so farther shapes drop out early. On equal
        // distances the shape registered first is kept.
        if (!RayShape(s, origin, dir, best, dist, normal)) continue;
        if (any && dist >= best) continue;
        any = true;
        best = dist;
        hit.collider = c;
        hit.distance = dist;
        hit.point = origin + dir * dist;
        hit.normal = normal;
    }
    return any;
}

// Counts touchOnly shapes as hits too.
bool Physics3D::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance) const {
    RayHit hit;
    return Raycast(origin, direction, maxDistance, hit, true);
}

TQ_REGISTER(Shape);
TQ_REGISTER(BoxShape);
TQ_REGISTER(SphereShape);
TQ_REGISTER(Body);

}  // namespace tq
