#pragma once
// The base of every engine component: lifecycle callbacks the frame loop calls, delayed calls by
// name, resumable routines, and access to its object.
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/registry.h"
#include "engine/routine.h"

namespace tq {

class Collider;
class Collider2D;
struct Collision;
struct Collision2D;

class Component : public Object {
public:
    TQ_TYPE_NAME("Component")
    Component() = default;
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    // Lifecycle: creation, enabled, first frame, each frame, after all updates, each physics step.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // Contacts: 3D and 2D, trigger and collision.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerStay2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
    virtual void OnCollisionEnter2D(Collision2D& /*c*/) {}
    virtual void OnCollisionStay2D(Collision2D& /*c*/) {}
    virtual void OnCollisionExit2D(Collision2D& /*c*/) {}
    // Rendering: called after a camera on this object has rendered.
    virtual void OnPostRender() {}

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const { return owner_->transform(); }
    const std::string& name() const { return owner_->name; }
    const std::string& tag() const { return owner_->tag; }
    bool CompareTag(const std::string& t) const { return owner_->tag == t; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const { return enabled_ && owner_ != nullptr && owner_->activeInHierarchy(); }
    bool started() const { return started_; }

    const TypeInfo& typeInfo() const { return *type_; }

    template <typename T>
    T* GetComponent() const {
        return owner_->GetComponent<T>();
    }

    // Delayed calls by operation name, in game time (they stand still while the time scale is 0).
    void Invoke(const std::string& operation, float delay);
    void InvokeRepeating(const std::string& operation, float delay, float rate);
    void CancelInvoke();
    void CancelInvoke(const std::string& operation);
    bool IsInvoking(const std::string& operation) const;

    // Routines: started at once, resumed by the frame loop, stopped with the object.
    int StartCoroutine(Routine routine);
    void StopCoroutine(int id);
    void StopAllCoroutines();

    // Calls a bound operation by name with no arguments; false (and an error logged) when unknown.
    bool CallOperation(const std::string& operation);

    static void Bind(ClassBinder<Component>& b);

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    int updateSlot_ = -1, lateSlot_ = -1, fixedSlot_ = -1;
};

namespace detail {
template <typename T>
void FillComponentHooks(TypeInfo& info) {
    if constexpr (std::is_abstract_v<T>) {
        info.create = nullptr;
    } else {
        info.create = []() -> Component* { return new T(); };
        if constexpr (std::is_copy_constructible_v<T>) {
            info.clone = [](const Component& c) -> Component* { return new T(static_cast<const T&>(c)); };
        }
    }
    info.isInstance = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
    info.isComponent = true;
    if constexpr (!std::is_same_v<T, Component>) {
        info.hasUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        info.hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
        info.hasFixedUpdate = !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
        info.hasPostRender = !std::is_same_v<decltype(&T::OnPostRender), void (Component::*)()>;
        using TriggerHook = void (Component::*)(Collider2D&);
        using CollisionHook = void (Component::*)(Collision2D&);
        auto bit = [](bool overridden, Contact2DHook hook) { return overridden ? unsigned(hook) : 0u; };
        info.contact2DHooks = bit(!std::is_same_v<decltype(&T::OnTriggerEnter2D), TriggerHook>, kTriggerEnter2D) |
                              bit(!std::is_same_v<decltype(&T::OnTriggerStay2D), TriggerHook>, kTriggerStay2D) |
                              bit(!std::is_same_v<decltype(&T::OnTriggerExit2D), TriggerHook>, kTriggerExit2D) |
                              bit(!std::is_same_v<decltype(&T::OnCollisionEnter2D), CollisionHook>, kCollisionEnter2D) |
                              bit(!std::is_same_v<decltype(&T::OnCollisionStay2D), CollisionHook>, kCollisionStay2D) |
                              bit(!std::is_same_v<decltype(&T::OnCollisionExit2D), CollisionHook>, kCollisionExit2D);
    }
}
}  // namespace detail

}  // namespace tq

#include "engine/game_object_impl.h"
