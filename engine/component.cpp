/*
 * Passes a component's requests on to the current engine, which keeps the delayed calls and
 * routines and finds them again by component. Switching on or off goes to the engine too, while
 * calling an operation by name is resolved here through the type's operation table.
 */
#include "engine/component.h"

#include "engine/engine.h"

namespace tq {

// The owner, the lifecycle flags and the list slots are left at their defaults, so a clone starts
// its lifecycle afresh.
Component::Component(const Component& other) : Object(other), type_(other.type_), enabled_(other.enabled_) {}

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // Under construction or in an inactive tree just the flag changes; the engine reads it when
    // the object is activated.
    if (owner_ != nullptr && !owner_->constructing_ && owner_->activeInTree()) Engine::Current().ComponentEnabledChanged(*this);
}

// The rate of -1 marks a call that runs once.
void Component::CallLater(const std::string& op, float delay) { Engine::Current().AddDelayedCall(*this, op, delay, -1); }
void Component::CallRepeatedly(const std::string& op, float delay, float rate) {
    Engine::Current().AddDelayedCall(*this, op, delay, rate);
}
void Component::CancelCalls() { Engine::Current().CancelDelayedCalls(*this, nullptr); }
void Component::CancelCall(const std::string& op) { Engine::Current().CancelDelayedCalls(*this, &op); }
bool Component::IsCallPending(const std::string& op) const { return Engine::Current().HasDelayedCall(*this, op); }

int Component::StartRoutine(Routine r) { return Engine::Current().AddRoutine(*this, std::move(r)); }
void Component::StopRoutine(int id) { Engine::Current().StopRoutine(*this, id); }
void Component::StopAllRoutines() { Engine::Current().StopRoutines(*this); }

bool Component::CallOperation(const std::string& op) {
    const OperationInfo* info = type_ != nullptr ? type_->FindOperation(op) : nullptr;
    if (info == nullptr) {
        Debug::LogError("No operation \"" + op + "\" on " + (type_ != nullptr ? type_->name : "component") + " at " +
                        owner_->Path());
        return false;
    }
    std::string error;
    if (!info->invoke(this, {}, AssignContext{}, error)) {
        Debug::LogError("Cannot call " + op + " on " + owner_->Path() + ": " + error);
        return false;
    }
    return true;
}

void Component::Bind(ClassBinder<Component>& b) {
    b.Property("enabled", &Component::enabled, &Component::SetEnabled);
}

TQ_REGISTER(Component);

}  // namespace tq
