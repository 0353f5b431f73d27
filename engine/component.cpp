#include "engine/component.h"

#include "engine/engine.h"

namespace tq {

Component::Component(const Component& other) : Object(other), type_(other.type_), enabled_(other.enabled_) {}

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (owner_ != nullptr && !owner_->constructing_ && owner_->activeInHierarchy()) Engine::Current().ComponentEnabledChanged(*this);
}

void Component::Invoke(const std::string& op, float delay) { Engine::Current().AddInvoke(*this, op, delay, -1); }
void Component::InvokeRepeating(const std::string& op, float delay, float rate) {
    Engine::Current().AddInvoke(*this, op, delay, rate);
}
void Component::CancelInvoke() { Engine::Current().CancelInvokes(*this, nullptr); }
void Component::CancelInvoke(const std::string& op) { Engine::Current().CancelInvokes(*this, &op); }
bool Component::IsInvoking(const std::string& op) const { return Engine::Current().HasInvoke(*this, op); }

int Component::StartCoroutine(Routine r) { return Engine::Current().AddRoutine(*this, std::move(r)); }
void Component::StopCoroutine(int id) { Engine::Current().StopRoutine(*this, id); }
void Component::StopAllCoroutines() { Engine::Current().StopRoutines(*this); }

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
