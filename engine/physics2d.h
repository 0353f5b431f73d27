#pragma once
// 2D physics for scenes laid out in the x-y plane, on Box2D (kept out of this header).
//
// One physics world per loaded scene. Scene units are pixel-like; Physics2D::kUnitsPerMetre of them
// make one metre of the simulation, and every value of this API (positions, sizes, velocities,
// forces, gravity) is in scene units: a velocity in units per second, gravity in units per second².
//
// Bodies and objects are kept in step around every physics step:
//   - before the step, static and kinematic bodies take their object's world position and z
//     rotation (a kinematic body is driven there by velocity over the step, so it pushes dynamic
//     bodies on its way); a dynamic body whose object was moved by game code is teleported there;
//   - after the step, dynamic bodies (and kinematic bodies moving by their own velocity) move
//     their objects.
// A collider belongs to the nearest Body2D on its own object or a parent; a collider without
// one is static (it still follows its object when the object is moved).
//
// Contacts are reported once per pair of colliders per step, to the components of the collider's
// object and, when different, of its Body2D's object: OnTouchBegin2D/Stay2D/End2D when
// either collider is a trigger, OnHitBegin2D/Stay2D/End2D otherwise. Every overlapping pair
// is reported in which at least one collider belongs to a kinematic or dynamic body, so kinematic
// against static and kinematic against kinematic overlaps are reported too (they have no physical
// response). Two static colliders, and two colliders of the same body, never report.
// A collider that is disabled, deactivated or destroyed while touching reports the exit at once.
//
// A world steps on game time (the engine's physics steps, none while the time scale is 0), or, when
// its scene asks for it (World2DSettings.realTime), on real time: the engine's fixed steps of real
// time, whatever the time scale, for scenes whose games time everything on real time. The bodies
// and contacts of one clock's worlds are kept and reported in that clock's steps only.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace tq {

class Shape2D;
class Body2D;
class Physics2D;

enum class BodyType2D { Dynamic, Kinematic, Static };
inline std::vector<std::string> EnumNamesOf(BodyType2D*) { return {"Dynamic", "Kinematic", "Static"}; }

enum class PushKind2D { Force, Impulse };
inline std::vector<std::string> EnumNamesOf(PushKind2D*) { return {"Force", "Impulse"}; }

namespace detail {
struct Body2DRecord;
struct Shape2DRecord;
// A pointer into the physics module that a copy of its component does not share.
template <typename T>
struct PhysicsSlot {
    T* p = nullptr;
    PhysicsSlot() = default;
    PhysicsSlot(const PhysicsSlot&) {}
    PhysicsSlot& operator=(const PhysicsSlot&) { return *this; }
};
}  // namespace detail

struct TouchPoint2D {
    Vec2 point{0, 0};      // world position, scene units
    Vec2 normal{0, 0};     // unit normal pointing from the other collider towards the receiving one
    float separation = 0;  // negative when the shapes overlap, scene units
};

// What OnHitBegin2D/Stay2D/End2D receive. Valid for the duration of the call only.
struct Hit2D {
    Shape2D* collider = nullptr;            // the other collider
    Shape2D* otherShape = nullptr;       // the receiving object's collider in this contact
    Body2D* rigidbody = nullptr;            // the other collider's body; null when it is static
    Body2D* otherBody = nullptr;       // the receiving collider's body; null when static
    SceneObject* object = nullptr;       // the other collider's object
    Vec2 velocityBetween{0, 0};            // the other body's velocity minus the receiver's, units/s
    std::vector<TouchPoint2D> contacts;   // empty on exit
    Transform& transform() const { return object->transform(); }
    int contactCount() const { return static_cast<int>(contacts.size()); }
};

struct RayHit2D {
    Shape2D* collider = nullptr;
    Body2D* rigidbody = nullptr;
    Vec2 point{0, 0};
    Vec2 normal{0, 0};
    float distance = 0;  // scene units from the origin
    float fraction = 0;  // of the ray's length
    explicit operator bool() const { return collider != nullptr; }
};

// The shape a collider describes, in its object's local space (scene units, offset included).
struct ShapeGeometry2D {
    enum class Kind { None, Box, Circle, Polygon };
    Kind kind = Kind::None;
    Vec2 center{0, 0};         // box and circle
    Vec2 size{0, 0};           // box
    float radius = 0;          // circle
    std::vector<Vec2> points;  // polygon, in order, either winding; concave outlines are split
    bool operator==(const ShapeGeometry2D&) const = default;
};

// The values the 2D simulation can take. A scene file or a script that sets a field beyond them is
// refused with the reason (so `torquelle check` names it); values that game code sets directly are
// held within them where the module hands them to the simulation, so nothing reaches the physics
// library that it cannot take.
struct Physics2DLimits {
    static constexpr float kMinMass = 1e-6f, kMaxMass = 1e9f;  // kg
    static constexpr float kMaxDamping = 1000;                 // damping and angularDamping, per second
    static constexpr float kMaxGravityFactor = 1000;           // either sign
    static constexpr float kMaxFriction = 100, kMaxBounce = 100;
    static constexpr float kMaxExtent = 1e6f;   // sizes, radii, offsets and outline points, scene units
    static constexpr float kMaxGravity = 1e6f;  // each axis, units per second²
    static constexpr std::size_t kMaxOutlinePoints = 256;
    static constexpr float kWeldUnits = 0.5f;  // outline points closer than this count as one
    // Held at run time: where bodies may be placed (scene units, each axis), how fast they may be
    // set moving (units or degrees per second) and how hard pushed (each axis, kg·units/s² for a
    // force, kg·units/s for an impulse).
    static constexpr float kMaxCoordinate = 1e8f;
    static constexpr float kMaxSpeed = 1e8f;
    static constexpr float kMaxForce = 1e15f;

    // The fields' checks: true when the value is sound, else false with what was expected.
    static bool CheckMass(const float& kg, std::string& error);
    static bool CheckDamping(const float& perSecond, std::string& error);
    static bool CheckGravityFactor(const float& scale, std::string& error);
    static bool CheckFriction(const float& friction, std::string& error);
    static bool CheckBounce(const float& bounce, std::string& error);
    static bool CheckRadius(const float& units, std::string& error);
    static bool CheckSize(const Vec2& units, std::string& error);
    static bool CheckOffset(const Vec2& units, std::string& error);
    static bool CheckGravity(const Vec2& unitsPerSecond2, std::string& error);
    // An outline: at most kMaxOutlinePoints points within kMaxExtent, at least 3 distinct ones, an
    // area, and no edge that meets another (concave outlines are fine).
    static bool CheckOutline(const std::vector<Vec2>& points, std::string& error);
};

class Body2D : public Component {
public:
    TQ_TYPE_NAME("Body2D")
    Body2D() = default;

    BodyType2D bodyType = BodyType2D::Dynamic;            // may be switched at any time
    float mass = 1;                                       // kg, whatever the colliders' sizes
    float gravityFactor = 1;
    float damping = 0;  // linear damping
    float angularDamping = 0.05f;
    bool lockRotation = false;
    bool simulated = true;  // false: the body takes no part in the simulation nor in contacts
    // A kinematic body moved by its object: its contacts are looked for over the whole of each
    // step's move, not only where it ends, so a fast-turning wheel's peg does not step over what it
    // passes (each shape passed over is touched once: it begins, and ends at the next step).
    bool sweptContacts = false;

    Vec2 velocity() const;  // units per second
    void SetVelocity(Vec2 v);
    float angularVelocity() const;  // degrees per second, counter-clockwise
    void SetAngularVelocity(float degreesPerSecond);
    bool isDriven() const { return bodyType == BodyType2D::Kinematic; }
    void SetDriven(bool k) { bodyType = k ? BodyType2D::Kinematic : BodyType2D::Dynamic; }
    // A force (kg·units/s², acts during the next step) or an impulse (kg·units/s, changes the
    // velocity at once) through the centre of mass. Only dynamic bodies respond.
    void Push(Vec2 force, PushKind2D mode = PushKind2D::Force);
    void AddImpulse(Vec2 impulse) { Push(impulse, PushKind2D::Impulse); }

    void OnEnabled() override;
    void OnDisabled() override;

    static void Bind(ClassBinder<Body2D>& b) {
        b.Field("bodyType", &Body2D::bodyType);
        b.OnePerObject();
        b.Field("mass", &Body2D::mass, Physics2DLimits::CheckMass);
        b.Field("gravityFactor", &Body2D::gravityFactor, Physics2DLimits::CheckGravityFactor);
        b.Field("damping", &Body2D::damping, Physics2DLimits::CheckDamping);
        b.Field("angularDamping", &Body2D::angularDamping, Physics2DLimits::CheckDamping);
        b.Field("lockRotation", &Body2D::lockRotation);
        b.Field("simulated", &Body2D::simulated);
        b.Field("sweptContacts", &Body2D::sweptContacts);
        b.Property("velocity", &Body2D::velocity, &Body2D::SetVelocity);
        b.Property("angularVelocity", &Body2D::angularVelocity, &Body2D::SetAngularVelocity);
    }

private:
    friend class Physics2D;
    friend class Shape2D;
    Vec2 velocity_{0, 0};        // used while the body does not exist yet
    float angularVelocity_ = 0;  // degrees per second
    Vec2 pendingForce_{0, 0};
    detail::PhysicsSlot<detail::Body2DRecord> record_;
    detail::PhysicsSlot<Physics2D> module_;
};

// The base of the 2D colliders. Enable or disable it (SetEnabled) at any time.
class Shape2D : public Component {
public:
    TQ_TYPE_NAME("Shape2D")
    bool touchOnly = false;
    Vec2 offset{0, 0};  // of the shape's centre in the object's local space
    float friction = 0.4f;
    float bounce = 0;

    // The body this collider belongs to: on its object or the nearest parent; null when static.
    Body2D* attachedBody() const;
    // The collider's shape in its object's local space.
    virtual ShapeGeometry2D Shape() const = 0;
    // Whether Shape() would return `shape` (checked every step, so without building one).
    virtual bool HasShape(const ShapeGeometry2D& shape) const { return Shape() == shape; }

    void OnEnabled() override;
    void OnDisabled() override;

    static void Bind(ClassBinder<Shape2D>& b) {
        b.Field("touchOnly", &Shape2D::touchOnly);
        b.Field("offset", &Shape2D::offset, Physics2DLimits::CheckOffset);
        b.Field("friction", &Shape2D::friction, Physics2DLimits::CheckFriction);
        b.Field("bounce", &Shape2D::bounce, Physics2DLimits::CheckBounce);
    }

private:
    friend class Physics2D;
    detail::PhysicsSlot<detail::Shape2DRecord> record_;
    detail::PhysicsSlot<Physics2D> module_;
};

class BoxShape2D : public Shape2D {
public:
    TQ_TYPE_NAME("BoxShape2D")
    Vec2 size{100, 100};
    ShapeGeometry2D Shape() const override;
    bool HasShape(const ShapeGeometry2D& shape) const override;
    static void Bind(ClassBinder<BoxShape2D>& b) {
        b.Base<Shape2D>();
        b.Field("size", &BoxShape2D::size, Physics2DLimits::CheckSize);
    }
};

class CircleShape2D : public Shape2D {
public:
    TQ_TYPE_NAME("CircleShape2D")
    float radius = 50;  // scaled by the larger of the object's x and y scale
    ShapeGeometry2D Shape() const override;
    bool HasShape(const ShapeGeometry2D& shape) const override;
    static void Bind(ClassBinder<CircleShape2D>& b) {
        b.Base<Shape2D>();
        b.Field("radius", &CircleShape2D::radius, Physics2DLimits::CheckRadius);
    }
};

class PolygonShape2D : public Shape2D {
public:
    TQ_TYPE_NAME("PolygonShape2D")
    std::vector<Vec2> points{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
    ShapeGeometry2D Shape() const override;
    bool HasShape(const ShapeGeometry2D& shape) const override;
    static void Bind(ClassBinder<PolygonShape2D>& b) {
        b.Base<Shape2D>();
        b.Field("points", &PolygonShape2D::points, Physics2DLimits::CheckOutline);
    }
};

// Scene data: sets the gravity of its scene's world, and the clock it steps on, when enabled.
class World2DSettings : public Component {
public:
    TQ_TYPE_NAME("World2DSettings")
    Vec2 gravity{0, -981};  // units per second²
    bool realTime = false;  // step on real time, so that contacts come at any time scale
    // Continuous collision of moving bodies against static ones (costly): needed where a body
    // moves far enough in one step to pass through a collider, not where everything moves slowly.
    bool continuous = true;
    void OnEnabled() override;
    static void Bind(ClassBinder<World2DSettings>& b) {
        b.OnePerObject();
        b.Field("gravity", &World2DSettings::gravity, Physics2DLimits::CheckGravity);
        b.Field("realTime", &World2DSettings::realTime);
        b.Field("continuous", &World2DSettings::continuous);
    }
};

class Physics2D : public EngineModule {
public:
    // The one scale between scene units and the simulation's metres.
    static constexpr float kUnitsPerMetre = 100.0f;

    Physics2D();
    ~Physics2D() override;
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    // The module of an engine, created on first use.
    static Physics2D& Of(Engine& engine);

    // Gravity in units per second²; default (0, -981), that is 9.81 m/s² down. The first form sets
    // every world and the default for worlds made later; the second one scene's world.
    Vec2 gravity() const { return gravity_; }
    void SetGravity(Vec2 unitsPerSecond2);
    Vec2 gravity(Scene& scene);
    void SetGravity(Scene& scene, Vec2 unitsPerSecond2);
    // Whether a scene's world steps on real time (false: on game time, the default).
    bool realTime(Scene& scene);
    void SetRealTime(Scene& scene, bool realTime);
    // Whether a scene's world runs continuous collision (true by default).
    bool continuous(Scene& scene);
    void SetContinuous(Scene& scene, bool continuous);

    // Queries over every loaded scene's world, after bringing the bodies up to the objects.
    bool queriesSeeTriggers = true;
    RayHit2D Raycast(Vec2 origin, Vec2 direction, float distance = std::numeric_limits<float>::infinity());
    Shape2D* ShapeAt(Vec2 point);
    std::vector<Shape2D*> ShapesAt(Vec2 point);
    // Brings bodies and shapes up to their objects now (done before every step anyway).
    void SyncPlacements();
    // Whether the physics library times its steps for its profile (off: a step reads no clock).
    static void SetStepTiming(bool on);
    static bool StepTiming();

    // Engine hooks.
    void PhysicsStep(float dt) override;
    void RealTimeStep(float dt) override;
    void ObjectDestroyed(SceneObject& o) override;
    void SceneUnloading(Scene& s) override;

    struct Impl;

private:
    friend class Body2D;
    friend class Shape2D;
    void Add(Body2D& rb);
    void Remove(Body2D& rb);
    void Add(Shape2D& c);
    void Remove(Shape2D& c);
    // One step of the worlds of one clock: bodies brought up to their objects, the step, objects
    // brought up to their bodies, then the contacts reported.
    void Step(float dt, bool realClock);

    Vec2 gravity_{0, -981};
    std::unique_ptr<Impl> impl_;
};

}  // namespace tq
