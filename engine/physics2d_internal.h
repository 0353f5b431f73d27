#pragma once
// The inside of the 2D physics module, shared by its source files only (it brings in Box2D): the
// scale and limits between scene values and the simulation's, and the records that tie bodies and
// colliders to Box2D's. The module's state and operations are in physics2d_impl.h.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics2d.h"

namespace tq {

namespace physics2d_internal {

inline constexpr float kScale = Physics2D::kUnitsPerMetre;
inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr double kPiD = 3.14159265358979323846;
inline constexpr float kPoseEpsilon = 1e-5f;   // metres: smaller moves of an object are not synced
inline constexpr float kAngleEpsilon = 1e-5f;  // radians
inline constexpr float kKeyEpsilon = 1e-6f;    // shape changes smaller than this keep the fixtures
inline constexpr float kBoxSlack = 1e-3f;      // metres around a fixture's box in the contact search
inline constexpr float kDriveSlack = 1e-6f;    // metres and radians a driven body may end its step off its target
inline constexpr float kMinArea = 1e-6f;       // m²: smaller polygon pieces are dropped
inline constexpr float kWeldDistance = b2_linearSlop;
inline constexpr float kMaxRayLength = 1e6f;  // scene units
inline constexpr int kVelocityIterations = 8;
inline constexpr int kPositionIterations = 3;

inline b2Vec2 ToB2(Vec2 v) { return {v.x / kScale, v.y / kScale}; }
inline Vec2 FromB2(b2Vec2 v) { return {v.x * kScale, v.y * kScale}; }

// Into [-pi, pi]; most angles already are, and std::remainder is slow.
inline float WrapAngle(float a) { return a >= -kPi && a <= kPi ? a : std::remainder(a, 2.0f * kPi); }

// The angle of an object about the z axis: where its x axis points in the x-y plane.
inline float ZAngle(const Quat& q) {
    const Vec3 r = q * Vec3(1, 0, 0);
    return std::atan2(r.y, r.x);
}

inline bool Finite(b2Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// ---------------------------------------------------------------- values held within the limits

using Limits = Physics2DLimits;
inline constexpr float kMaxMetres = Limits::kMaxCoordinate / kScale;  // where bodies and shapes may lie

// A value held within [lo, hi]; `fallback` when it is not a finite number.
inline float Held(float x, float lo, float hi, float fallback) { return std::isfinite(x) ? std::clamp(x, lo, hi) : fallback; }
inline b2Vec2 Held(b2Vec2 v, float limit) { return {Held(v.x, -limit, limit, 0), Held(v.y, -limit, limit, 0)}; }
inline Vec2 Held(Vec2 v, float limit) { return {Held(v.x, -limit, limit, 0), Held(v.y, -limit, limit, 0)}; }
inline float HeldMass(float kg) { return kg > 0 ? Held(kg, Limits::kMinMass, Limits::kMaxMass, 1) : 1.0f; }
inline bool InWorld(b2Vec2 v) { return Finite(v) && std::fabs(v.x) <= kMaxMetres && std::fabs(v.y) <= kMaxMetres; }

inline b2BodyType ToB2(BodyType2D t) {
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

// ---------------------------------------------------------------- convex pieces of an outline

using Outline = std::vector<b2Vec2>;

// Splits an outline (either winding, possibly concave) into convex pieces Box2D accepts: the
// outline itself when it is convex and small enough, else triangles cut off ear by ear.
std::vector<Outline> ConvexPieces(const Outline& in);

// Whether the physics library takes a piece as a polygon without tripping its assertions.
bool PolygonTakes(const Outline& in);

// One convex piece of a collider in its body's frame, in metres.
struct Piece {
    bool circle = false;
    b2Vec2 center{0, 0};
    float radius = 0;
    Outline points;
};

}  // namespace physics2d_internal

// ---------------------------------------------------------------- records

namespace detail {

struct World2D;

// The local pose of one object, bitwise: position, rotation, scale; and the transform's version
// when the pose was last found to be this one (while it stays, so does the pose).
struct LocalPose2D {
    const SceneObject* object = nullptr;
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
    float keyTrigger = 0, keyFriction = 0, keyBounce = 0;
    std::uint64_t keyUpperGeneration = 0;
    std::uint64_t keyBodyGeneration = 0;  // the module's body generation when `body` was found
    // The transforms' version count when the key inputs were last found standing (0: not yet).
    // While no transform from the collider's object up to its root took a version since, the
    // poses among those inputs stand without being compared.
    std::uint64_t keyStamp = 0;
};

struct Body2DRecord {
    std::uint64_t id = 0;
    Ref<Body2D> rb;                          // empty for the static body of colliders without a Body2D
    Ref<SceneObject> object;                  // the object the body follows
    const SceneObject* implicitOf = nullptr;  // set for those static bodies
    World2D* world = nullptr;
    b2Body* body = nullptr;
    std::vector<Shape2DRecord*> colliders;
    // settings as applied to the Box2D body
    BodyType2D type = BodyType2D::Static;
    float gravityFactor = 1, damping = 0, angularDamping = 0, mass = 1;
    bool lockRotation = false, simulated = true;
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
    // Set for the last step when the body's contacts are swept (Body2D::sweptContacts) and it
    // moved: where it came from, as the move's start (metres, radians, the angle unwrapped).
    bool swept = false;
    b2Vec2 sweptFromPos{0, 0};
    float sweptFromAngle = 0;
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

namespace physics2d_internal {

using detail::Body2DRecord;
using detail::PairKey;
using detail::PairState;
using detail::Shape2DRecord;
using detail::World2D;

inline Shape2DRecord* RecordOf(b2Fixture* f) { return reinterpret_cast<Shape2DRecord*>(f->GetUserData().pointer); }

}  // namespace physics2d_internal

}  // namespace tq
