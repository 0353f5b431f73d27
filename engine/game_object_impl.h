/*
 * Finds components by dynamic_cast, so asking for a base type also returns components derived from
 * it, in the order they were attached. The downward searches visit the object itself and then its
 * children, depth first; the upward search starts at the object itself too and ignores the active
 * flags.
 */
#pragma once
// Template members of GameObject; they need Component complete.
#include "engine/component.h"

namespace tq {

template <typename T>
T* GameObject::ComponentOn() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::ComponentsOn() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <typename T>
T* GameObject::ComponentBelow(bool includeInactive) const {
    // RefreshActive clears activeInTree_ throughout the branch below an inactive object, so the
    // whole branch can be cut off here.
    if (!includeInactive && !activeInTree_) return nullptr;
    if (auto* t = ComponentOn<T>()) return t;
    for (const auto& ch : children_)
        if (auto* t = ch->ComponentBelow<T>(includeInactive)) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::ComponentsBelow(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInTree_) return out;
    for (auto* t : ComponentsOn<T>()) out.push_back(t);
    for (const auto& ch : children_)
        for (auto* t : ch->ComponentsBelow<T>(includeInactive)) out.push_back(t);
    return out;
}

template <typename T>
T* GameObject::ComponentAbove() const {
    for (const GameObject* g = this; g != nullptr; g = g->parent_)
        if (auto* t = g->ComponentOn<T>()) return t;
    return nullptr;
}

template <typename T>
T* GameObject::AddComponent() {
    // The cast relies on the registry entry for T creating a T; null stays null.
    return static_cast<T*>(AddComponent(Registry::Of<T>()));
}

}  // namespace tq
