#pragma once
// Template members of GameObject; they need Component complete.
#include "engine/component.h"

namespace tq {

template <typename T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& ch : children_)
        if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (const auto& ch : children_)
        for (auto* t : ch->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <typename T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* g = this; g != nullptr; g = g->parent_)
        if (auto* t = g->GetComponent<T>()) return t;
    return nullptr;
}

template <typename T>
T* GameObject::AddComponent() {
    return static_cast<T*>(AddComponent(Registry::Of<T>()));
}

}  // namespace tq
