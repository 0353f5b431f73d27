#pragma once
// Scene objects: a tree of named objects, each with a tag, an active flag, a transform and its
// components. An object owns its children and its components.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace tq {

class Component;
class Engine;
class SceneObject;
class Scene;
struct TypeInfo;

class Transform {
public:
    // A new transform takes a version of its own (its object is not yet in a tree).
    explicit Transform(SceneObject& owner) : owner_(owner), version_(++latestVersion_), treeVersion_(version_) {}

    SceneObject& object() const { return owner_; }
    Transform* parent() const;
    // Re-parents, keeping the world pose (keepWorldPose) or the local pose.
    void SetParent(Transform* parent, bool keepWorldPose = true);
    int childCount() const;
    Transform& GetChild(int index) const;
    Transform* Find(const std::string& path) const;  // a child path relative to this object
    int IndexInParent() const;
    void SetIndexInParent(int index);
    void MoveToLast();
    void MoveToFirst();

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& p) {
        localPosition_ = p;
        Touch();
    }
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q) {
        localRotation_ = glm::normalize(q);
        Touch();
    }
    Vec3 localRotationAngles() const;
    void SetLocalRotationAngles(const Vec3& e);
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s) {
        localScale_ = s;
        Touch();
    }

    // Pose versions: one count shared by every transform, taken by a transform when it is made,
    // at each write to its local pose (position, rotation, scale, whether or not the values differ),
    // when its parent changes and when its object is marked for destruction. A world pose worked
    // out when the count stood at S still holds while ChangedSince(S) is false, so a cache of one
    // (a collider's shape) checks one integer per level of the hierarchy instead of recomputing the
    // pose; and while the root's treeVersion() is at most S nothing in the whole tree changed, one
    // integer for all of it. Objects are used on one thread (the engine's), so the count is a plain
    // integer.
    std::uint64_t version() const { return version_; }
    // The latest version taken by this transform or any transform under it.
    std::uint64_t treeVersion() const { return treeVersion_; }
    static std::uint64_t LatestVersion() { return latestVersion_; }
    // Whether this transform or one of its parents took a version after `version`.
    bool ChangedSince(std::uint64_t version) const;

    Vec3 position() const;
    void SetPosition(const Vec3& p);
    Quat rotation() const;
    void SetRotation(const Quat& q);
    Vec3 rotationAngles() const;
    void SetRotationAngles(const Vec3& e);
    Vec3 worldScale() const;
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    void Translate(const Vec3& delta, bool worldSpace = false);
    // Rotates by Euler angles about the local axes (or the world axes).
    void Rotate(const Vec3& eulerDegrees, bool worldSpace = false);
    void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void LookAt(const Vec3& target, const Vec3& worldUp = Vec3(0, 1, 0));
    Vec3 PointToWorld(const Vec3& local) const;
    Vec3 PointToLocal(const Vec3& world) const;
    Vec3 DirectionToWorld(const Vec3& local) const;
    Vec3 DirectionToLocal(const Vec3& world) const;

private:
    friend class Engine;
    SceneObject& owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    static inline std::uint64_t latestVersion_ = 0;
    std::uint64_t version_;
    std::uint64_t treeVersion_;
    // Takes a new version, for this transform and as the tree version of each parent.
    void Touch();
};

class SceneObject : public Object {
public:
    explicit SceneObject(std::string name = "SceneObject");
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    std::string name;
    std::string tag = "NoTag";
    std::string glyph;  // how the terminal view draws the object; empty: not drawn
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    // The engine of the object's scene (also while the loader builds it, and for templates).
    Engine& engine() const;
    SceneObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool activeOwn() const { return activeOwn_; }
    bool activeInTree() const { return activeInTree_; }
    void SetActiveFlag(bool active);
    bool HasTag(const std::string& t) const { return tag == t; }
    bool IsDestroyPending() const { return destroyPending_; }
    // Being built by the loader or copied from a template: its components get no callbacks yet.
    bool IsConstructing() const { return constructing_; }

    // The path from the scene root, "/Canvas/MainPanel".
    std::string Path() const;

    template <typename T>
    T* ComponentOn() const;
    template <typename T>
    std::vector<T*> ComponentsOn() const;
    template <typename T>
    T* ComponentBelow(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> ComponentsBelow(bool includeInactive = false) const;
    template <typename T>
    T* ComponentAbove() const;
    Component* ComponentOn(const TypeInfo& type) const;

    template <typename T>
    T* CreateComponent();
    Component* CreateComponent(const TypeInfo& type);
    // Takes a component made elsewhere (the scene loader, a template copy).
    Component* AttachComponent(std::unique_ptr<Component> c);

    // Counts the changes that may add to what a search of the loaded scenes finds: a component
    // attached, an object's active state worked out again, an object moved to another parent or
    // scene. While it stands, a search that found nothing would find nothing again.
    static std::uint64_t SearchVersion() { return searchVersion_; }

private:
    static inline std::uint64_t searchVersion_ = 0;
    friend class Transform;
    friend class Scene;
    friend class Engine;
    friend class Component;
    void RefreshActive(bool parentActive);
    void CollectChildren(std::vector<SceneObject*>& out);

    Transform transform_;
    Scene* scene_ = nullptr;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeOwn_ = true;
    bool activeInTree_ = false;
    bool destroyPending_ = false;
    bool constructing_ = false;  // being built by the loader or a template copy: no callbacks yet
};

inline void Transform::Touch() {
    version_ = ++latestVersion_;
    for (SceneObject* g = &owner_; g != nullptr; g = g->parent_) g->transform_.treeVersion_ = version_;
}

}  // namespace tq

