#pragma once
// Reflection registry: each component or record type declares, in one static Bind function, its
// fields, properties and bindable operations. Scene files, buttons, delayed calls by name, the
// inspector and the scenario runner all go through it.
#include <functional>
#include <limits>
#include <map>
#include <tuple>
#include <utility>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/value.h"

namespace tq {

class Component;
class SceneObject;
struct TypeInfo;

// What an assignment may need from its surroundings: turning paths into objects and names into
// shared assets. Either may be empty (then references and assets cannot be set).
struct AssignContext {
    std::function<Object*(const std::string& path, std::string& error)> resolveObject;
    std::function<std::shared_ptr<void>(const std::string& kind, const std::string& name, std::string& error)> resolveAsset;
};

// Describes one C++ value type that a field can have.
struct TypeDesc {
    enum class Kind { Int, Float, Bool, String, Enum, Vector, Color, List, Record, ObjectRef, ComponentRef, Asset, Callback, Other };
    Kind kind = Kind::Other;
    std::string name;                      // for messages: "int", "list of LevelData"
    const TypeDesc* element = nullptr;     // List: the element type
    const TypeInfo* record = nullptr;      // Record: its fields; ComponentRef: the component type
    std::vector<std::string> enumNames;    // Enum: names by value, when declared
    std::function<bool(void* p, const Value& v, const AssignContext& ctx, std::string& error)> assign;
    std::function<Value(const void* p)> read;
    // List access
    std::function<std::size_t(const void* p)> size;
    std::function<void*(void* p, std::size_t i)> at;
    // References: the target, and a way to point the reference elsewhere (used when copying templates)
    std::function<Object*(const void* p)> deref;
    std::function<void(void* p, Object* o)> rebind;
    // Other kinds that hold references (bindings): visits each, so template copies can repoint them.
    std::function<void(void* p, const std::function<void(RefBase&)>& visit)> forEachRef;
    // Shared assets: the record the asset slot points to (null when empty), for navigation.
    std::function<void*(const void* p)> derefAsset;
};

struct FieldInfo {
    std::string name;
    const TypeDesc* type = nullptr;
    std::function<void*(void* obj)> address;  // data members; empty for properties
    std::function<Value(void* obj)> get;       // properties (a getter and a setter)
    std::function<bool(void* obj, const Value& v, const AssignContext& ctx, std::string& error)> set;
    bool IsProperty() const { return !address; }
};

struct OperationInfo {
    std::string name;
    std::vector<const TypeDesc*> args;
    std::function<bool(void* obj, const ValueList& args, const AssignContext& ctx, std::string& error)> invoke;
};

// The 2D contact callbacks, one bit each, for TypeInfo::contact2DHooks.
enum Contact2DHook : unsigned {
    kTouchBegin2D = 1,
    kTouchStay2D = 2,
    kTouchEnd2D = 4,
    kHitBegin2D = 8,
    kHitStay2D = 16,
    kHitEnd2D = 32,
};

struct TypeInfo {
    std::string name;  // as scene files and scripts write it, namespaces joined by "."
    const TypeInfo* base = nullptr;
    bool isComponent = false;
    std::type_index type = typeid(void);
    std::function<Component*()> create;                        // components only
    std::function<Component*(const Component&)> clone;         // components only: a copy of the fields
    std::function<bool(const Object*)> isInstance;            // components only
    std::function<std::shared_ptr<void>()> makeShared;         // records only: a fresh shared instance
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    // Which per-frame callbacks the type overrides, so the frame loop calls only those.
    bool hasUpdate = false, hasAfterUpdates = false, hasPhysicsStep = false;
    bool hasAfterRender = false;  // a camera calls only the components that have the hook
    // Which 2D contact callbacks it overrides (Contact2DHook bits): contacts go only to those.
    unsigned contact2DHooks = 0;
    bool onePerObject = false;  // see ClassBinder::OnePerObject

    const FieldInfo* FindField(const std::string& n) const;
    const OperationInfo* FindOperation(const std::string& n) const;
    bool IsA(const TypeInfo& other) const;
    // Every field, the base's first.
    std::vector<const FieldInfo*> AllFields() const;
    std::vector<const OperationInfo*> AllOperations() const;
};

class Registry {
public:
    static const TypeInfo* Find(const std::string& name);
    static const TypeInfo* Find(std::type_index t);
    static std::vector<const TypeInfo*> All();
    template <typename T>
    static const TypeInfo& Of();
    static TypeInfo& Add(std::unique_ptr<TypeInfo> info);
};

// ---------------------------------------------------------------------------------------------
// Type descriptions of field types. Extend by specializing TypeDescFor<T> with a static Get().

template <typename T, typename Enable = void>
struct TypeDescFor;

template <typename T>
const TypeDesc& DescOf() {
    return TypeDescFor<std::remove_cvref_t<T>>::Get();
}

template <typename T>
concept Bindable = requires(T* t) { T::Bind; };

namespace detail {
bool AssignInt(long long lo, long long hi, long long& out, const Value& v, std::string& error);
// A number for a float (single) or double field; refuses what the type cannot hold.
bool AssignFloat(double& out, const Value& v, bool single, std::string& error);
bool AssignVector(float* out, int n, const Value& v, std::string& error);
std::string TypeMismatch(const char* expected, const Value& v);
TypeDesc MakeDesc(TypeDesc::Kind kind, std::string name);
// Reference fields: resolve a path (or accept a resolved object) and check the target's type.
bool ResolveRef(Object*& out, const Value& v, const AssignContext& ctx, const TypeInfo* componentType, std::string& error);
}  // namespace detail

template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct TypeDescFor<T> {
    static const TypeDesc& Get() {
        static const TypeDesc d = [] {
            TypeDesc t = detail::MakeDesc(TypeDesc::Kind::Int, "int");
            t.assign = [](void* p, const Value& v, const AssignContext&, std::string& e) {
                long long x = 0;
                if (!detail::AssignInt(std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), x, v, e)) return false;
                *static_cast<T*>(p) = static_cast<T>(x);
                return true;
            };
            t.read = [](const void* p) { return Value(static_cast<std::int64_t>(*static_cast<const T*>(p))); };
            return t;
        }();
        return d;
    }
};

template <typename T>
    requires std::is_floating_point_v<T>
struct TypeDescFor<T> {
    static const TypeDesc& Get() {
        static const TypeDesc d = [] {
            TypeDesc t = detail::MakeDesc(TypeDesc::Kind::Float, "float");
            t.assign = [](void* p, const Value& v, const AssignContext&, std::string& e) {
                double x = 0;
                if (!detail::AssignFloat(x, v, std::is_same_v<T, float>, e)) return false;
                *static_cast<T*>(p) = static_cast<T>(x);
                return true;
            };
            t.read = [](const void* p) { return Value(static_cast<double>(*static_cast<const T*>(p))); };
            return t;
        }();
        return d;
    }
};

template <>
struct TypeDescFor<bool> {
    static const TypeDesc& Get();
};
template <>
struct TypeDescFor<std::string> {
    static const TypeDesc& Get();
};
template <>
struct TypeDescFor<Vec2> {
    static const TypeDesc& Get();
};
template <>
struct TypeDescFor<Vec3> {
    static const TypeDesc& Get();
};
template <>
struct TypeDescFor<Vec4> {
    static const TypeDesc& Get();
};
template <>
struct TypeDescFor<Color> {
    static const TypeDesc& Get();
};

// Enums: an integer, or a name when the enum declares its names with an overload
// `std::vector<std::string> EnumNamesOf(E*)` found next to the enum.
template <typename E>
std::vector<std::string> EnumNamesOf(E*) {
    return {};
}

template <typename E>
    requires std::is_enum_v<E>
struct TypeDescFor<E> {
    static const TypeDesc& Get() {
        static const TypeDesc d = [] {
            TypeDesc t = detail::MakeDesc(TypeDesc::Kind::Enum, "enum");
            t.enumNames = EnumNamesOf(static_cast<E*>(nullptr));
            auto names = t.enumNames;
            t.assign = [names](void* p, const Value& v, const AssignContext&, std::string& e) {
                if (v.IsString()) {
                    for (std::size_t i = 0; i < names.size(); ++i)
                        if (names[i] == v.AsString()) {
                            *static_cast<E*>(p) = static_cast<E>(i);
                            return true;
                        }
                    e = "unknown enum value \"" + v.AsString() + "\"";
                    return false;
                }
                long long x = 0;
                if (!detail::AssignInt(-2147483648LL, 2147483647LL, x, v, e)) return false;
                *static_cast<E*>(p) = static_cast<E>(x);
                return true;
            };
            t.read = [](const void* p) { return Value(static_cast<std::int64_t>(*static_cast<const E*>(p))); };
            return t;
        }();
        return d;
    }
};

template <typename T>
struct TypeDescFor<std::vector<T>> {
    static const TypeDesc& Get() {
        static const TypeDesc d = [] {
            const TypeDesc& el = DescOf<T>();
            TypeDesc t = detail::MakeDesc(TypeDesc::Kind::List, "list of " + el.name);
            t.element = &el;
            t.assign = [&el](void* p, const Value& v, const AssignContext& ctx, std::string& e) {
                if (!v.IsList()) {
                    e = detail::TypeMismatch("a list", v);
                    return false;
                }
                std::vector<T> out(v.AsList().size());
                for (std::size_t i = 0; i < out.size(); ++i) {
                    if constexpr (std::is_same_v<T, bool>) {
                        bool b = false;
                        if (!el.assign(&b, v.AsList()[i], ctx, e)) {
                            e = "[" + std::to_string(i) + "]: " + e;
                            return false;
                        }
                        out[i] = b;
                    } else if (!el.assign(&out[i], v.AsList()[i], ctx, e)) {
                        e = "[" + std::to_string(i) + "]: " + e;
                        return false;
                    }
                }
                *static_cast<std::vector<T>*>(p) = std::move(out);
                return true;
            };
            t.read = [&el](const void* p) {
                ValueList l;
                const auto& vec = *static_cast<const std::vector<T>*>(p);
                if constexpr (std::is_same_v<T, bool>) {
                    (void)el;  // bits of a vector<bool> have no address for the element's reader
                    for (bool b : vec) l.push_back(Value(b));
                } else {
                    for (const auto& x : vec) l.push_back(el.read(&x));
                }
                return Value(std::move(l));
            };
            t.size = [](const void* p) { return static_cast<const std::vector<T>*>(p)->size(); };
            if constexpr (!std::is_same_v<T, bool>) {
                t.at = [](void* p, std::size_t i) -> void* { return &(*static_cast<std::vector<T>*>(p))[i]; };
            }
            return t;
        }();
        return d;
    }
};

namespace detail {
// The type's registry entry, also while its own Bind is running (types that refer to each other
// register without recursing into an initialisation in progress).
template <typename T>
const TypeInfo& InfoFor() {
    if (const TypeInfo* known = Registry::Find(std::type_index(typeid(T)))) return *known;
    return Registry::Of<T>();
}
bool AssignRecord(const TypeInfo& info, void* p, const Value& v, const AssignContext& ctx, std::string& e);
Value ReadRecord(const TypeInfo& info, const void* p);
}  // namespace detail

// String-keyed maps of any field type, written as JSON objects.
template <typename T>
struct TypeDescFor<std::map<std::string, T>> {
    static const TypeDesc& Get() {
        static const TypeDesc d = [] {
            const TypeDesc& el = DescOf<T>();
            TypeDesc t = detail::MakeDesc(TypeDesc::Kind::Other, "map of " + el.name);
            t.element = &el;
            t.assign = [&el](void* p, const Value& v, const AssignContext& ctx, std::string& e) {
                if (!v.IsMap()) {
                    e = detail::TypeMismatch("an object", v);
                    return false;
                }
                std::map<std::string, T> out;
                for (const auto& [k, x] : v.AsMap())
                    if (!el.assign(&out[k], x, ctx, e)) {
                        e = k + ": " + e;
                        return false;
                    }
                *static_cast<std::map<std::string, T>*>(p) = std::move(out);
                return true;
            };
            t.read = [&el](const void* p) {
                ValueMap m;
                for (const auto& [k, x] : *static_cast<const std::map<std::string, T>*>(p)) m[k] = el.read(&x);
                return Value(std::move(m));
            };
            return t;
        }();
        return d;
    }
};

// Optional values: the value as its type writes it, or null (or the field left out) for none.
template <typename T>
struct TypeDescFor<std::optional<T>> {
    static const TypeDesc& Get() {
        static const TypeDesc d = [] {
            const TypeDesc& el = DescOf<T>();
            TypeDesc t = detail::MakeDesc(TypeDesc::Kind::Other, "optional " + el.name);
            t.element = &el;
            t.assign = [&el](void* p, const Value& v, const AssignContext& ctx, std::string& e) {
                auto& out = *static_cast<std::optional<T>*>(p);
                if (v.IsNull()) {
                    out.reset();
                    return true;
                }
                T x{};
                if (!el.assign(&x, v, ctx, e)) return false;
                out = std::move(x);
                return true;
            };
            t.read = [&el](const void* p) {
                const auto& o = *static_cast<const std::optional<T>*>(p);
                return o ? el.read(&*o) : Value();
            };
            return t;
        }();
        return d;
    }
};

// Records, shared assets and component references describe a registered type. Their
// descriptions are made without touching the registry, and the type's entry is attached on first
// use, so types that refer to each other (in any cycle) register without recursion.
namespace detail {
template <typename T>
const TypeDesc& AttachRecord(TypeDesc& d) {
    if (d.record == nullptr) d.record = &InfoFor<T>();
    return d;
}
}  // namespace detail

// Records: plain structs with a static Bind, embedded by value.
template <typename T>
    requires(Bindable<T> && !std::is_base_of_v<Component, T>)
struct TypeDescFor<T> {
    static const TypeDesc& Get() {
        static TypeDesc d = [] {
            TypeDesc t = detail::MakeDesc(TypeDesc::Kind::Record, T::TypeName());
            t.assign = [](void* p, const Value& v, const AssignContext& ctx, std::string& e) {
                return detail::AssignRecord(detail::InfoFor<T>(), p, v, ctx, e);
            };
            t.read = [](const void* p) { return detail::ReadRecord(detail::InfoFor<T>(), p); };
            return t;
        }();
        return detail::AttachRecord<T>(d);
    }
};

// Shared assets of a record type (a rules asset several levels share): written inline as an
// object, or as the name of an asset of that type declared in the scene file.
template <typename T>
    requires(Bindable<T> && !std::is_base_of_v<Component, T>)
struct TypeDescFor<std::shared_ptr<T>> {
    static const TypeDesc& Get() {
        static TypeDesc d = [] {
            TypeDesc t = detail::MakeDesc(TypeDesc::Kind::Asset, T::TypeName());
            t.assign = [](void* p, const Value& v, const AssignContext& ctx, std::string& e) {
                const TypeInfo& info = detail::InfoFor<T>();
                auto& out = *static_cast<std::shared_ptr<T>*>(p);
                if (v.IsNull()) {
                    out.reset();
                    return true;
                }
                if (v.IsString()) {
                    if (!ctx.resolveAsset) {
                        e = "assets cannot be named here";
                        return false;
                    }
                    auto a = ctx.resolveAsset(info.name, v.AsString(), e);
                    if (!a) return false;
                    out = std::static_pointer_cast<T>(a);
                    return true;
                }
                auto fresh = std::make_shared<T>();
                if (!detail::AssignRecord(info, fresh.get(), v, ctx, e)) return false;
                out = std::move(fresh);
                return true;
            };
            t.read = [](const void* p) {
                const auto& a = *static_cast<const std::shared_ptr<T>*>(p);
                return a ? detail::ReadRecord(detail::InfoFor<T>(), a.get()) : Value();
            };
            // Navigation steps into the shared record itself.
            t.deref = nullptr;
            t.derefAsset = [](const void* p) -> void* { return static_cast<const std::shared_ptr<T>*>(p)->get(); };
            return t;
        }();
        return detail::AttachRecord<T>(d);
    }
};

// References to objects and components, written as paths ("/Canvas/MainPanel").
template <>
struct TypeDescFor<Ref<SceneObject>> {
    static const TypeDesc& Get();
};

template <typename T>
    requires std::is_base_of_v<Component, T>
struct TypeDescFor<Ref<T>> {
    static const TypeDesc& Get() {
        static TypeDesc d = [] {
            TypeDesc t = detail::MakeDesc(TypeDesc::Kind::ComponentRef, T::TypeName());
            t.assign = [](void* p, const Value& v, const AssignContext& ctx, std::string& e) {
                Object* o = nullptr;
                if (!detail::ResolveRef(o, v, ctx, &detail::InfoFor<T>(), e)) return false;
                static_cast<Ref<T>*>(p)->SetObject(o);
                return true;
            };
            t.read = [](const void* p) { return Value(ObjectValue{static_cast<const Ref<T>*>(p)->GetObject()}); };
            t.deref = [](const void* p) -> Object* { return static_cast<const Ref<T>*>(p)->GetObject(); };
            t.rebind = [](void* p, Object* o) { static_cast<Ref<T>*>(p)->SetObject(o); };
            return t;
        }();
        return detail::AttachRecord<T>(d);
    }
};

// ---------------------------------------------------------------------------------------------
// Binding a class: `static void Bind(ClassBinder<T>& b)` on each component or record type.

namespace detail {
template <typename T>
std::remove_cvref_t<T> ArgFrom(const Value& v, const AssignContext& ctx, bool& ok, std::string& e) {
    std::remove_cvref_t<T> x{};
    ok = DescOf<T>().assign(&x, v, ctx, e);
    return x;
}
template <typename T>
constexpr bool IsComponentType = std::is_base_of_v<Component, T>;
}  // namespace detail

template <typename T>
class ClassBinder {
public:
    explicit ClassBinder(TypeInfo& info) : info_(info) {}

    template <typename C, typename F>
        requires std::is_base_of_v<C, T>
    ClassBinder& Field(std::string name, F C::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = &DescOf<F>();
        f.address = [member](void* obj) -> void* { return &(static_cast<T*>(obj)->*member); };
        const TypeDesc* desc = f.type;
        f.get = [member, desc](void* obj) { return desc->read(&(static_cast<T*>(obj)->*member)); };
        f.set = [member, desc](void* obj, const Value& v, const AssignContext& ctx, std::string& e) {
            return desc->assign(&(static_cast<T*>(obj)->*member), v, ctx, e);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    // A field whose values must also pass `check(value, error)`: a value it refuses (saying why in
    // error) leaves the field as it was, in scene files and scripts alike.
    template <typename C, typename F, typename Check>
        requires(std::is_base_of_v<C, T> && std::is_invocable_r_v<bool, Check, const F&, std::string&>)
    ClassBinder& Field(std::string name, F C::*member, Check check) {
        Field(std::move(name), member);
        FieldInfo& f = info_.fields.back();
        const TypeDesc* desc = f.type;
        f.set = [member, desc, check](void* obj, const Value& v, const AssignContext& ctx, std::string& e) {
            F x{};
            if (!desc->assign(&x, v, ctx, e) || !check(static_cast<const F&>(x), e)) return false;
            static_cast<T*>(obj)->*member = std::move(x);
            return true;
        };
        return *this;
    }

    // The type makes no sense twice on one object (a body, a game's controller): scene files that
    // put two on one object are refused. Derived types count as the type.
    ClassBinder& OnePerObject() {
        info_.onePerObject = true;
        return *this;
    }

    // A field kept in a part the class owns (a helper member, an entry of a table it holds), bound
    // under `name` as the class's own: scenes, scripts and template copies reach it as if the class
    // declared it. `at(object)` returns the field; it must stay at one address for the object's life.
    template <typename F, typename At>
        requires std::is_invocable_r_v<F&, At, T&>
    ClassBinder& FieldAt(std::string name, At at) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = &DescOf<F>();
        f.address = [at](void* obj) -> void* { return &static_cast<F&>(at(*static_cast<T*>(obj))); };
        const TypeDesc* desc = f.type;
        f.get = [at, desc](void* obj) { return desc->read(&static_cast<F&>(at(*static_cast<T*>(obj)))); };
        f.set = [at, desc](void* obj, const Value& v, const AssignContext& ctx, std::string& e) {
            return desc->assign(&static_cast<F&>(at(*static_cast<T*>(obj))), v, ctx, e);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A property: read through a getter, written through a setter that runs with its effects.
    template <typename C, typename R, typename C2, typename A>
        requires(std::is_base_of_v<C, T> && std::is_base_of_v<C2, T>)
    ClassBinder& Property(std::string name, R (C::*getter)() const, void (C2::*setter)(A)) {
        return AddProperty(std::move(name), [getter](T& o) { return (o.*getter)(); },
                           [setter](T& o, std::remove_cvref_t<A> v) { (o.*setter)(std::move(v)); });
    }
    template <typename C, typename R, typename C2, typename A>
        requires(std::is_base_of_v<C, T> && std::is_base_of_v<C2, T>)
    ClassBinder& Property(std::string name, R (C::*getter)(), void (C2::*setter)(A)) {
        return AddProperty(std::move(name), [getter](T& o) { return (o.*getter)(); },
                           [setter](T& o, std::remove_cvref_t<A> v) { (o.*setter)(std::move(v)); });
    }
    // A read-only property.
    template <typename C, typename R>
        requires std::is_base_of_v<C, T>
    ClassBinder& Property(std::string name, R (C::*getter)() const) {
        return AddProperty<std::remove_cvref_t<R>>(std::move(name), [getter](T& o) { return (o.*getter)(); }, nullptr);
    }

    template <typename C, typename R, typename... Args>
        requires std::is_base_of_v<C, T>
    ClassBinder& Operation(std::string name, R (C::*fn)(Args...)) {
        OperationInfo op;
        op.name = std::move(name);
        op.args = {&DescOf<Args>()...};
        op.invoke = [fn](void* obj, const ValueList& args, const AssignContext& ctx, std::string& e) {
            if (args.size() != sizeof...(Args)) {
                e = "takes " + std::to_string(sizeof...(Args)) + " argument(s), got " + std::to_string(args.size());
                return false;
            }
            return Call(static_cast<T*>(obj), fn, args, ctx, e, std::index_sequence_for<Args...>{});
        };
        info_.operations.push_back(std::move(op));
        return *this;
    }

    // Inherits the fields and operations of a bound base class.
    template <typename B>
        requires std::is_base_of_v<B, T>
    ClassBinder& Base() {
        info_.base = &Registry::Of<B>();
        return *this;
    }

    TypeInfo& Info() { return info_; }

private:
    template <typename V, typename G, typename S>
    ClassBinder& AddProperty(std::string name, G getter, S setter) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = &DescOf<V>();
        const TypeDesc* desc = f.type;
        f.get = [getter, desc](void* obj) {
            V v = getter(*static_cast<T*>(obj));
            return desc->read(&v);
        };
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            f.set = [setter, desc](void* obj, const Value& v, const AssignContext& ctx, std::string& e) {
                V x{};
                if (!desc->assign(&x, v, ctx, e)) return false;
                setter(*static_cast<T*>(obj), std::move(x));
                return true;
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }
    template <typename G, typename S>
    ClassBinder& AddProperty(std::string name, G getter, S setter) {
        using V = std::remove_cvref_t<decltype(getter(std::declval<T&>()))>;
        return AddProperty<V, G, S>(std::move(name), getter, setter);
    }

    template <typename Fn, std::size_t... I>
    static bool Call(T* obj, Fn fn, const ValueList& args, const AssignContext& ctx, std::string& e, std::index_sequence<I...>) {
        return CallImpl(obj, fn, args, ctx, e, std::index_sequence<I...>{});
    }
    template <typename C, typename R, typename... Args, std::size_t... I>
    static bool CallImpl(T* obj, R (C::*fn)(Args...), const ValueList& args, const AssignContext& ctx, std::string& e,
                         std::index_sequence<I...>) {
        bool ok[sizeof...(Args) + 1] = {true, (static_cast<void>(I), true)...};
        std::tuple<std::remove_cvref_t<Args>...> values{detail::ArgFrom<Args>(args[I], ctx, ok[I + 1], e)...};
        for (bool b : ok)
            if (!b) return false;
        (obj->*fn)(std::get<I>(values)...);
        return true;
    }

    TypeInfo& info_;
};

namespace detail {
template <typename T>
void FillComponentHooks(TypeInfo& info);
}  // namespace detail

template <typename T>
const TypeInfo& Registry::Of() {
    static const TypeInfo& info = [&]() -> const TypeInfo& {
        if (const TypeInfo* known = Find(std::type_index(typeid(T)))) return *known;
        auto ti = std::make_unique<TypeInfo>();
        ti->type = std::type_index(typeid(T));
        ti->name = T::TypeName();
        if constexpr (detail::IsComponentType<T>) {
            detail::FillComponentHooks<T>(*ti);
        } else if constexpr (std::is_default_constructible_v<T>) {
            ti->makeShared = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
        }
        TypeInfo& stored = Add(std::move(ti));
        if constexpr (detail::IsComponentType<T> && !std::is_same_v<T, Component>) stored.base = &Registry::Of<Component>();
        ClassBinder<T> b(stored);
        T::Bind(b);
        return stored;
    }();
    return info;
}

// Names a type and registers it when the program starts, so scene files can create it by name.
// The name is the class name as scene files write it, namespaces joined by ".".
#define TQ_TYPE_NAME(Name) \
    static const char* TypeName() { return Name; }

#define TQ_CONCAT_INNER(a, b) a##b
#define TQ_CONCAT(a, b) TQ_CONCAT_INNER(a, b)
#define TQ_REGISTER(Type) \
    [[maybe_unused]] static const ::tq::TypeInfo& TQ_CONCAT(tqRegistered_, __LINE__) = ::tq::Registry::Of<Type>()

}  // namespace tq
