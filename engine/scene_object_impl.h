/*
 * Searches an object, its subtree or its parents for components by C++ type, using dynamic_cast so
 * that a base class or interface also matches.
 */
#pragma once
// Template members of SceneObject; they need Component complete.
#include "engine/component.h"

namespace tq {

template <typename T>
T* SceneObject::ComponentOn() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> SceneObject::ComponentsOn() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

// Depth first, this object before its children. Unless includeInactive is set, an inactive object
// ends the search of its whole branch, which is inactive with it.
template <typename T>
T* SceneObject::ComponentBelow(bool includeInactive) const {
    if (!includeInactive && !activeInTree_) return nullptr;
    if (auto* t = ComponentOn<T>()) return t;
    for (const auto& ch : children_)
        if (auto* t = ch->ComponentBelow<T>(includeInactive)) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> SceneObject::ComponentsBelow(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInTree_) return out;
    for (auto* t : ComponentsOn<T>()) out.push_back(t);
    for (const auto& ch : children_)
        for (auto* t : ch->ComponentsBelow<T>(includeInactive)) out.push_back(t);
    return out;
}

// Starts at this object itself and ignores active state.
template <typename T>
T* SceneObject::ComponentAbove() const {
    for (const SceneObject* g = this; g != nullptr; g = g->parent_)
        if (auto* t = g->ComponentOn<T>()) return t;
    return nullptr;
}

// A null from the registry-based overload passes through the cast unchanged.
template <typename T>
T* SceneObject::CreateComponent() {
    return static_cast<T*>(CreateComponent(Registry::Of<T>()));
}

}  // namespace tq
