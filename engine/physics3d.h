#pragma once
// 3D physics: box and sphere colliders, rigid bodies that carry a world velocity, and the module
// that steps them. Each physics step moves the non-kinematic bodies by their velocities, pushes
// bodies out of solid colliders, then finds the trigger overlaps and reports them to both sides
// as enter, stay and exit, once per pair and step.
//
// Which pairs report triggers: at least one side is a trigger and at least one side has a rigid
// body (on its own object or a parent). Colliders of the same body never meet. A collider that is
// disabled, or whose object is deactivated or marked for destruction, ends its contacts with an
// exit; a collider that is destroyed outright ends them silently (its object is gone, so nothing
// could name it). The reports go to the enabled components of the collider's object and, when
// the body sits on another object (a parent), to that object's components too.
//
// Solid pairs (neither side a trigger) are resolved, not reported: a non-kinematic body is pushed
// out of the other collider along the shortest way and loses the part of its velocity that points
// into it, so a car stops against a wall and slides along it. Set resolveSolidContacts false to
// let solid colliders pass through each other.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"

namespace tq {

class Body;
class Physics3D;

// A collider's shape in world space, refreshed by the physics step (and on demand for queries).
struct WorldShape {
    enum class Kind { Box, Sphere };
    Kind kind = Kind::Box;
    Vec3 center{0, 0, 0};
    Vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // box: unit axes in world space
    Vec3 half{0, 0, 0};                                // box: half extents along the axes
    float radius = 0;                                  // sphere
    Vec3 min{0, 0, 0}, max{0, 0, 0};                   // axis-aligned bounds in world space
};

// The base of every 3D collider. `enabled` (the component flag) may change at any time.
class Shape : public Component {
public:
    TQ_TYPE_NAME("Shape")
    Shape() = default;
    Shape(const Shape& other);

    bool touchOnly = false;
    Vec3 center{0, 0, 0};  // the shape's centre in the object's local space

    // The rigid body this collider moves with: an enabled one on its object or the nearest parent.
    Body* attachedBody() const;
    // The shape in world space as the transforms stand now.
    WorldShape worldShape() const;
    // World axis-aligned bounds, as min and max corners.
    Vec3 boundsMin() const { return worldShape().min; }
    Vec3 boundsMax() const { return worldShape().max; }

    void OnEnabled() override;
    void OnDisabled() override;

    static void Bind(ClassBinder<Shape>& b);

protected:
    // Fills the shape from the object's world pose (position, rotation, scale).
    virtual void ShapeFromPose(const Vec3& position, const Quat& rotation, const Vec3& scale, WorldShape& out) const = 0;
    // The shape's own size (box size, or the radius in x), to notice when it changes.
    virtual Vec3 Extent() const = 0;

private:
    friend class Physics3D;
    // What the cached shape was made from: the pose version it holds for (see Transform::version)
    // and the shape's own placement and size, so a collider that has not moved is not recomputed
    // each step; and the root of its tree, whose tree version tells at once that nothing in the
    // tree moved (or was marked for destruction) since.
    std::uint64_t shapeVersion_ = 0;
    bool hasShape_ = false;
    bool doomed_ = false;  // an object up the chain awaits destruction (as of shapeVersion_)
    Vec3 keyCenter_{0, 0, 0}, keyExtent_{0, 0, 0};
    Ref<SceneObject> root_;

    // Per-collider state of the module; never copied with the component.
    WorldShape shape_;
    Body* body_ = nullptr;                    // resolved attached body (valid while bodyStamp_ is current)
    const SceneObject* bodyParent_ = nullptr;  // parent the body was resolved under
    unsigned bodyStamp_ = 0;
    bool registered_ = false;
    bool live_ = false;  // takes part in the current step
};

class BoxShape : public Shape {
public:
    TQ_TYPE_NAME("BoxShape")
    Vec3 size{1, 1, 1};  // full extents in local space (scaled by the object's scale)

    static void Bind(ClassBinder<BoxShape>& b);

protected:
    void ShapeFromPose(const Vec3& position, const Quat& rotation, const Vec3& scale, WorldShape& out) const override;
    Vec3 Extent() const override { return size; }
};

class SphereShape : public Shape {
public:
    TQ_TYPE_NAME("SphereShape")
    float radius = 0.5f;  // in local space; scaled by the largest scale component

    static void Bind(ClassBinder<SphereShape>& b);

protected:
    void ShapeFromPose(const Vec3& position, const Quat& rotation, const Vec3& scale, WorldShape& out) const override;
    Vec3 Extent() const override { return Vec3(radius, 0, 0); }
};

enum class PushKind { Force, Acceleration, Impulse, SpeedChange };

// A body that moves its object. Non-kinematic bodies are moved by their velocity each physics
// step; kinematic bodies move only by MoveTo/TurnTo or by their transform, and are
// never pushed by solid contacts. The object's transform is the body's pose: placing the object
// moves the body.
class Body : public Component {
public:
    TQ_TYPE_NAME("Body")
    Body() = default;
    Body(const Body& other);

    Vec3 velocity{0, 0, 0};         // metres per second, world space
    Vec3 angularVelocity{0, 0, 0};  // degrees per second about the world axes
    float mass = 1;                 // kilograms; forces divide by it
    float damping = 0;              // linear damping per second
    float angularDamping = 0;       // angular damping per second
    bool isDriven = false;
    bool fallsWithGravity = false;

    Vec3 position() const { return transform().position(); }
    Quat rotation() const { return transform().rotation(); }
    // The pose the body takes at the next physics step (instead of integrating its velocity).
    void MoveTo(const Vec3& p);
    void TurnTo(const Quat& q);
    // Force and Acceleration act over the next step; Impulse and SpeedChange at once.
    void Push(const Vec3& force, PushKind mode = PushKind::Force);

    void OnEnabled() override;
    void OnDisabled() override;

    static void Bind(ClassBinder<Body>& b);

private:
    friend class Physics3D;
    Vec3 pendingPosition_{0, 0, 0};
    Quat pendingRotation_{1, 0, 0, 0};
    Vec3 accumulatedAcceleration_{0, 0, 0};
    bool hasPendingPosition_ = false;
    bool hasPendingRotation_ = false;
    bool registered_ = false;
};

struct RayHit {
    Ref<Shape> collider;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
    Body* rigidbody() const { return collider ? collider->attachedBody() : nullptr; }
};

class Physics3D : public EngineModule {
public:
    // The module of an engine, created on first use.
    static Physics3D& Of(Engine& engine);

    Vec3 gravity{0, -9.81f, 0};
    bool resolveSolidContacts = true;

    // Casts a ray from origin along direction (any length, normalized here) against the enabled
    // colliders; fills hit with the nearest one within maxDistance. A ray starting inside a shape
    // hits it at distance 0. Triggers are hit unless hitTriggers is false.
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RayHit& hit, bool hitTriggers = true) const;
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = 1e30f) const;

    // Whether two shapes overlap (touching counts).
    static bool Overlap(const WorldShape& a, const WorldShape& b);

    // The enabled colliders and bodies, in the order they were enabled.
    const std::vector<Shape*>& colliders() const { return colliders_; }
    const std::vector<Body*>& bodies() const { return bodies_; }
    // Trigger pairs currently in contact.
    std::size_t ContactCount() const { return contacts_.size(); }

    void PhysicsStep(float dt) override;
    void ObjectDestroyed(SceneObject& o) override;

    // The body a collider moves with (cached until bodies or the collider's parent change).
    Body* BodyOf(Shape& c);

    // Called by the components as they are enabled and disabled.
    void Register(Shape& c);
    void Unregister(Shape& c);
    void Register(Body& b);
    void Unregister(Body& b);

private:
    enum class ContactState { New, Staying, Gone };
    struct Contact {
        Ref<Shape> a, b;
        Shape* rawA = nullptr;
        Shape* rawB = nullptr;
        ContactState state = ContactState::New;
        bool seen = false;
    };

    void Integrate(float dt);
    void RefreshShapes();
    // Brings a collider's cached shape up to date; false when it (or a parent) awaits destruction.
    bool RefreshShape(Shape& c);
    void ResolveSolids();
    void FindTriggerPairs();
    void Dispatch();
    void Notify(Contact& c, int kind);

    std::vector<Shape*> colliders_;
    std::vector<Body*> bodies_;
    std::vector<Contact> contacts_;
    std::vector<std::size_t> moving_;  // indices into colliders_ of colliders with a body
    unsigned bodyStamp_ = 1;           // changes whenever a body is enabled or disabled
};

}  // namespace tq
