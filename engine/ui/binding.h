#pragma once
// Bindings of widget events to component operations, as scene files write them:
//   {"target": "/Canvas/MainPanel", "component": "UiPanelManager", "operation": "OpenUiNextPanel", "argument": 2}
// "component" is optional (the first component of the target that has the operation); "argument" is
// optional. Code may also add plain listeners at run time.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/scene_object.h"
#include "engine/registry.h"

namespace tq {

class Engine;

struct Binding {
    Ref<SceneObject> target;
    std::string component;
    std::string operation;
    std::optional<Value> argument;

    // Calls the operation; eventValue is passed when the operation takes one argument and the
    // binding has none of its own (a slider's new value). False, with an error logged in the
    // engine's log, on failure; object paths in the argument are looked up in that engine.
    bool Invoke(Engine& engine, const Value* eventValue = nullptr) const;
};

template <>
struct TypeDescFor<Binding> {
    static const TypeDesc& Get();
};

// An event with scene bindings and run-time listeners. Bindings run first, then listeners.
template <typename... Args>
class UiEvent {
public:
    std::vector<Binding> bindings;
    Event<Args...> listeners;

    typename Event<Args...>::Token Connect(std::function<void(Args...)> f) { return listeners.Add(std::move(f)); }
    void RemoveListener(typename Event<Args...>::Token t) { listeners.Remove(t); }
    void DisconnectAll() { listeners.Clear(); }

    void Invoke(Engine& engine, Args... args) {
        const auto copy = bindings;  // a handler may rebind
        for (const auto& b : copy) {
            if constexpr (sizeof...(Args) == 1) {
                const Value v((args)...);
                b.Invoke(engine, &v);
            } else {
                b.Invoke(engine, nullptr);
            }
        }
        listeners.Invoke(args...);
    }
};

template <typename... Args>
struct TypeDescFor<UiEvent<Args...>> {
    static const TypeDesc& Get() {
        static const TypeDesc d = [] {
            const TypeDesc& list = DescOf<std::vector<Binding>>();
            TypeDesc t = detail::MakeDesc(TypeDesc::Kind::List, "event bindings");
            t.element = list.element;
            t.assign = [&list](void* p, const Value& v, const AssignContext& ctx, std::string& e) {
                return list.assign(&static_cast<UiEvent<Args...>*>(p)->bindings, v, ctx, e);
            };
            t.read = [&list](const void* p) { return list.read(&static_cast<const UiEvent<Args...>*>(p)->bindings); };
            t.size = [](const void* p) { return static_cast<const UiEvent<Args...>*>(p)->bindings.size(); };
            t.at = [](void* p, std::size_t i) -> void* { return &static_cast<UiEvent<Args...>*>(p)->bindings[i]; };
            return t;
        }();
        return d;
    }
};

}  // namespace tq
