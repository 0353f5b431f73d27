#include "engine/physics2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <span>
#include <unordered_map>
#include <utility>

namespace tq {

namespace {

constexpr float kScale = Physics2D::kUnitsPerMetre;
constexpr float kPi = 3.14159265358979323846f;
constexpr double kPiD = 3.14159265358979323846;
constexpr float kPoseEpsilon = 1e-5f;   // metres: smaller moves of an object are not synced
constexpr float kAngleEpsilon = 1e-5f;  // radians
constexpr float kKeyEpsilon = 1e-6f;    // shape changes smaller than this keep the fixtures
constexpr float kBoxSlack = 1e-3f;     // metres around a fixture's box in the contact search
constexpr float kDriveSlack = 1e-6f;    // metres and radians a driven body may end its step off its target
constexpr float kMinArea = 1e-6f;       // m²: smaller polygon pieces are dropped
constexpr float kWeldDistance = b2_linearSlop;
constexpr float kMaxRayLength = 1e6f;  // scene units
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

b2Vec2 ToB2(Vec2 v) { return {v.x / kScale, v.y / kScale}; }
Vec2 FromB2(b2Vec2 v) { return {v.x * kScale, v.y * kScale}; }

// Into [-pi, pi]; most angles already are, and std::remainder is slow.
float WrapAngle(float a) { return a >= -kPi && a <= kPi ? a : std::remainder(a, 2.0f * kPi); }

// The angle of an object about the z axis: where its x axis points in the x-y plane.
float ZAngle(const Quat& q) {
    const Vec3 r = q * Vec3(1, 0, 0);
    return std::atan2(r.y, r.x);
}

bool Finite(b2Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// ---------------------------------------------------------------- values held within the limits

using Limits = Physics2DLimits;
constexpr float kMaxMetres = Limits::kMaxCoordinate / kScale;  // where bodies and shapes may lie

// A value held within [lo, hi]; `fallback` when it is not a finite number.
float Held(float x, float lo, float hi, float fallback) { return std::isfinite(x) ? std::clamp(x, lo, hi) : fallback; }
b2Vec2 Held(b2Vec2 v, float limit) { return {Held(v.x, -limit, limit, 0), Held(v.y, -limit, limit, 0)}; }
Vec2 Held(Vec2 v, float limit) { return {Held(v.x, -limit, limit, 0), Held(v.y, -limit, limit, 0)}; }
float HeldMass(float kg) { return kg > 0 ? Held(kg, Limits::kMinMass, Limits::kMaxMass, 1) : 1.0f; }
bool InWorld(b2Vec2 v) { return Finite(v) && std::fabs(v.x) <= kMaxMetres && std::fabs(v.y) <= kMaxMetres; }

b2BodyType ToB2(BodyType2D t) {
    switch (t) {
        case BodyType2D::Dynamic:
            return b2_dynamicBody;
        case BodyType2D::Kinematic:
            return b2_kinematicBody;
        case BodyType2D::Static:
            break;
    }
    return b2_staticBody;
}

// An object being destroyed, or inside one, receives no more contact calls.
bool Doomed(const GameObject& g) {
    for (const GameObject* o = &g; o != nullptr; o = o->parent())
        if (o->IsDestroyPending()) return true;
    return false;
}

// ---------------------------------------------------------------- convex pieces of an outline

using Outline = std::vector<b2Vec2>;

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

// One convex piece of a collider in its body's frame, in metres.
struct Piece {
    bool circle = false;
    b2Vec2 center{0, 0};
    float radius = 0;
    Outline points;
};

}  // namespace

// ---------------------------------------------------------------- records

namespace detail {

struct World2D;

// The local pose of one object, bitwise: position, rotation, scale; and the transform's version
// when the pose was last found to be this one (while it stays, so does the pose).
struct LocalPose2D {
    const GameObject* object = nullptr;
    std::uint64_t version = 0;
    float pose[10] = {};
};

struct Shape2DRecord {
    std::uint64_t id = 0;
    Ref<Shape2D> collider;
    Body2DRecord* body = nullptr;
    std::vector<b2Fixture*> fixtures;
    std::vector<float> key;  // what the fixtures were built from
    // What the key was last worked out from: the collider's settings, the local pose of every
    // object from the collider's own up to its body's object (not included), and the poses of the
    // body's object and those above it, which the body keeps for all its colliders (its
    // upperGeneration when the key was worked out). While all of it stands, the key would come out
    // the same, so a sync skips working it out.
    std::vector<LocalPose2D> keyPoses;
    ShapeGeometry2D keyShape;
    float keyTrigger = 0, keyFriction = 0, keyBounciness = 0;
    std::uint64_t keyUpperGeneration = 0;
    std::uint64_t keyBodyGeneration = 0;  // the module's body generation when `body` was found
};

struct Body2DRecord {
    std::uint64_t id = 0;
    Ref<Body2D> rb;                          // empty for the static body of colliders without a Body2D
    Ref<GameObject> object;                  // the object the body follows
    const GameObject* implicitOf = nullptr;  // set for those static bodies
    World2D* world = nullptr;
    b2Body* body = nullptr;
    std::vector<Shape2DRecord*> colliders;
    // settings as applied to the Box2D body
    BodyType2D type = BodyType2D::Static;
    float gravityScale = 1, damping = 0, angularDamping = 0, mass = 1;
    bool freezeRotation = false, simulated = true;
    bool massDirty = true;
    // the pose last taken from or written to the object (metres, radians)
    b2Vec2 lastPos{0, 0};
    float lastAngle = 0;
    // a kinematic body driven to its object over one step
    bool driven = false;
    b2Vec2 targetPos{0, 0};
    float targetAngle = 0;
    b2Vec2 savedVelocity{0, 0};
    float savedAngularVelocity = 0;
    Vec2 stepVelocity{0, 0};  // units per second going into the last step (the approach speed)
    // In a still world the Box2D body is not moved each step: its pose is kept here (metres,
    // radians) and given to the body before anything asks Box2D (see World2D::still).
    bool deferred = false;
    b2Vec2 deferredPos{0, 0};
    float deferredAngle = 0;
    b2Rot deferredRot{0};
    // The local poses of the object and its parents when its pose was last compared with the
    // body's: while they stand, the object has not moved since.
    std::vector<LocalPose2D> syncPoses;
    // The local poses of the object and those above it as its colliders' outlines were worked out
    // against, checked once a sync (upperRound). They may move, and turn about z, when none of
    // them turns about another axis or (above the object) scales x and y apart, nor changes its
    // scale (upperRigid): the colliders then move with their body, and their shapes in the body's
    // frame stay what they were (a turning wheel carries its pieces). Any other change takes the
    // poses again under a new upperGeneration, and every collider of the body works its key out.
    std::vector<LocalPose2D> upperPoses;
    bool upperRigid = false;
    std::uint64_t upperGeneration = 0, upperRound = 0;
};

// Records by id, in id order. Ids only grow, so a new record goes last; the records are walked
// several times every step, so they sit in one array rather than a tree.
template <typename Record>
class IdTable {
public:
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    Record* Find(std::uint64_t id) const {
        auto it = Lower(id);
        return it != items_.end() && (*it)->id == id ? it->get() : nullptr;
    }
    Record& Add(std::unique_ptr<Record> r) {
        items_.push_back(std::move(r));
        return *items_.back();
    }
    void Erase(std::uint64_t id) {
        auto it = Lower(id);
        if (it != items_.end() && (*it)->id == id) items_.erase(it);
    }

private:
    std::vector<std::unique_ptr<Record>> items_;
    auto Lower(std::uint64_t id) const {
        return std::lower_bound(items_.begin(), items_.end(), id, [](const auto& r, std::uint64_t v) { return r->id < v; });
    }
};

using PairKey = std::pair<std::uint64_t, std::uint64_t>;

struct PairState {
    Ref<Shape2D> a, b;
    bool trigger = false;
};

struct World2D {
    Scene* scene = nullptr;
    std::unique_ptr<b2World> world;
    // No simulated dynamic body: a Box2D step would only move the kinematic bodies and keep the
    // broad phase up to date for nothing, so the step moves them itself, and contacts are found
    // by testing the moving fixtures against all others. Set at the start of each step.
    bool still = false;
    // Stepped on real time (Physics2D::RealTimeStep) instead of game time (PhysicsStep).
    bool realTime = false;
    std::vector<std::pair<PairKey, PairState>> pairs;  // touching pairs as last reported, in key order
};

}  // namespace detail

using detail::Body2DRecord;
using detail::PairKey;
using detail::PairState;
using detail::Shape2DRecord;
using detail::World2D;

namespace {

enum class Phase { Enter, Stay, Exit };

struct ContactEvent {
    Scene* scene = nullptr;
    PairKey key{0, 0};
    Phase phase = Phase::Enter;
    bool trigger = false;
    Ref<Shape2D> a, b;
    Ref<Body2D> rbA, rbB;
    Vec2 velocityA{0, 0}, velocityB{0, 0};
    std::uint32_t firstPoint = 0, pointCount = 0;  // in the step's list of points; normals from a towards b
};

Shape2DRecord* RecordOf(b2Fixture* f) { return reinterpret_cast<Shape2DRecord*>(f->GetUserData().pointer); }

// Whether two fixtures touch: overlap for triggers, a contact manifold for solids (then the
// contact points, normals from a towards b, are appended).
bool Touching(const b2Fixture* fa, const b2Transform& xa, const b2Fixture* fb, const b2Transform& xb, bool sensor,
              std::vector<ContactPoint2D>* points) {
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

}  // namespace

// ---------------------------------------------------------------- the module's state

struct Physics2D::Impl {
    Physics2D& owner;
    std::vector<std::unique_ptr<World2D>> worlds;
    detail::IdTable<Body2DRecord> bodies;
    std::unordered_map<const GameObject*, Body2DRecord*> implicitBodies;
    detail::IdTable<Shape2DRecord> colliders;
    std::uint64_t nextId = 1;
    // Counts the Body2D components that came or went: a collider's body is found again after one.
    std::uint64_t bodyGeneration = 0;

    explicit Impl(Physics2D& o) : owner(o) {}

    ~Impl() {
        // Bodies go with their worlds; the records only point into them.
        for (auto& b : bodies) b->body = nullptr;
        worlds.clear();
    }

    World2D* FindWorld(const Scene* s) {
        for (auto& w : worlds)
            if (w->scene == s) return w.get();
        return nullptr;
    }

    World2D& WorldFor(Scene* s) {
        if (World2D* w = FindWorld(s)) return *w;
        auto w = std::make_unique<World2D>();
        w->scene = s;
        w->world = std::make_unique<b2World>(ToB2(owner.gravity_));
        // Contacts are evaluated every step whatever the bodies do, and bodies whose contacts
        // the game counts must keep reacting: nothing sleeps.
        w->world->SetAllowSleeping(false);
        worlds.push_back(std::move(w));
        return *worlds.back();
    }

    // ---- bodies

    void DestroyBox2DBody(Body2DRecord& b) {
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

    // Removes a body record; its colliders wait to be attached again at the next sync.
    void EraseBody(Body2DRecord& b) {
        ++bodyGeneration;
        DestroyBox2DBody(b);
        for (Shape2DRecord* c : b.colliders) c->body = nullptr;
        b.colliders.clear();
        if (b.implicitOf != nullptr) implicitBodies.erase(b.implicitOf);
        if (Body2D* rb = b.rb.get(); rb != nullptr && rb->record_.p == &b) rb->record_.p = nullptr;
        bodies.Erase(b.id);
    }

    struct Settings {
        BodyType2D type = BodyType2D::Static;
        float gravityScale = 1, damping = 0, angularDamping = 0, mass = 1;
        bool freezeRotation = false, simulated = true;
    };

    static Settings Desired(const Body2DRecord& b) {
        Settings s;
        if (const Body2D* rb = b.rb.get()) {
            s.type = rb->bodyType;
            s.gravityScale = Held(rb->gravityScale, -Limits::kMaxGravityScale, Limits::kMaxGravityScale, 1);
            s.damping = Held(rb->damping, 0, Limits::kMaxDamping, 0);
            s.angularDamping = Held(rb->angularDamping, 0, Limits::kMaxDamping, 0);
            s.mass = HeldMass(rb->mass);
            s.freezeRotation = rb->freezeRotation;
            s.simulated = rb->simulated;
        }
        return s;
    }

    // Makes the Box2D body exist in the world of its object's scene, with the current settings.
    void EnsureBody(Body2DRecord& b) {
        GameObject* o = b.object.get();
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
            def.position = Held(ToB2(Vec2(p.x, p.y)), kMaxMetres);
            def.angle = std::isfinite(angle) ? angle : 0.0f;
            def.fixedRotation = s.freezeRotation;
            def.gravityScale = s.gravityScale;
            def.linearDamping = std::max(0.0f, s.damping);
            def.angularDamping = std::max(0.0f, s.angularDamping);
            def.enabled = s.simulated;
            def.allowSleep = false;
            if (rb != nullptr && s.type != BodyType2D::Static) {
                def.linearVelocity = ToB2(Held(rb->velocity_, Limits::kMaxSpeed));
                def.angularVelocity = Held(rb->angularVelocity_, -Limits::kMaxSpeed, Limits::kMaxSpeed, 0) * math::kDeg2Rad;
            }
            def.userData.pointer = reinterpret_cast<std::uintptr_t>(&b);
            b.body = w.world->CreateBody(&def);
            b.type = s.type;
            b.gravityScale = s.gravityScale;
            b.damping = s.damping;
            b.angularDamping = s.angularDamping;
            b.freezeRotation = s.freezeRotation;
            b.simulated = s.simulated;
            b.mass = s.mass;
            b.massDirty = true;
            b.lastPos = def.position;
            b.lastAngle = def.angle;
            b.syncPoses.clear();
            return;
        }
        b2Body* body = b.body;
        if (s.type != b.type) {
            body->SetType(ToB2(s.type));
            b.type = s.type;
            b.massDirty = true;
        }
        if (s.gravityScale != b.gravityScale) body->SetGravityScale(b.gravityScale = s.gravityScale);
        if (s.damping != b.damping) body->SetLinearDamping(std::max(0.0f, b.damping = s.damping));
        if (s.angularDamping != b.angularDamping) body->SetAngularDamping(std::max(0.0f, b.angularDamping = s.angularDamping));
        if (s.freezeRotation != b.freezeRotation) {
            body->SetFixedRotation(b.freezeRotation = s.freezeRotation);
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
    static void ApplyMass(Body2DRecord& b) {
        if (b.body == nullptr || !b.massDirty) return;
        b.massDirty = false;
        if (b.body->GetType() != b2_dynamicBody) return;
        double area = 0, cx = 0, cy = 0, inertia = 0;  // inertia about the body's origin, per unit density
        for (const b2Fixture* f = b.body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            if (f->GetType() == b2Shape::e_circle) {
                const auto* c = static_cast<const b2CircleShape*>(f->GetShape());
                const double r = c->m_radius, a = kPiD * r * r, x = c->m_p.x, y = c->m_p.y;
                area += a;
                cx += a * x;
                cy += a * y;
                inertia += a * (0.5 * r * r + x * x + y * y);
            } else if (f->GetType() == b2Shape::e_polygon) {
                const auto* p = static_cast<const b2PolygonShape*>(f->GetShape());
                // Triangles fanned from the first corner.
                const double sx = p->m_vertices[0].x, sy = p->m_vertices[0].y;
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
        md.center.SetZero();
        md.I = 0;
        if (area > 0 && std::isfinite(area) && std::isfinite(inertia)) {
            const double k = b.mass / area;
            md.center.Set(static_cast<float>(cx / area), static_cast<float>(cy / area));
            md.I = static_cast<float>(inertia * k);
            // The library takes the inertia about the origin and subtracts the centre's share in
            // floats; where that leaves too little (or the sum made no sense) the body does not turn.
            const float aboutCentre = md.I - md.mass * b2Dot(md.center, md.center);
            if (!Finite(md.center) || !std::isfinite(md.I) || !(aboutCentre > 1e-4f * md.I) || !(aboutCentre > 1e-30f)) md.I = 0;
        }
        b.body->SetMassData(&md);
    }

    // Brings one Body2D's body up to date at once (a type switch, a force in the same frame).
    void Refresh(Body2DRecord& b) {
        EnsureBody(b);
        ApplyMass(b);
    }

    // ---- colliders

    void DetachCollider(Shape2DRecord& c) {
        Body2DRecord* b = c.body;
        if (b != nullptr) {
            if (b->body != nullptr)
                for (b2Fixture* f : c.fixtures) b->body->DestroyFixture(f);
            std::erase(b->colliders, &c);
            b->massDirty = true;
            if (b->implicitOf != nullptr && b->colliders.empty()) EraseBody(*b);
        }
        c.body = nullptr;
        c.fixtures.clear();
        c.key.clear();
    }

    Body2DRecord& ImplicitBody(GameObject& o) {
        auto it = implicitBodies.find(&o);
        if (it != implicitBodies.end()) return *it->second;
        auto b = std::make_unique<Body2DRecord>();
        b->id = nextId++;
        b->object = Ref<GameObject>(&o);
        b->implicitOf = &o;
        Body2DRecord* raw = &bodies.Add(std::move(b));
        implicitBodies[&o] = raw;
        EnsureBody(*raw);
        return *raw;
    }

    Body2DRecord& ResolveBody(Shape2D& col) {
        if (Body2D* rb = col.attachedBody()) return *rb->record_.p;
        return ImplicitBody(col.gameObject());
    }

    // The collider's shape in its body's frame, and the key that tells when it changed.
    static std::vector<Piece> BuildPieces(const Shape2D& col, const ShapeGeometry2D& shape, const Body2DRecord& b,
                                          std::vector<float>& key) {
        std::vector<Piece> pieces;
        const Transform& ct = col.transform();
        const Transform& bt = b.object->transform();
        const Vec3 bp = bt.position();
        const float ba = ZAngle(bt.rotation());
        const float cs = std::cos(ba), sn = std::sin(ba);
        auto toBody = [&](Vec2 local) {
            const Vec3 w = ct.TransformPoint(Vec3(local.x, local.y, 0));
            const float dx = w.x - bp.x, dy = w.y - bp.y;
            return b2Vec2((cs * dx + sn * dy) / kScale, (-sn * dx + cs * dy) / kScale);
        };
        switch (shape.kind) {
            case ShapeGeometry2D::Kind::Circle: {
                const Vec3 s = ct.lossyScale();
                Piece p;
                p.circle = true;
                p.center = toBody(shape.center);
                p.radius = std::fabs(shape.radius) * std::max(std::fabs(s.x), std::fabs(s.y)) / kScale;
                if (p.radius > 0 && p.radius <= kMaxMetres && InWorld(p.center)) pieces.push_back(std::move(p));
                break;
            }
            case ShapeGeometry2D::Kind::Box: {
                const Vec2 h = shape.size * 0.5f;
                const Vec2 c = shape.center;
                Outline o{toBody(c + Vec2(-h.x, -h.y)), toBody(c + Vec2(h.x, -h.y)), toBody(c + Vec2(h.x, h.y)),
                          toBody(c + Vec2(-h.x, h.y))};
                for (Outline& piece : ConvexPieces(o)) pieces.push_back({false, {0, 0}, 0, std::move(piece)});
                break;
            }
            case ShapeGeometry2D::Kind::Polygon: {
                Outline o;
                for (const Vec2& v : shape.points) o.push_back(toBody(v));
                for (Outline& piece : ConvexPieces(o)) pieces.push_back({false, {0, 0}, 0, std::move(piece)});
                break;
            }
            case ShapeGeometry2D::Kind::None:
                break;
        }
        key.clear();
        key.push_back(col.touchOnly ? 1.0f : 0.0f);
        key.push_back(col.friction);
        key.push_back(col.bounciness);
        for (const Piece& p : pieces) {
            key.push_back(p.circle ? -1.0f : static_cast<float>(p.points.size()));
            key.push_back(p.center.x);
            key.push_back(p.center.y);
            key.push_back(p.radius);
            for (const b2Vec2& v : p.points) {
                key.push_back(v.x);
                key.push_back(v.y);
            }
        }
        return pieces;
    }

    static void CapturePose(const Transform& t, float out[10]) {
        const Vec3 p = t.localPosition(), sc = t.localScale();
        const Quat r = t.localRotation();
        const float v[10] = {p.x, p.y, p.z, r.w, r.x, r.y, r.z, sc.x, sc.y, sc.z};
        std::memcpy(out, v, sizeof v);
    }

    // Whether the level's local pose is bit for bit the captured one; `now` is filled when the
    // transform was written since (and the version is taken on when the values are the same).
    static bool PoseStands(detail::LocalPose2D& level, const Transform& t, float now[10]) {
        if (t.version() == level.version) return true;
        CapturePose(t, now);
        if (std::memcmp(now, level.pose, sizeof level.pose) != 0) return false;
        level.version = t.version();
        return true;
    }

    // Whether the object and its parents are the ones, with the local poses, captured in `chain`:
    // then its world pose is bit for bit what it was.
    static bool ChainStands(std::vector<detail::LocalPose2D>& chain, const GameObject& object) {
        std::size_t depth = 0;
        for (const GameObject* g = &object; g != nullptr; g = g->parent(), ++depth) {
            if (depth >= chain.size() || chain[depth].object != g) return false;
            float now[10];
            if (!PoseStands(chain[depth], g->transform(), now)) return false;
        }
        return depth == chain.size();
    }

    static void CaptureChain(std::vector<detail::LocalPose2D>& chain, const GameObject& object) {
        chain.clear();
        for (const GameObject* g = &object; g != nullptr; g = g->parent()) {
            detail::LocalPose2D& p = chain.emplace_back();
            p.object = g;
            p.version = g->transform().version();
            CapturePose(g->transform(), p.pose);
        }
    }

    // A captured pose: position 0-2, rotation w x y z 3-6, scale 7-9.
    static bool TurnsAboutZOnly(const float pose[10]) { return pose[4] == 0 && pose[5] == 0; }

    std::uint64_t syncRound = 0;  // counts the syncs

    // Checks, once a sync, the poses of a body's object and those above it against the ones its
    // colliders' outlines were worked out against, and takes them again when they no longer hold.
    void CheckUpper(Body2DRecord& b) const {
        if (b.upperRound == syncRound) return;
        b.upperRound = syncRound;
        const GameObject* object = b.object.get();
        if (object == nullptr) return;
        std::vector<detail::LocalPose2D>& chain = b.upperPoses;
        bool stands = !chain.empty();
        std::size_t depth = 0;
        for (const GameObject* g = object; g != nullptr && stands; g = g->parent(), ++depth) {
            if (depth >= chain.size() || chain[depth].object != g) {
                stands = false;
                break;
            }
            float now[10];
            if (PoseStands(chain[depth], g->transform(), now)) continue;
            // Moved or turned with the body: the same outlines when it keeps its scale and turns
            // about z only, to a pose the body can take. That pose is then the one kept: the checks
            // against it come out as they would against the first.
            stands = b.upperRigid && TurnsAboutZOnly(now) && std::memcmp(now + 7, chain[depth].pose + 7, 3 * sizeof(float)) == 0 &&
                     std::isfinite(now[0]) && std::isfinite(now[1]) && std::isfinite(now[3]) && std::isfinite(now[6]);
            if (!stands) break;
            std::memcpy(chain[depth].pose, now, sizeof now);
            chain[depth].version = g->transform().version();
        }
        if (stands && depth == chain.size()) return;
        CaptureChain(chain, *object);
        // Above the object: turns about z and scales alike in x and y only, so that a turn of the
        // body's object turns its colliders' outlines about the body and nothing else.
        b.upperRigid = TurnsAboutZOnly(chain[0].pose);
        for (std::size_t d = 1; d < chain.size() && b.upperRigid; ++d)
            b.upperRigid = TurnsAboutZOnly(chain[d].pose) && chain[d].pose[7] == chain[d].pose[8];
        ++b.upperGeneration;
    }

    // Whether the inputs of the collider's key are what they were when it was last worked out.
    bool KeyInputsStand(Shape2DRecord& c, const Shape2D& col) const {
        if (c.key.empty() || c.body == nullptr || c.keyTrigger != (col.touchOnly ? 1.0f : 0.0f) ||
            c.keyFriction != col.friction || c.keyBounciness != col.bounciness || !col.HasShape(c.keyShape))
            return false;
        CheckUpper(*c.body);
        if (c.keyUpperGeneration != c.body->upperGeneration || c.body->upperPoses.empty()) return false;
        // The objects below the body's, unmoved, and the last of them right under the body's.
        const GameObject* g = &col.gameObject();
        for (detail::LocalPose2D& level : c.keyPoses) {
            if (g == nullptr || level.object != g) return false;
            float now[10];
            if (!PoseStands(level, g->transform(), now)) return false;
            g = g->parent();
        }
        return g == c.body->upperPoses[0].object;
    }

    void CaptureKeyInputs(Shape2DRecord& c, const Shape2D& col, ShapeGeometry2D shape) const {
        c.keyPoses.clear();
        const GameObject* top = c.body != nullptr ? c.body->object.get() : nullptr;
        for (const GameObject* g = &col.gameObject(); g != nullptr && g != top; g = g->parent()) {
            detail::LocalPose2D& p = c.keyPoses.emplace_back();
            p.object = g;
            p.version = g->transform().version();
            CapturePose(g->transform(), p.pose);
        }
        if (c.body != nullptr) {
            CheckUpper(*c.body);
            c.keyUpperGeneration = c.body->upperGeneration;
        }
        c.keyShape = std::move(shape);
        c.keyTrigger = col.touchOnly ? 1.0f : 0.0f;
        c.keyFriction = col.friction;
        c.keyBounciness = col.bounciness;
    }

    static bool SameKey(const std::vector<float>& a, const std::vector<float>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!(std::fabs(a[i] - b[i]) <= kKeyEpsilon)) return false;
        return true;
    }

    void SyncCollider(Shape2DRecord& c) {
        Shape2D* col = c.collider.get();
        if (col == nullptr) return;
        // The collider's body is found again only when a body came or went since it was found, or
        // when the collider's object or a parent changed (then its key inputs do not stand either).
        if (c.body != nullptr && c.body->body != nullptr && c.keyBodyGeneration == bodyGeneration && KeyInputsStand(c, *col))
            return;
        ShapeGeometry2D shape = col->Shape();
        Body2DRecord& target = ResolveBody(*col);
        c.keyBodyGeneration = bodyGeneration;
        if (c.body != &target) {
            DetachCollider(c);
            c.body = &target;
            target.colliders.push_back(&c);
        }
        if (target.body == nullptr) return;
        if (KeyInputsStand(c, *col)) return;
        std::vector<float> key;
        std::vector<Piece> pieces = BuildPieces(*col, shape, target, key);
        CaptureKeyInputs(c, *col, std::move(shape));
        if (!c.fixtures.empty() || !c.key.empty()) {
            if (SameKey(key, c.key)) return;
        }
        for (b2Fixture* f : c.fixtures) target.body->DestroyFixture(f);
        c.fixtures.clear();
        c.key = std::move(key);
        target.massDirty = true;
        for (const Piece& p : pieces) {
            b2FixtureDef def;
            b2CircleShape circle;
            b2PolygonShape polygon;
            if (p.circle) {
                circle.m_p = p.center;
                circle.m_radius = p.radius;
                def.shape = &circle;
            } else {
                if (!PolygonTakes(p.points)) continue;
                polygon.Set(p.points.data(), static_cast<int32>(p.points.size()));
                def.shape = &polygon;
            }
            def.density = 0;  // ApplyMass spreads the body's mass
            def.friction = Held(col->friction, 0, Limits::kMaxFriction, 0);
            def.restitution = Held(col->bounciness, 0, Limits::kMaxBounciness, 0);
            def.isSensor = col->touchOnly;
            def.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
            c.fixtures.push_back(target.body->CreateFixture(&def));
        }
    }

    // ---- keeping bodies and objects in step

    // Whether a step of the given clock leaves this world alone (it is stepped by the other one).
    static bool OtherClock(const World2D* w, bool realClock) { return w != nullptr && w->realTime != realClock; }

    // Brings bodies and shapes up to their objects. A stepping sync readies the bodies of the
    // worlds of one clock for their step and leaves the other worlds' bodies as they are.
    void Sync(bool stepping, float dt, bool realClock = false) {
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

        if (stepping)
            for (auto& w : worlds)
                if (!OtherClock(w.get(), realClock)) w->still = true;
        for (auto& b : bodies)
            if (stepping && b->body != nullptr && b->world != nullptr && !OtherClock(b->world, realClock) &&
                b->body->GetType() == b2_dynamicBody && b->body->IsEnabled())
                b->world->still = false;

        for (auto& rec : bodies) {
            Body2DRecord& b = *rec;
            b2Body* body = b.body;
            if (body == nullptr || (stepping && OtherClock(b.world, realClock))) continue;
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

    b2Vec2 PositionOf(const Body2DRecord& b) const { return b.deferred ? b.deferredPos : b.body->GetPosition(); }
    float AngleOf(const Body2DRecord& b) const { return b.deferred ? b.deferredAngle : b.body->GetAngle(); }
    b2Transform TransformOf(const Body2DRecord& b) const {
        return b.deferred ? b2Transform(b.deferredPos, b.deferredRot) : b.body->GetTransform();
    }

    static void Defer(Body2DRecord& b, b2Vec2 pos, float angle) {
        b.deferred = true;
        b.deferredPos = pos;
        b.deferredAngle = angle;
        b.deferredRot.Set(angle);
    }

    // Gives a deferred pose to the Box2D body.
    static void Flush(Body2DRecord& b) {
        if (!b.deferred) return;
        b.deferred = false;
        if (b.body != nullptr) b.body->SetTransform(b.deferredPos, b.deferredAngle);
    }

    // What a Box2D step does in a still world: kinematic bodies move by their velocity, which is
    // held to Box2D's limits per step (and kept so).
    void StillStep(World2D& w, float dt) {
        if (!(dt > 0)) return;
        for (auto& rec : bodies) {
            Body2DRecord& b = *rec;
            b2Body* body = b.body;
            if (b.world != &w || body == nullptr || b.driven || body->GetType() != b2_kinematicBody || !body->IsEnabled())
                continue;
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

    void AfterStep(bool realClock) {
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
            if (std::fabs(turn) > kAngleEpsilon)
                t.SetRotation(math::AngleAxis(turn * math::kRad2Deg, Vec3(0, 0, 1)) * t.rotation());
            b.lastPos = pos;
            b.lastAngle = angle;
            b.syncPoses.clear();
        }
    }

    // ---- contacts

    // Scratch of Evaluate, kept from step to step so that a steady step allocates nothing.
    struct Touch {
        PairKey key{0, 0};
        Shape2DRecord* a = nullptr;  // the collider with the lower id
        Shape2DRecord* b = nullptr;
        bool trigger = false;
        std::uint32_t firstPoint = 0, pointCount = 0;  // in touchPoints
    };
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
            found.push_back(f);
            return true;
        }
    };
    // A fixture as the contact search sees it: where it is, and the box around it.
    struct PlacedFixture {
        b2Fixture* fixture = nullptr;
        Shape2DRecord* record = nullptr;
        const Body2DRecord* owner = nullptr;
        b2Transform xf;
        b2AABB box;
    };
    std::vector<Touch> touches;
    std::vector<ContactEvent> stepEvents;
    std::vector<ContactPoint2D> stepPoints;
    std::vector<ContactPoint2D> touchPoints;
    std::vector<std::uint32_t> touchOrder;
    std::vector<PlacedFixture> ownFixtures, candidates, stillFixtures;
    std::vector<std::pair<PairKey, PairState>> nextPairs;
    Query query;

    static bool Overlap(const b2AABB& a, const b2AABB& b) {
        return a.lowerBound.x <= b.upperBound.x && b.lowerBound.x <= a.upperBound.x && a.lowerBound.y <= b.upperBound.y &&
               b.lowerBound.y <= a.upperBound.y;
    }

    // The fixtures of a body with their records, placed where the body is.
    void PlaceFixtures(const Body2DRecord& b, std::vector<PlacedFixture>& out) const {
        const b2Transform xf = TransformOf(b);
        for (b2Fixture* f = b.body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            Shape2DRecord* rc = RecordOf(f);
            if (rc == nullptr) continue;
            PlacedFixture& p = out.emplace_back(PlacedFixture{f, rc, &b, xf, {}});
            f->GetShape()->ComputeAABB(&p.box, xf, 0);
            // Shapes closer than the overlap test's tolerance count as touching: the boxes of
            // such shapes must meet too.
            p.box.lowerBound -= b2Vec2(kBoxSlack, kBoxSlack);
            p.box.upperBound += b2Vec2(kBoxSlack, kBoxSlack);
        }
    }

    // Finds every touching pair with a moving collider. Each kinematic or dynamic body takes as
    // candidates what the broad phase holds within the box around all its fixtures, or in a
    // still world every fixture (placed from the poses kept here). A pair of two moving bodies is
    // taken from the one with the lower id (the other finds it too).
    void FindTouches(World2D& w) {
        touches.clear();
        touchPoints.clear();
        if (w.still) {
            stillFixtures.clear();
            for (auto& rec : bodies)
                if (rec->world == &w && rec->body != nullptr && rec->body->IsEnabled()) PlaceFixtures(*rec, stillFixtures);
        }
        std::size_t placed = 0;  // in a still world: where the next body's fixtures start
        for (auto& rec : bodies) {
            b2Body* body = rec->body;
            if (rec->world != &w || body == nullptr || !body->IsEnabled()) continue;
            // A body's own fixtures: a run of the still world's list (placed in the same order).
            const PlacedFixture* own0 = stillFixtures.data() + placed;
            std::size_t ownCount = 0;
            if (w.still)
                while (placed < stillFixtures.size() && stillFixtures[placed].owner == rec.get()) ++placed, ++ownCount;
            if (body->GetType() == b2_staticBody) continue;  // found from the other side
            if (!w.still) {
                ownFixtures.clear();
                PlaceFixtures(*rec, ownFixtures);
                own0 = ownFixtures.data();
                ownCount = ownFixtures.size();
            }
            if (ownCount == 0) continue;
            const std::span<const PlacedFixture> owns(own0, ownCount);
            b2AABB all = owns[0].box;
            for (const PlacedFixture& own : owns) all.Combine(own.box);
            // Fixtures of other bodies near this one; a pair of two moving bodies only once.
            auto takes = [&](const Body2DRecord* owner) {
                return owner != rec.get() && (owner->body->GetType() == b2_staticBody || owner->id > rec->id);
            };
            candidates.clear();
            if (w.still) {
                for (const PlacedFixture& p : stillFixtures)
                    if (takes(p.owner) && Overlap(all, p.box)) candidates.push_back(p);
            } else {
                query.found.clear();
                w.world->QueryAABB(&query, all);
                for (b2Fixture* fb : query.found) {
                    Shape2DRecord* cb = RecordOf(fb);
                    const auto* owner = reinterpret_cast<const Body2DRecord*>(fb->GetBody()->GetUserData().pointer);
                    if (cb == nullptr || !takes(owner)) continue;
                    candidates.push_back(PlacedFixture{fb, cb, owner, fb->GetBody()->GetTransform(), fb->GetAABB(0)});
                }
            }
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
                    const bool touching = aFirst ? Touching(fa, own.xf, fb, cand.xf, sensor, &touchPoints)
                                                 : Touching(fb, cand.xf, fa, own.xf, sensor, &touchPoints);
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
        // In pair order; the pieces of one pair keep the order they were found in.
        touchOrder.resize(touches.size());
        std::iota(touchOrder.begin(), touchOrder.end(), 0u);
        std::sort(touchOrder.begin(), touchOrder.end(), [&](std::uint32_t x, std::uint32_t y) {
            return touches[x].key < touches[y].key || (touches[x].key == touches[y].key && x < y);
        });
    }

    void Evaluate(World2D& w, std::vector<ContactEvent>& events, std::vector<ContactPoint2D>& points) {
        FindTouches(w);

        auto makeEvent = [&](const PairKey& k, Phase ph, bool trigger, Shape2DRecord* a, Shape2DRecord* b, const Ref<Shape2D>& ra,
                             const Ref<Shape2D>& rb) {
            ContactEvent e;
            e.scene = w.scene;
            e.key = k;
            e.phase = ph;
            e.trigger = trigger;
            e.a = ra;
            e.b = rb;
            if (a != nullptr && a->body != nullptr) {
                e.rbA = a->body->rb;
                e.velocityA = a->body->stepVelocity;
            }
            if (b != nullptr && b->body != nullptr) {
                e.rbB = b->body->rb;
                e.velocityB = b->body->stepVelocity;
            }
            return e;
        };
        // The points of every piece of the pair that starts at touchOrder[i]; returns the index
        // after its last piece, and whether any piece was a trigger.
        auto gather = [&](std::size_t i, ContactEvent& e, bool& trigger) {
            const PairKey key = touches[touchOrder[i]].key;
            e.firstPoint = static_cast<std::uint32_t>(points.size());
            trigger = false;
            for (; i < touchOrder.size() && touches[touchOrder[i]].key == key; ++i) {
                const Touch& t = touches[touchOrder[i]];
                trigger = trigger || t.trigger;
                points.insert(points.end(), touchPoints.begin() + t.firstPoint, touchPoints.begin() + t.firstPoint + t.pointCount);
            }
            e.pointCount = static_cast<std::uint32_t>(points.size() - e.firstPoint);
            return i;
        };

        nextPairs.clear();
        auto pi = w.pairs.begin();
        std::size_t ni = 0;
        while (pi != w.pairs.end() || ni < touchOrder.size()) {
            const PairKey* nowKey = ni < touchOrder.size() ? &touches[touchOrder[ni]].key : nullptr;
            const bool takePrev = nowKey == nullptr || (pi != w.pairs.end() && pi->first < *nowKey);
            const bool takeNow = pi == w.pairs.end() || (nowKey != nullptr && *nowKey < pi->first);
            if (takePrev) {
                events.push_back(makeEvent(pi->first, Phase::Exit, pi->second.trigger, colliders.Find(pi->first.first),
                                           colliders.Find(pi->first.second), pi->second.a, pi->second.b));
                ++pi;
                continue;
            }
            const Touch& t = touches[touchOrder[ni]];
            const Ref<Shape2D> ra = t.a->collider, rb = t.b->collider;
            ContactEvent e = makeEvent(t.key, takeNow ? Phase::Enter : Phase::Stay, false, t.a, t.b, ra, rb);
            bool trigger = false;
            ni = gather(ni, e, trigger);
            e.trigger = trigger;
            if (!takeNow && pi->second.trigger != trigger) {
                // A trigger that became solid, or the other way round: the old contact ends.
                events.push_back(makeEvent(pi->first, Phase::Exit, pi->second.trigger, t.a, t.b, ra, rb));
                e.phase = Phase::Enter;
            }
            nextPairs.emplace_back(t.key, PairState{ra, rb, trigger});
            events.push_back(std::move(e));
            if (!takeNow) ++pi;
        }
        w.pairs.swap(nextPairs);
    }

    // A contact callback may have ended a contact (a collider disabled) before the rest of the
    // contact's calls went out: those are then dropped. Exits always go out.
    bool StillCurrent(const ContactEvent& e) {
        if (e.phase == Phase::Exit) return true;
        World2D* w = FindWorld(e.scene);
        if (w == nullptr) return false;
        auto it = std::lower_bound(w->pairs.begin(), w->pairs.end(), e.key,
                                   [](const auto& p, const PairKey& k) { return p.first < k; });
        return it != w->pairs.end() && it->first == e.key && it->second.trigger == e.trigger;
    }

    // The callback a contact event makes, as a Contact2DHook bit.
    static unsigned HookOf(const ContactEvent& e) {
        switch (e.phase) {
            case Phase::Enter:
                return e.trigger ? kTouchBegin2D : kHitBegin2D;
            case Phase::Stay:
                return e.trigger ? kTouchStay2D : kHitStay2D;
            case Phase::Exit:
                return e.trigger ? kTouchEnd2D : kHitEnd2D;
        }
        return 0;
    }

    // The objects one side of a contact reports to: the collider's and its body's, when different.
    static int TargetsOf(Shape2D& self, Body2D* rb, GameObject* out[2]) {
        out[0] = &self.gameObject();
        if (rb != nullptr && &rb->gameObject() != out[0]) {
            out[1] = &rb->gameObject();
            return 2;
        }
        return 1;
    }

    static bool AnyListens(GameObject* const* targets, int n, unsigned hook) {
        for (int i = 0; i < n; ++i)
            for (const auto& c : targets[i]->components())
                if (c->typeInfo().contact2DHooks & hook) return true;
        return false;
    }

    // One Hit2D for each level of nested delivery (a callback that disables a collider
    // reports its exits at once), so that no call changes another's argument.
    std::vector<std::unique_ptr<Hit2D>> collisions;
    std::size_t deliverDepth = 0;
    std::vector<Ref<Component>> listenerScratch;

    // Calls one side of a contact on the components of the collider's object and of its body's
    // that have the callback.
    void DeliverSide(const ContactEvent& e, bool sideA, const ContactPoint2D* points) {
        const Ref<Shape2D>& selfRef = sideA ? e.a : e.b;
        const Ref<Shape2D>& otherRef = sideA ? e.b : e.a;
        const Ref<Body2D>& selfRb = sideA ? e.rbA : e.rbB;
        const Ref<Body2D>& otherRb = sideA ? e.rbB : e.rbA;
        Shape2D* self = selfRef.get();
        if (self == nullptr || !otherRef) return;
        const unsigned hook = HookOf(e);
        GameObject* targetObjects[2];
        const int targetCount = TargetsOf(*self, selfRb.get(), targetObjects);
        if (!AnyListens(targetObjects, targetCount, hook)) return;
        // Callbacks may destroy or add objects and components: the listeners are taken first.
        const Ref<GameObject> targets[2] = {Ref<GameObject>(targetObjects[0]),
                                            Ref<GameObject>(targetCount > 1 ? targetObjects[1] : nullptr)};
        if (collisions.size() <= deliverDepth) collisions.push_back(std::make_unique<Hit2D>());
        Hit2D& col = *collisions[deliverDepth];
        ++deliverDepth;
        struct Leave {
            std::size_t& depth;
            ~Leave() { --depth; }
        } leave{deliverDepth};
        const Vec2 selfVelocity = sideA ? e.velocityA : e.velocityB;
        const Vec2 otherVelocity = sideA ? e.velocityB : e.velocityA;
        const float normalSign = sideA ? -1.0f : 1.0f;  // stored normals point from a towards b
        for (int ti = 0; ti < targetCount; ++ti) {
            GameObject* g = targets[ti].get();
            if (g == nullptr || !g->activeInTree() || Doomed(*g)) continue;
            const std::size_t mark = listenerScratch.size();
            for (const auto& c : g->components())
                if (c->typeInfo().contact2DHooks & hook) listenerScratch.emplace_back(c.get());
            const std::size_t end = listenerScratch.size();
            for (std::size_t i = mark; i < end; ++i) {
                Component* c = listenerScratch[i].get();
                if (c == nullptr) continue;
                if (!selfRef || !otherRef || !StillCurrent(e)) break;
                Shape2D& other = *otherRef.get();
                if (e.trigger) {
                    if (e.phase == Phase::Enter) c->OnTouchBegin2D(other);
                    if (e.phase == Phase::Stay) c->OnTouchStay2D(other);
                    if (e.phase == Phase::Exit) c->OnTouchEnd2D(other);
                    continue;
                }
                col.collider = &other;
                col.otherCollider = selfRef.get();
                col.rigidbody = otherRb.get();
                col.otherRigidbody = selfRb.get();
                col.gameObject = &other.gameObject();
                col.relativeVelocity = otherVelocity - selfVelocity;
                col.contacts.clear();
                if (e.phase != Phase::Exit)
                    for (std::uint32_t k = 0; k < e.pointCount; ++k) {
                        const ContactPoint2D& p = points[e.firstPoint + k];
                        col.contacts.push_back({p.point, p.normal * normalSign, p.separation});
                    }
                if (e.phase == Phase::Enter) c->OnHitBegin2D(col);
                if (e.phase == Phase::Stay) c->OnHitStay2D(col);
                if (e.phase == Phase::Exit) c->OnHitEnd2D(col);
            }
            listenerScratch.resize(mark);
            if (!selfRef || !otherRef || !StillCurrent(e)) return;
        }
    }

    // `points` holds the events' contact points (none for exits only).
    void Deliver(const std::vector<ContactEvent>& events, const std::vector<ContactPoint2D>& points = {}) {
        for (const ContactEvent& e : events) {
            DeliverSide(e, true, points.data());
            DeliverSide(e, false, points.data());
        }
    }

    // Ends every contact of a collider that is going away; returns the exits to report.
    std::vector<ContactEvent> TakeContactsOf(std::uint64_t id) {
        std::vector<ContactEvent> exits;
        for (auto& w : worlds) {
            for (auto it = w->pairs.begin(); it != w->pairs.end();) {
                if (it->first.first != id && it->first.second != id) {
                    ++it;
                    continue;
                }
                ContactEvent e;
                e.scene = w->scene;
                e.key = it->first;
                e.phase = Phase::Exit;
                e.trigger = it->second.trigger;
                e.a = it->second.a;
                e.b = it->second.b;
                for (int side = 0; side < 2; ++side) {
                    const Shape2DRecord* rec = colliders.Find(side == 0 ? it->first.first : it->first.second);
                    if (rec == nullptr || rec->body == nullptr) continue;
                    (side == 0 ? e.rbA : e.rbB) = rec->body->rb;
                    (side == 0 ? e.velocityA : e.velocityB) = rec->body->stepVelocity;
                }
                exits.push_back(std::move(e));
                it = w->pairs.erase(it);
            }
        }
        return exits;
    }
};

// ---------------------------------------------------------------- Physics2D

Physics2D::Physics2D() : impl_(std::make_unique<Impl>(*this)) {}

Physics2D::~Physics2D() {
    for (auto& c : impl_->colliders)
        if (Shape2D* col = c->collider.get()) {
            col->record_.p = nullptr;
            col->module_.p = nullptr;
        }
    for (auto& b : impl_->bodies)
        if (Body2D* rb = b->rb.get()) {
            rb->record_.p = nullptr;
            rb->module_.p = nullptr;
        }
}

Physics2D& Physics2D::Get() { return Engine::Current().RequireModule<Physics2D>(); }

void Physics2D::SetGravity(Vec2 g) {
    g = Held(g, Limits::kMaxGravity);
    gravity_ = g;
    for (auto& w : impl_->worlds) w->world->SetGravity(ToB2(g));
}

Vec2 Physics2D::gravity(Scene& scene) { return FromB2(impl_->WorldFor(&scene).world->GetGravity()); }

void Physics2D::SetGravity(Scene& scene, Vec2 g) { impl_->WorldFor(&scene).world->SetGravity(ToB2(Held(g, Limits::kMaxGravity))); }

void Physics2D::Add(Body2D& rb) {
    if (rb.record_.p != nullptr) return;
    auto b = std::make_unique<Body2DRecord>();
    b->id = impl_->nextId++;
    b->rb = Ref<Body2D>(&rb);
    b->object = Ref<GameObject>(&rb.gameObject());
    ++impl_->bodyGeneration;
    rb.record_.p = b.get();
    rb.module_.p = this;
    impl_->bodies.Add(std::move(b));
}

void Physics2D::Remove(Body2D& rb) {
    Body2DRecord* b = rb.record_.p;
    if (b == nullptr) return;
    if (b->body != nullptr) {
        rb.velocity_ = FromB2(b->body->GetLinearVelocity());
        rb.angularVelocity_ = b->body->GetAngularVelocity() * math::kRad2Deg;
    }
    impl_->EraseBody(*b);
    rb.record_.p = nullptr;
    rb.module_.p = nullptr;
}

void Physics2D::Add(Shape2D& c) {
    if (c.record_.p != nullptr) return;
    auto r = std::make_unique<Shape2DRecord>();
    r->id = impl_->nextId++;
    r->collider = Ref<Shape2D>(&c);
    c.record_.p = r.get();
    c.module_.p = this;
    impl_->colliders.Add(std::move(r));
}

void Physics2D::Remove(Shape2D& c) {
    Shape2DRecord* r = c.record_.p;
    if (r == nullptr) return;
    // The contacts end first, while the collider still knows its body; the exits are reported
    // once the collider is gone from the world, so a callback may change the world freely.
    std::vector<ContactEvent> exits = impl_->TakeContactsOf(r->id);
    impl_->DetachCollider(*r);
    c.record_.p = nullptr;
    c.module_.p = nullptr;
    impl_->colliders.Erase(r->id);
    impl_->Deliver(exits);
}

void Physics2D::SyncTransforms() { impl_->Sync(false, 0); }

void Physics2D::SetRealTime(Scene& scene, bool realTime) { impl_->WorldFor(&scene).realTime = realTime; }

bool Physics2D::realTime(Scene& scene) { return impl_->WorldFor(&scene).realTime; }

void Physics2D::PhysicsStep(float dt) { Step(dt, false); }

void Physics2D::RealTimeStep(float dt) {
    for (auto& w : impl_->worlds)
        if (w->realTime) {
            Step(dt, true);
            return;
        }
}

void Physics2D::Step(float dt, bool realClock) {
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
    std::vector<ContactPoint2D> points = std::move(impl_->stepPoints);
    events.clear();
    points.clear();
    for (auto& w : impl_->worlds)
        if (w->realTime == realClock) impl_->Evaluate(*w, events, points);
    impl_->Deliver(events, points);
    events.clear();
    impl_->stepEvents = std::move(events);
    impl_->stepPoints = std::move(points);
}

void Physics2D::ObjectDestroyed(GameObject& o) {
    auto it = impl_->implicitBodies.find(&o);
    if (it != impl_->implicitBodies.end()) impl_->EraseBody(*it->second);
}

void Physics2D::SceneUnloading(Scene& s) {
    World2D* w = impl_->FindWorld(&s);
    if (w == nullptr) return;
    for (auto& b : impl_->bodies)
        if (b->world == w) {
            impl_->DestroyBox2DBody(*b);
            b->world = nullptr;
        }
    std::erase_if(impl_->worlds, [&](const auto& p) { return p.get() == w; });
}

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance) {
    RaycastHit2D best;
    const float len = glm::length(direction);
    if (!(len > 1e-9f) || !(distance > 0)) return best;
    if (!(distance < kMaxRayLength)) distance = kMaxRayLength;
    SyncTransforms();
    const Vec2 d = direction / len;
    const b2Vec2 p1 = ToB2(origin), p2 = ToB2(origin + d * distance);
    if (!Finite(p1) || !Finite(p2)) return best;
    struct Ray : b2RayCastCallback {
        bool hitTriggers = true;
        b2Fixture* fixture = nullptr;
        b2Vec2 point{0, 0}, normal{0, 0};
        float fraction = 1;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
            if ((f->IsSensor() && !hitTriggers) || RecordOf(f) == nullptr) return -1;
            fixture = f;
            point = p;
            normal = n;
            fraction = fr;
            return fr;
        }
    };
    float bestFraction = 2;
    for (auto& w : impl_->worlds) {
        Ray ray;
        ray.hitTriggers = queriesHitTriggers;
        w->world->RayCast(&ray, p1, p2);
        if (ray.fixture == nullptr || ray.fraction >= bestFraction) continue;
        Shape2DRecord* r = RecordOf(ray.fixture);
        bestFraction = ray.fraction;
        best.collider = r->collider.get();
        best.rigidbody = r->body != nullptr ? r->body->rb.get() : nullptr;
        best.point = FromB2(ray.point);
        best.normal = Vec2(ray.normal.x, ray.normal.y);
        best.fraction = ray.fraction;
        best.distance = ray.fraction * distance;
    }
    return best;
}

std::vector<Shape2D*> Physics2D::OverlapPointAll(Vec2 point) {
    std::vector<Shape2D*> out;
    const b2Vec2 p = ToB2(point);
    if (!Finite(p)) return out;
    SyncTransforms();
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
            found.push_back(f);
            return true;
        }
    };
    std::map<std::uint64_t, Shape2D*> hits;
    for (auto& w : impl_->worlds) {
        Query q;
        b2AABB box;
        box.lowerBound = p - b2Vec2(1e-4f, 1e-4f);
        box.upperBound = p + b2Vec2(1e-4f, 1e-4f);
        w->world->QueryAABB(&q, box);
        for (b2Fixture* f : q.found) {
            Shape2DRecord* r = RecordOf(f);
            if (r == nullptr || (f->IsSensor() && !queriesHitTriggers) || !f->TestPoint(p)) continue;
            if (Shape2D* c = r->collider.get()) hits[r->id] = c;
        }
    }
    for (auto& [id, c] : hits) out.push_back(c);
    return out;
}

Shape2D* Physics2D::OverlapPoint(Vec2 point) {
    auto all = OverlapPointAll(point);
    return all.empty() ? nullptr : all.front();
}

// ---------------------------------------------------------------- components

Vec2 Body2D::velocity() const {
    if (record_.p != nullptr && record_.p->body != nullptr) return FromB2(record_.p->body->GetLinearVelocity());
    return velocity_;
}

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

void Body2D::AddForce(Vec2 force, ForceMode2D mode) {
    if (!std::isfinite(force.x) || !std::isfinite(force.y)) return;
    force = Held(force, Limits::kMaxForce);
    b2Body* b = nullptr;
    if (record_.p != nullptr && module_.p != nullptr) {
        module_.p->impl_->Refresh(*record_.p);
        b = record_.p->body;
    }
    if (b == nullptr) {
        // No body yet (the object was made this frame): keep the effect for its creation.
        if (bodyType != BodyType2D::Dynamic) return;
        if (mode == ForceMode2D::Force)
            pendingForce_ = Held(pendingForce_ + force, Limits::kMaxForce);
        else
            velocity_ = Held(velocity_ + force / HeldMass(mass), Limits::kMaxSpeed);
        return;
    }
    if (b->GetType() != b2_dynamicBody) return;
    if (mode == ForceMode2D::Force)
        b->ApplyForceToCenter(ToB2(force), true);
    else
        b->ApplyLinearImpulseToCenter(ToB2(force), true);
}

void Body2D::OnEnabled() { Physics2D::Get().Add(*this); }

void Body2D::OnDisabled() {
    if (module_.p != nullptr) module_.p->Remove(*this);
}

Body2D* Shape2D::attachedBody() const {
    // Every physics step asks this for every collider: no lists built on the way.
    for (GameObject* g = &gameObject(); g != nullptr; g = g->parent())
        for (const auto& c : g->components())
            if (auto* rb = dynamic_cast<Body2D*>(c.get()); rb != nullptr && rb->record_.p != nullptr) return rb;
    return nullptr;
}

void Shape2D::OnEnabled() { Physics2D::Get().Add(*this); }

void Shape2D::OnDisabled() {
    if (module_.p != nullptr) module_.p->Remove(*this);
}

ShapeGeometry2D BoxShape2D::Shape() const {
    ShapeGeometry2D s;
    s.kind = ShapeGeometry2D::Kind::Box;
    s.center = offset;
    s.size = size;
    return s;
}

ShapeGeometry2D CircleShape2D::Shape() const {
    ShapeGeometry2D s;
    s.kind = ShapeGeometry2D::Kind::Circle;
    s.center = offset;
    s.radius = radius;
    return s;
}

ShapeGeometry2D PolygonShape2D::Shape() const {
    ShapeGeometry2D s;
    s.kind = ShapeGeometry2D::Kind::Polygon;
    for (const Vec2& p : points) s.points.push_back(p + offset);
    return s;
}

bool BoxShape2D::HasShape(const ShapeGeometry2D& s) const {
    return s.kind == ShapeGeometry2D::Kind::Box && s.center == offset && s.size == size && s.radius == 0 && s.points.empty();
}

bool CircleShape2D::HasShape(const ShapeGeometry2D& s) const {
    return s.kind == ShapeGeometry2D::Kind::Circle && s.center == offset && s.radius == radius && s.size == Vec2(0, 0) &&
           s.points.empty();
}

bool PolygonShape2D::HasShape(const ShapeGeometry2D& s) const {
    if (s.kind != ShapeGeometry2D::Kind::Polygon || s.center != Vec2(0, 0) || s.size != Vec2(0, 0) || s.radius != 0 ||
        s.points.size() != points.size())
        return false;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i] + offset != s.points[i]) return false;
    return true;
}

void World2DSettings::OnEnabled() {
    if (Scene* s = gameObject().scene()) {
        Physics2D::Get().SetGravity(*s, gravity);
        Physics2D::Get().SetRealTime(*s, realTime);
    }
}

TQ_REGISTER(Body2D);
TQ_REGISTER(Shape2D);
TQ_REGISTER(BoxShape2D);
TQ_REGISTER(CircleShape2D);
TQ_REGISTER(PolygonShape2D);
TQ_REGISTER(World2DSettings);

}  // namespace tq
