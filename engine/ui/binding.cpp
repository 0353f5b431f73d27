/*
 * Turns the binding maps of scene files into Binding values and carries them out when a widget
 * event fires. The descriptor's assign checks the map's keys, target, component type and operation
 * name, and its read writes the same form back. Invoke searches the target's components anew at
 * each call, so it works on what the object holds at that moment.
 */
#include "engine/ui/binding.h"

#include "engine/engine.h"

namespace tq {

// The first component that passes the type filter and has the operation is called; later matches
// are ignored.
bool Binding::Invoke(Engine& engine, const Value* eventValue) const {
    SceneObject* g = target.get();
    if (g == nullptr) {
        engine.log().Error("Binding of \"" + operation + "\" has no target");
        return false;
    }
    Component* comp = nullptr;
    const OperationInfo* op = nullptr;
    for (const auto& c : g->components()) {
        // A component name must be empty or registered, since the lookup result is dereferenced
        // unchecked; assign refuses unknown names. IsA lets derived types match too.
        if (!component.empty() && !c->typeInfo().IsA(*Registry::Find(component))) continue;
        if ((op = c->typeInfo().FindOperation(operation)) != nullptr) {
            comp = c.get();
            break;
        }
    }
    if (op == nullptr) {
        engine.log().Error("No operation \"" + operation + "\" on " + g->Path());
        return false;
    }
    ValueList args;
    // The binding's own argument wins over the event's value. That value is dropped unless the
    // operation takes exactly one argument, so a slider can also drive an operation that takes
    // none.
    if (argument) {
        args.push_back(*argument);
    } else if (eventValue != nullptr && op->args.size() == 1) {
        args.push_back(*eventValue);
    }
    AssignContext ctx;
    // Object paths inside the argument are resolved at call time, so they name whatever stands at
    // that path then.
    ctx.resolveObject = [&engine](const std::string& path, std::string& e) -> Object* {
        SceneObject* o = engine.FindPath(path);
        if (o == nullptr) e = "no object at \"" + path + "\"";
        return o;
    };
    std::string error;
    if (!op->invoke(comp, args, ctx, error)) {
        engine.log().Error("Cannot call " + operation + " on " + g->Path() + ": " + error);
        return false;
    }
    return true;
}

const TypeDesc& TypeDescFor<Binding>::Get() {
    static const TypeDesc d = [] {
        TypeDesc t = detail::MakeDesc(TypeDesc::Kind::Other, "binding");
        t.assign = [](void* p, const Value& v, const AssignContext& ctx, std::string& e) {
            if (!v.IsMap()) {
                e = detail::TypeMismatch("a binding {\"target\", \"operation\"}", v);
                return false;
            }
            // Filled apart from the destination and moved there at the end, so a refused map
            // leaves the old binding untouched.
            Binding b;
            const auto& m = v.AsMap();
            // Unknown keys are errors, so a misspelt optional key such as "arguments" is reported
            // instead of ignored.
            for (const auto& [k, x] : m)
                if (k != "target" && k != "component" && k != "operation" && k != "argument") {
                    e = "unknown binding key \"" + k + "\"";
                    return false;
                }
            auto op = m.find("operation");
            if (op == m.end() || !op->second.IsString()) {
                e = "a binding needs an \"operation\" name";
                return false;
            }
            b.operation = op->second.AsString();
            auto tg = m.find("target");
            if (tg == m.end()) {
                e = "a binding needs a \"target\" path";
                return false;
            }
            if (!DescOf<Ref<SceneObject>>().assign(&b.target, tg->second, ctx, e)) {
                e = "target: " + e;
                return false;
            }
            const TypeInfo* type = nullptr;
            if (auto c = m.find("component"); c != m.end()) {
                if (!c->second.IsString() || (type = Registry::Find(c->second.AsString())) == nullptr) {
                    e = "unknown component type " + c->second.ToText();
                    return false;
                }
                b.component = c->second.AsString();
            }
            // Stored as it is, without a check against the operation's parameters; a mismatch
            // shows up in Invoke. A key present with a null value still counts as an argument and
            // displaces the event's value.
            if (auto a = m.find("argument"); a != m.end()) b.argument = a->second;
            // The operation must exist on the target (checked when the target is already known).
            if (SceneObject* g = b.target.get()) {
                // Uses the same component filter as Invoke, so an operation found here is one
                // Invoke would find on the same components.
                bool found = false;
                for (const auto& c : g->components())
                    if ((type == nullptr || c->typeInfo().IsA(*type)) && c->typeInfo().FindOperation(b.operation) != nullptr)
                        found = true;
                if (!found) {
                    e = "no operation \"" + b.operation + "\" on " + g->Path();
                    return false;
                }
            }
            *static_cast<Binding*>(p) = std::move(b);
            return true;
        };
        // The target is the one object reference a binding holds; paths in the argument stay plain
        // values.
        t.forEachRef = [](void* p, const std::function<void(RefBase&)>& visit) { visit(static_cast<Binding*>(p)->target); };
        t.read = [](const void* p) {
            const auto& b = *static_cast<const Binding*>(p);
            ValueMap m;
            // The target key is written even when empty because assign requires it; component and
            // argument are left out when unset.
            m["target"] = b.target ? Value(b.target->Path()) : Value();
            m["operation"] = b.operation;
            if (!b.component.empty()) m["component"] = b.component;
            if (b.argument) m["argument"] = *b.argument;
            return Value(std::move(m));
        };
        return t;
    }();
    return d;
}

}  // namespace tq
