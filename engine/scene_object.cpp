/*
 * Walks and edits the object tree, works out world poses from local ones, and keeps the active
 * state and component list of scene objects. A transform stores just its local pose: world
 * position, rotation and scale are computed on each call by recursing through the parents, and the
 * world setters convert back to local values before storing. Pose writes end in Touch, so a cached
 * pose can tell that it is stale. Changes of activity, parent or components bump the shared search
 * version, and engine callbacks are held back while an object is under construction.
 */
#include "engine/scene_object.h"

#include <algorithm>
#include <cassert>

#include "engine/engine.h"

namespace tq {

// ---------------------------------------------------------------- Transform

Transform* Transform::parent() const { return owner_.parent_ != nullptr ? &owner_.parent_->transform_ : nullptr; }

int Transform::childCount() const { return static_cast<int>(owner_.children_.size()); }

Transform& Transform::GetChild(int index) const { return owner_.children_.at(static_cast<std::size_t>(index))->transform_; }

// Walks down one name per path part, taking the first child that matches and never backtracking to
// a later sibling of the same name. "Canvas/Main" looks up "Canvas", then "Main" from offset 7.
// Empty parts are skipped, so "/a" equals "a", and an empty path returns this transform.
Transform* Transform::Find(const std::string& path) const {
    const SceneObject* g = &owner_;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            const SceneObject* next = nullptr;
            for (const auto& c : g->children_)
                if (c->name == part) {
                    next = c.get();
                    break;
                }
            if (next == nullptr) return nullptr;
            g = next;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(&g->transform_);
}

// The object needs a parent or a scene, since the second return goes through scene(). The casts
// turn the read-only views into the real owning vectors, so callers can move entries in place.
static std::vector<std::unique_ptr<SceneObject>>& SiblingList(SceneObject& o) {
    if (o.parent() != nullptr) return const_cast<std::vector<std::unique_ptr<SceneObject>>&>(o.parent()->children());
    return const_cast<std::vector<std::unique_ptr<SceneObject>>&>(o.scene()->roots());
}

int Transform::IndexInParent() const {
    if (owner_.parent_ == nullptr && owner_.scene_ == nullptr) return 0;
    auto& list = SiblingList(owner_);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &owner_) return static_cast<int>(i);
    return 0;
}

void Transform::SetIndexInParent(int index) {
    if (owner_.parent_ == nullptr && owner_.scene_ == nullptr) return;
    auto& list = SiblingList(owner_);
    const int from = IndexInParent();
    auto self = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    // The index counts positions after the object was taken out: moving A to 2 in [A, B, C] leaves
    // [B, C], and inserting at 2 gives [B, C, A]. Larger values clamp to the end, which MoveToLast
    // relies on.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, std::move(self));
}

void Transform::MoveToLast() { SetIndexInParent(1 << 30); }
void Transform::MoveToFirst() { SetIndexInParent(0); }

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
    SceneObject* np = newParent != nullptr ? &newParent->owner_ : nullptr;
    if (np == owner_.parent_) return;
    for (SceneObject* a = np; a != nullptr; a = a->parent_)
        if (a == &owner_) return;  // would make a cycle
    // The world pose has to be read while the old parent chain is still linked.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = worldScale();
    const bool wasActive = owner_.activeInTree_;

    std::unique_ptr<SceneObject> self;
    // SiblingList goes by parent_, so the owning pointer is taken out before parent_ changes.
    auto& from = SiblingList(owner_);
    for (auto it = from.begin(); it != from.end(); ++it)
        if (it->get() == &owner_) {
            self = std::move(*it);
            from.erase(it);
            break;
        }
    // A move to the root keeps the object in its own scene; the active scene serves just an object
    // that has none.
    Scene* target = np != nullptr ? np->scene_ : owner_.scene_;
    if (np == nullptr && target == nullptr) target = owner_.engine().ActiveScene();
    Touch();  // the tree it leaves changes
    ++SceneObject::searchVersion_;
    owner_.parent_ = np;
    Touch();  // and so does the one it joins: its world pose now hangs off another chain
    // The whole subtree changes scene with its root, so that engine() works on each descendant.
    std::vector<SceneObject*> all{&owner_};
    owner_.CollectChildren(all);
    for (SceneObject* g : all) g->scene_ = target;
    if (np != nullptr)
        np->children_.push_back(std::move(self));
    else
        target->roots_.push_back(std::move(self));

    if (keepWorldPose) {
        SetPosition(wp);
        SetRotation(wr);
        // Divides out the new parent's scale per axis: world scale 6 under a parent of 2 stores 3.
        // On an axis where the parent is 0, the world value is stored undivided.
        const Vec3 ps = np != nullptr ? np->transform_.worldScale() : Vec3(1);
        SetLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    if (!owner_.constructing_) {
        owner_.RefreshActive(np == nullptr || np->activeInTree_);
        if (wasActive != owner_.activeInTree_) owner_.engine().ObjectActiveChanged(owner_, wasActive);
    }
}

// Checks the ancestors too, because a write to any of them moves this world pose without touching
// this version.
bool Transform::ChangedSince(std::uint64_t version) const {
    for (const SceneObject* g = &owner_; g != nullptr; g = g->parent_)
        if (g->transform_.version_ > version) return true;
    return false;
}

Vec3 Transform::localRotationAngles() const { return math::ToEuler(localRotation_); }
void Transform::SetLocalRotationAngles(const Vec3& e) {
    localRotation_ = math::FromEuler(e);
    Touch();
}

Vec3 Transform::position() const {
    const Transform* p = parent();
    return p != nullptr ? p->PointToWorld(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vec3& w) {
    const Transform* p = parent();
    localPosition_ = p != nullptr ? p->PointToLocal(w) : w;
    Touch();
}

Quat Transform::rotation() const {
    const Transform* p = parent();
    return p != nullptr ? p->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const Quat& q) {
    const Transform* p = parent();
    // The parent's rotation is undone first, since rotation() multiplies it back in. Normalizing
    // keeps rounding errors from building up over repeated writes.
    localRotation_ = glm::normalize(p != nullptr ? glm::inverse(p->rotation()) * q : q);
    Touch();
}

Vec3 Transform::rotationAngles() const { return math::ToEuler(rotation()); }
void Transform::SetRotationAngles(const Vec3& e) { SetRotation(math::FromEuler(e)); }

Vec3 Transform::worldScale() const {
    const Transform* p = parent();
    return p != nullptr ? p->worldScale() * localScale_ : localScale_;
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::Translate(const Vec3& d, bool worldSpace) { SetPosition(position() + (worldSpace ? d : DirectionToWorld(d))); }

// Multiplying on the left turns about the world axes, on the right about the object's own axes;
// the order is what separates the two cases.
void Transform::Rotate(const Vec3& e, bool worldSpace) {
    const Quat q = math::FromEuler(e);
    if (worldSpace)
        SetRotation(q * rotation());
    else
        SetLocalRotation(localRotation_ * q);
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    const Quat q = math::RotationAbout(degrees, axis);
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 d = target - position();
    // A target closer than 1e-6 gives no usable direction, so the rotation stays as it was.
    if (glm::length(d) > 1e-6f) SetRotation(math::FacingRotation(d, worldUp));
}

// Scale, then rotation, then offset, then the same in the parent. With offset 1, scale 2 and no
// rotation, local x = 1 becomes 1 + 2 * 1 = 3.
Vec3 Transform::PointToWorld(const Vec3& l) const {
    const Vec3 local = localPosition_ + localRotation_ * (localScale_ * l);
    const Transform* p = parent();
    return p != nullptr ? p->PointToWorld(local) : local;
}

// Undoes PointToWorld in reverse order, outermost parent first: x = 3 becomes (3 - 1) / 2 = 1. An
// axis scaled to 0 cannot be inverted and yields 0.
Vec3 Transform::PointToLocal(const Vec3& w) const {
    const Transform* p = parent();
    const Vec3 inParent = p != nullptr ? p->PointToLocal(w) : w;
    const Vec3 r = glm::inverse(localRotation_) * (inParent - localPosition_);
    return {localScale_.x != 0 ? r.x / localScale_.x : 0, localScale_.y != 0 ? r.y / localScale_.y : 0,
            localScale_.z != 0 ? r.z / localScale_.z : 0};
}

// Directions ignore position and scale, so their length is kept.
Vec3 Transform::DirectionToWorld(const Vec3& l) const { return rotation() * l; }
Vec3 Transform::DirectionToLocal(const Vec3& w) const { return glm::inverse(rotation()) * w; }

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(std::string n) : name(std::move(n)), transform_(*this) {}

Engine& SceneObject::engine() const {
    assert(scene_ != nullptr && "the object is in no scene");
    return scene_->engine();
}

SceneObject::~SceneObject() {
    Kill();
    for (auto& c : components_) c->Kill();
}

// During construction just the flag is stored and activeInTree_ stays as it is. Otherwise the
// engine is called only if the effective state flipped: enabling an object under an inactive
// parent changes nothing for it.
void SceneObject::SetActiveFlag(bool active) {
    if (activeOwn_ == active) return;
    activeOwn_ = active;
    if (constructing_) return;
    const bool was = activeInTree_;
    RefreshActive(parent_ == nullptr || parent_->activeInTree_);
    if (was != activeInTree_) engine().ObjectActiveChanged(*this, was);
}

// The own state is settled before the children, which take it as their parent state, so one
// inactive object switches off its whole subtree whatever the flags below it say.
void SceneObject::RefreshActive(bool parentActive) {
    ++searchVersion_;
    activeInTree_ = parentActive && activeOwn_;
    for (auto& c : children_) c->RefreshActive(activeInTree_);
}

void SceneObject::CollectChildren(std::vector<SceneObject*>& out) {
    for (auto& c : children_) {
        out.push_back(c.get());
        c->CollectChildren(out);
    }
}

std::string SceneObject::Path() const {
    std::string p;
    for (const SceneObject* g = this; g != nullptr; g = g->parent_) p = "/" + g->name + p;
    return p;
}

Component* SceneObject::ComponentOn(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (type.isInstance(c.get())) return c.get();
    return nullptr;
}

// Returns null for a type that has no factory. Setting type_ here spares AttachComponent the
// registry lookup.
Component* SceneObject::CreateComponent(const TypeInfo& type) {
    if (!type.create) return nullptr;
    std::unique_ptr<Component> c(type.create());
    c->type_ = &type;
    return AttachComponent(std::move(c));
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> c) {
    c->owner_ = this;
    if (c->type_ == nullptr) {
        // typeid on a reference to the object gives its dynamic type, not plain Component.
        const Component& component = *c;
        c->type_ = Registry::Find(std::type_index(typeid(component)));
    }
    Component* raw = c.get();
    ++searchVersion_;
    components_.push_back(std::move(c));
    // Comes last, so the engine sees a component that already has its owner and type and is in the
    // list.
    if (!constructing_ && activeInTree_) engine().ComponentEnabledChanged(*raw);
    return raw;
}

}  // namespace tq
