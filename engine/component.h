#pragma once
// The base of every engine component: lifecycle callbacks the frame loop calls, delayed calls by
// name, resumable routines, and access to its object.
#include <string>
#include <vector>

#include "engine/scene_object.h"
#include "engine/registry.h"
#include "engine/routine.h"

namespace tq {

class Shape;
class Shape2D;
struct Hit2D;

class Component : public Object {
public:
    TQ_TYPE_NAME("Component")
    Component() = default;
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    // Lifecycle: creation, enabled, first frame, each frame, after all updates, each physics step.
    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void OnFirstFrame() {}
    virtual void Update() {}
    virtual void AfterUpdates() {}
    virtual void OnPhysicsStep() {}
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {}
    virtual void OnAppPause(bool /*paused*/) {}
    virtual void OnAppQuit() {}
    // Contacts: 3D and 2D, trigger and collision.
    virtual void OnTouchBegin(Shape& /*other*/) {}
    virtual void OnTouchStay(Shape& /*other*/) {}
    virtual void OnTouchEnd(Shape& /*other*/) {}
    virtual void OnTouchBegin2D(Shape2D& /*other*/) {}
    virtual void OnTouchStay2D(Shape2D& /*other*/) {}
    virtual void OnTouchEnd2D(Shape2D& /*other*/) {}
    virtual void OnHitBegin2D(Hit2D& /*c*/) {}
    virtual void OnHitStay2D(Hit2D& /*c*/) {}
    virtual void OnHitEnd2D(Hit2D& /*c*/) {}
    // Rendering: called after a camera on this object has rendered.
    virtual void AfterRender() {}

    SceneObject& object() const { return *owner_; }
    // The engine the component runs in: its frame's time, the log, the random source, the store.
    Engine& engine() const;
    Transform& transform() const { return owner_->transform(); }
    const std::string& name() const { return owner_->name; }
    const std::string& tag() const { return owner_->tag; }
    bool HasTag(const std::string& t) const { return owner_->tag == t; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isLive() const { return enabled_ && owner_ != nullptr && owner_->activeInTree(); }
    bool started() const { return started_; }

    const TypeInfo& typeInfo() const { return *type_; }

    template <typename T>
    T* ComponentOn() const {
        return owner_->ComponentOn<T>();
    }

    // Delayed calls by operation name, in game time (they stand still while the time scale is 0).
    void CallLater(const std::string& operation, float delay);
    void CallRepeatedly(const std::string& operation, float delay, float rate);
    void CancelCalls();
    void CancelCall(const std::string& operation);
    bool IsCallPending(const std::string& operation) const;

    // Routines: started at once, resumed by the frame loop, stopped with the object.
    int StartRoutine(Routine routine);
    void StopRoutine(int id);
    void StopAllRoutines();

    // Calls a bound operation by name with no arguments; false (and an error logged) when unknown.
    bool CallOperation(const std::string& operation);

    static void Bind(ClassBinder<Component>& b);

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool firstFrameQueued_ = false;
    bool enabledCalled_ = false;  // OnEnabled ran and OnDisabled has not yet
    int updateSlot_ = -1, afterUpdatesSlot_ = -1, physicsStepSlot_ = -1;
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
        info.hasAfterUpdates = !std::is_same_v<decltype(&T::AfterUpdates), void (Component::*)()>;
        info.hasPhysicsStep = !std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>;
        info.hasAfterRender = !std::is_same_v<decltype(&T::AfterRender), void (Component::*)()>;
        using TouchHook = void (Component::*)(Shape2D&);
        using HitHook = void (Component::*)(Hit2D&);
        auto bit = [](bool overridden, Contact2DHook hook) { return overridden ? unsigned(hook) : 0u; };
        info.contact2DHooks = bit(!std::is_same_v<decltype(&T::OnTouchBegin2D), TouchHook>, kTouchBegin2D) |
                              bit(!std::is_same_v<decltype(&T::OnTouchStay2D), TouchHook>, kTouchStay2D) |
                              bit(!std::is_same_v<decltype(&T::OnTouchEnd2D), TouchHook>, kTouchEnd2D) |
                              bit(!std::is_same_v<decltype(&T::OnHitBegin2D), HitHook>, kHitBegin2D) |
                              bit(!std::is_same_v<decltype(&T::OnHitStay2D), HitHook>, kHitStay2D) |
                              bit(!std::is_same_v<decltype(&T::OnHitEnd2D), HitHook>, kHitEnd2D);
    }
}
}  // namespace detail

}  // namespace tq

#include "engine/scene_object_impl.h"
