/*
 * Passes a component's requests on to the engine of its object: delayed calls, routines and
 * enabled changes are handed over together with the component, and CallOperation runs a bound
 * operation found in the type description. Whatever reaches the engine needs a component that is
 * already on an object.
 */
#include "engine/component.h"

#include <cassert>

#include "engine/engine.h"

namespace tq {

// Owner, lifecycle flags and update slots are left at their defaults, so the copy is on no object
// and has not been created or started.
Component::Component(const Component& other) : Object(other), type_(other.type_), enabled_(other.enabled_) {}

Engine& Component::engine() const {
    assert(owner_ != nullptr && "the component is on no object");
    return owner_->engine();
}

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // While the object is being constructed or is inactive in the tree, only the flag changes and
    // the engine is not told.
    if (owner_ != nullptr && !owner_->constructing_ && owner_->activeInTree()) engine().ComponentEnabledChanged(*this);
}

// The -1 stands where CallRepeatedly passes its rate.
void Component::CallLater(const std::string& op, float delay) { engine().AddDelayedCall(*this, op, delay, -1); }
void Component::CallRepeatedly(const std::string& op, float delay, float rate) {
    engine().AddDelayedCall(*this, op, delay, rate);
}
// A null name sets no operation to match, where CancelCall points to one.
void Component::CancelCalls() { engine().CancelDelayedCalls(*this, nullptr); }
void Component::CancelCall(const std::string& op) { engine().CancelDelayedCalls(*this, &op); }
bool Component::IsCallPending(const std::string& op) const { return engine().HasDelayedCall(*this, op); }

int Component::StartRoutine(Routine r) { return engine().AddRoutine(*this, std::move(r)); }
void Component::StopRoutine(int id) { engine().StopRoutine(*this, id); }
void Component::StopAllRoutines() { engine().StopRoutines(*this); }

bool Component::CallOperation(const std::string& op) {
    const OperationInfo* info = type_ != nullptr ? type_->FindOperation(op) : nullptr;
    if (info == nullptr) {
        engine().log().Error("No operation \"" + op + "\" on " + (type_ != nullptr ? type_->name : "component") + " at " +
                             owner_->Path());
        return false;
    }
    std::string error;
    if (!info->invoke(this, {}, AssignContext{}, error)) {
        engine().log().Error("Cannot call " + op + " on " + owner_->Path() + ": " + error);
        return false;
    }
    return true;
}

void Component::Bind(ClassBinder<Component>& b) {
    b.Property("enabled", &Component::enabled, &Component::SetEnabled);
}

TQ_REGISTER(Component);

}  // namespace tq
