#pragma once
// The 2D physics module's state and operations, shared by its source files only. Each group of
// operations is defined in the file named beside it.
#include <cstring>
#include <span>
#include <unordered_map>

#include "engine/physics2d_internal.h"

namespace tq {

namespace physics2d_internal {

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

}  // namespace physics2d_internal

struct Physics2D::Impl {
    using Body2DRecord = detail::Body2DRecord;
    using Shape2DRecord = detail::Shape2DRecord;
    using LocalPose2D = detail::LocalPose2D;
    using PairKey = detail::PairKey;
    using PairState = detail::PairState;
    using World2D = detail::World2D;
    using ContactEvent = physics2d_internal::ContactEvent;
    using Piece = physics2d_internal::Piece;

    Physics2D& owner;
    std::vector<std::unique_ptr<World2D>> worlds;
    detail::IdTable<Body2DRecord> bodies;
    std::unordered_map<const SceneObject*, Body2DRecord*> implicitBodies;
    detail::IdTable<Shape2DRecord> colliders;
    std::uint64_t nextId = 1;
    // Counts the Body2D components that came or went: a collider's body is found again after one.
    std::uint64_t bodyGeneration = 0;
    std::uint64_t syncRound = 0;  // counts the syncs

    explicit Impl(Physics2D& o) : owner(o) {}
    ~Impl();

    // ---- worlds (physics2d.cpp)

    World2D* FindWorld(const Scene* s) {
        for (auto& w : worlds)
            if (w->scene == s) return w.get();
        return nullptr;
    }
    World2D& WorldFor(Scene* s);

    // ---- bodies (physics2d_bodies.cpp)

    struct Settings {
        BodyType2D type = BodyType2D::Static;
        float gravityFactor = 1, damping = 0, angularDamping = 0, mass = 1;
        bool lockRotation = false, simulated = true;
    };

    void DestroyBox2DBody(Body2DRecord& b);
    // Removes a body record; its colliders wait to be attached again at the next sync.
    void EraseBody(Body2DRecord& b);
    static Settings Desired(const Body2DRecord& b);
    // Makes the Box2D body exist in the world of its object's scene, with the current settings.
    void EnsureBody(Body2DRecord& b);
    // A dynamic body weighs what its Body2D says, spread as its colliders are.
    static void ApplyMass(Body2DRecord& b);
    // Brings one Body2D's body up to date at once (a type switch, a force in the same frame).
    void Refresh(Body2DRecord& b) {
        EnsureBody(b);
        ApplyMass(b);
    }

    // ---- colliders and their shapes (physics2d_shapes.cpp)

    void DetachCollider(Shape2DRecord& c);
    Body2DRecord& ImplicitBody(SceneObject& o);
    Body2DRecord& ResolveBody(Shape2D& col);
    // The collider's shape in its body's frame, and the key that tells when it changed.
    static std::vector<Piece> BuildPieces(const Shape2D& col, const ShapeGeometry2D& shape, const Body2DRecord& b,
                                          std::vector<float>& key);
    // Checks, once a sync, the poses of a body's object and those above it against the ones its
    // colliders' outlines were worked out against, and takes them again when they no longer hold.
    void CheckUpper(Body2DRecord& b) const;
    // Whether the inputs of the collider's key are what they were when it was last worked out.
    bool KeyInputsStand(Shape2DRecord& c, const Shape2D& col) const;
    void CaptureKeyInputs(Shape2DRecord& c, const Shape2D& col, ShapeGeometry2D shape) const;
    static bool SameKey(const std::vector<float>& a, const std::vector<float>& b);
    void SyncCollider(Shape2DRecord& c);

    // ---- object poses, as bodies and colliders last saw them

    static void CapturePose(const Transform& t, float out[10]) {
        const Vec3 p = t.localPosition(), sc = t.localScale();
        const Quat r = t.localRotation();
        const float v[10] = {p.x, p.y, p.z, r.w, r.x, r.y, r.z, sc.x, sc.y, sc.z};
        std::memcpy(out, v, sizeof v);
    }

    // Whether the level's local pose is bit for bit the captured one; `now` is filled when the
    // transform was written since (and the version is taken on when the values are the same).
    static bool PoseStands(LocalPose2D& level, const Transform& t, float now[10]) {
        if (t.version() == level.version) return true;
        CapturePose(t, now);
        if (std::memcmp(now, level.pose, sizeof level.pose) != 0) return false;
        level.version = t.version();
        return true;
    }

    // Whether the object and its parents are the ones, with the local poses, captured in `chain`:
    // then its world pose is bit for bit what it was.
    static bool ChainStands(std::vector<LocalPose2D>& chain, const SceneObject& object) {
        std::size_t depth = 0;
        for (const SceneObject* g = &object; g != nullptr; g = g->parent(), ++depth) {
            if (depth >= chain.size() || chain[depth].object != g) return false;
            float now[10];
            if (!PoseStands(chain[depth], g->transform(), now)) return false;
        }
        return depth == chain.size();
    }

    static void CaptureChain(std::vector<LocalPose2D>& chain, const SceneObject& object) {
        chain.clear();
        for (const SceneObject* g = &object; g != nullptr; g = g->parent()) {
            LocalPose2D& p = chain.emplace_back();
            p.object = g;
            p.version = g->transform().version();
            CapturePose(g->transform(), p.pose);
        }
    }

    // A captured pose: position 0-2, rotation w x y z 3-6, scale 7-9.
    static bool TurnsAboutZOnly(const float pose[10]) { return pose[4] == 0 && pose[5] == 0; }

    // ---- stepping on two clocks (physics2d_step.cpp)

    // Whether a step of the given clock leaves this world alone (it is stepped by the other one).
    static bool OtherClock(const World2D* w, bool realClock) { return w != nullptr && w->realTime != realClock; }
    // Brings bodies and shapes up to their objects. A stepping sync readies the bodies of the
    // worlds of one clock for their step and leaves the other worlds' bodies as they are.
    void Sync(bool stepping, float dt, bool realClock = false);
    // Objects brought up to their bodies after a step of one clock.
    void AfterStep(bool realClock);

    // ---- the still-world path (physics2d_still.cpp)

    // Marks the worlds of one clock still when they have no simulated dynamic body.
    void MarkStillWorlds(bool realClock);
    // What a Box2D step does in a still world: kinematic bodies move by their velocity.
    void StillStep(World2D& w, float dt);
    // The touching pairs of a still world, its fixtures placed from the poses kept here.
    void FindStillTouches(World2D& w);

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

    // ---- the pair search (physics2d_pairs.cpp)

    // Scratch of the search, kept from step to step so that a steady step allocates nothing.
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
    std::vector<TouchPoint2D> touchPoints;
    std::vector<std::uint32_t> touchOrder;
    std::vector<PlacedFixture> ownFixtures, candidates, stillFixtures;
    Query query;

    static bool Overlap(const b2AABB& a, const b2AABB& b) {
        return a.lowerBound.x <= b.upperBound.x && b.lowerBound.x <= a.upperBound.x && a.lowerBound.y <= b.upperBound.y &&
               b.lowerBound.y <= a.upperBound.y;
    }
    // Whether a moving body takes a fixture of `owner` as a candidate: another body's, and of a
    // pair of two moving bodies only from the one with the lower id (the other finds it too).
    static bool Takes(const Body2DRecord& mover, const Body2DRecord* owner) {
        return owner != &mover && (owner->body->GetType() == b2_staticBody || owner->id > mover.id);
    }
    static b2AABB BoxAround(std::span<const PlacedFixture> fixtures) {
        b2AABB all = fixtures[0].box;
        for (const PlacedFixture& f : fixtures) all.Combine(f.box);
        return all;
    }

    // The fixtures of a body with their records, placed where the body is.
    void PlaceFixtures(const Body2DRecord& b, std::vector<PlacedFixture>& out) const;
    // Finds every touching pair with a moving collider, in pair order (touchOrder).
    void FindTouches(World2D& w);
    // Through the broad phase, in a world that Box2D steps.
    void FindMovingTouches(World2D& w);
    // The touches between a body's own fixtures and the candidates.
    void AddTouches(std::span<const PlacedFixture> owns);

    // ---- contacts and their delivery (physics2d_contacts.cpp)

    std::vector<ContactEvent> stepEvents;
    std::vector<TouchPoint2D> stepPoints;
    std::vector<std::pair<PairKey, PairState>> nextPairs;
    // One Hit2D for each level of nested delivery (a callback that disables a collider
    // reports its exits at once), so that no call changes another's argument.
    std::vector<std::unique_ptr<Hit2D>> collisions;
    std::size_t deliverDepth = 0;
    std::vector<Ref<Component>> listenerScratch;

    // The world's contacts of this step against those of the last: enters, stays and exits.
    void Evaluate(World2D& w, std::vector<ContactEvent>& events, std::vector<TouchPoint2D>& points);
    // A contact callback may have ended a contact (a collider disabled) before the rest of the
    // contact's calls went out: those are then dropped. Exits always go out.
    bool StillCurrent(const ContactEvent& e);
    // Calls one side of a contact on the components of the collider's object and of its body's
    // that have the callback.
    void DeliverSide(const ContactEvent& e, bool sideA, const TouchPoint2D* points);
    // `points` holds the events' contact points (none for exits only).
    void Deliver(const std::vector<ContactEvent>& events, const std::vector<TouchPoint2D>& points = {});
    // Ends every contact of a collider that is going away; returns the exits to report.
    std::vector<ContactEvent> TakeContactsOf(std::uint64_t id);
};

}  // namespace tq
