/*
 * Holds the program-wide table of described types and converts between loosely typed Values and
 * C++ fields. Types enter through Add and are looked up by name or C++ type; member searches then
 * climb the base chain. The detail helpers check a Value, convert it and, on failure, return false
 * with a message. The type descriptions at the end wrap those helpers in assign and read
 * functions, which records call field by field, so nested data is handled by recursion.
 */
#include "engine/registry.h"

#include <cmath>
#include <unordered_map>

#include "engine/component.h"
#include "engine/scene_object.h"

namespace tq {

namespace {
// The vector owns the entries and both maps only point at them. Each entry is allocated on its
// own, so its address survives the vector growing.
struct Tables {
    std::vector<std::unique_ptr<TypeInfo>> all;
    std::unordered_map<std::string, TypeInfo*> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
};
// Built on first use, because types may register from static initialisers in other source files,
// whose order is not fixed.
Tables& T() {
    static Tables t;
    return t;
}
}  // namespace

const TypeInfo* Registry::Find(const std::string& name) {
    auto it = T().byName.find(name);
    return it == T().byName.end() ? nullptr : it->second;
}

const TypeInfo* Registry::Find(std::type_index t) {
    auto it = T().byType.find(t);
    return it == T().byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& t : T().all) out.push_back(t.get());
    return out;
}

// The raw pointer is taken before ownership moves into the vector. A later entry with the same
// name or type takes over the lookup, while the earlier one stays owned, so references to it
// remain valid.
TypeInfo& Registry::Add(std::unique_ptr<TypeInfo> info) {
    TypeInfo* raw = info.get();
    T().all.push_back(std::move(info));
    T().byName[raw->name] = raw;
    T().byType[raw->type] = raw;
    return *raw;
}

// The type's own fields are searched before its base's, so a derived field hides a base field of
// the same name. The result points into the fields vector and holds only until another field is
// added to that type.
const FieldInfo* TypeInfo::FindField(const std::string& n) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(const std::string& n) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base)
        for (const auto& o : t->operations)
            if (o.name == n) return &o;
    return nullptr;
}

// Compares addresses, not names, so both sides must be the registered entries themselves. A type
// counts as itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base)
        if (t == &other) return true;
    return false;
}

// Unlike FindField this hides nothing: a name declared in both base and derived type is listed
// twice, the derived one later.
std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const FieldInfo*> out = base != nullptr ? base->AllFields() : std::vector<const FieldInfo*>{};
    for (const auto& f : fields) out.push_back(&f);
    return out;
}

std::vector<const OperationInfo*> TypeInfo::AllOperations() const {
    std::vector<const OperationInfo*> out = base != nullptr ? base->AllOperations() : std::vector<const OperationInfo*>{};
    for (const auto& o : operations) out.push_back(&o);
    return out;
}

namespace detail {

std::string TypeMismatch(const char* expected, const Value& v) {
    return std::string("expected ") + expected + ", found " + v.KindName() + " " + v.ToShortText();
}

TypeDesc MakeDesc(TypeDesc::Kind kind, std::string name) {
    TypeDesc d;
    d.kind = kind;
    d.name = std::move(name);
    return d;
}

// Accepts a floating-point number when it has no fraction: 3.0 gives 3, while 3.5 is refused. The
// 9.2e18 limit lies just under 2^63, which keeps the cast defined. The range is checked after out
// is written, so callers pass a temporary and store it only on success.
bool AssignInt(long long lo, long long hi, long long& out, const Value& v, std::string& e) {
    if (v.IsInt()) {
        out = v.AsInt();
    } else if (v.IsNumber() && std::isfinite(v.AsDouble()) && v.AsDouble() == std::floor(v.AsDouble()) &&
               std::abs(v.AsDouble()) < 9.2e18) {
        out = static_cast<long long>(v.AsDouble());
    } else {
        e = TypeMismatch("an integer", v);
        return false;
    }
    if (out < lo || out > hi) {
        e = "integer " + std::to_string(out) + " is out of range";
        return false;
    }
    return true;
}

bool AssignFloat(double& out, const Value& v, bool single, std::string& e) {
    if (!v.IsNumber()) {
        e = TypeMismatch("a number", v);
        return false;
    }
    // A float cannot hold more; converting a larger double to it is undefined.
    const double limit = single ? static_cast<double>(std::numeric_limits<float>::max()) : std::numeric_limits<double>::max();
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused along with infinities and values that are too large.
    if (!(std::fabs(v.AsDouble()) <= limit)) {
        e = TypeMismatch(single ? "a number within the float range (±3.4e38)" : "a finite number", v);
        return false;
    }
    out = v.AsDouble();
    return true;
}

// Elements are written as they are checked, so a bad third number leaves the first two already in
// out. VectorDesc passes a scratch array for this reason.
bool AssignVector(float* out, int n, const Value& v, std::string& e) {
    if (!v.IsList() || static_cast<int>(v.AsList().size()) != n) {
        e = TypeMismatch(n == 2 ? "a list of 2 numbers" : n == 3 ? "a list of 3 numbers" : "a list of 4 numbers", v);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        double x = 0;
        if (!AssignFloat(x, v.AsList()[static_cast<std::size_t>(i)], true, e)) return false;
        out[i] = static_cast<float>(x);
    }
    return true;
}

bool ResolveRef(Object*& out, const Value& v, const AssignContext& ctx, const TypeInfo* componentType, std::string& e) {
    out = nullptr;
    // Null is a valid value: it succeeds with out left null, which clears the reference.
    if (v.IsNull()) return true;
    Object* target = nullptr;
    if (v.IsObject()) {
        target = v.AsObject();
    } else if (v.IsString()) {
        if (!ctx.resolveObject) {
            e = "references cannot be resolved here";
            return false;
        }
        target = ctx.resolveObject(v.AsString(), e);
        if (target == nullptr) {
            // A message the resolver has set is kept; the general one only fills the gap.
            if (e.empty()) e = "no object at \"" + v.AsString() + "\"";
            return false;
        }
    } else {
        e = TypeMismatch("a path or null", v);
        return false;
    }
    // Without a component type the caller wants a scene object, so a target that is a component
    // stands for the object it sits on.
    if (componentType == nullptr) {
        if (auto* c = dynamic_cast<Component*>(target)) target = &c->object();
        if (dynamic_cast<SceneObject*>(target) == nullptr) {
            e = "the target is not an object";
            return false;
        }
        out = target;
        return true;
    }
    // A target of the wanted type is taken as it is. Otherwise the search goes to its object, or
    // to the object of the component given, so a path to the object is enough to reach a component
    // on it.
    if (componentType->isInstance(target)) {
        out = target;
        return true;
    }
    SceneObject* g = dynamic_cast<SceneObject*>(target);
    if (g == nullptr) {
        if (auto* c = dynamic_cast<Component*>(target)) g = &c->object();
    }
    if (g != nullptr)
        if (Component* c = g->ComponentOn(*componentType)) {
            out = c;
            return true;
        }
    e = "the object" + (g != nullptr ? " " + g->Path() : std::string()) + " has no " + componentType->name;
    return false;
}

// Writes straight into the record: keys that are absent keep their present values, and a failure
// leaves the fields set before it changed.
bool AssignRecord(const TypeInfo& info, void* p, const Value& v, const AssignContext& ctx, std::string& e) {
    if (!v.IsMap()) {
        e = TypeMismatch(("an object of " + info.name).c_str(), v);
        return false;
    }
    for (const auto& [k, x] : v.AsMap()) {
        const FieldInfo* f = info.FindField(k);
        if (f == nullptr) {
            e = "unknown field \"" + k + "\" of " + info.name;
            return false;
        }
        if (!f->set) {
            e = "field \"" + k + "\" is read-only";
            return false;
        }
        if (!f->set(p, x, ctx, e)) {
            // Each level puts its key in front, so a nested error reads as a path, such as "outer:
            // inner: expected a number, found ...".
            e = k + ": " + e;
            return false;
        }
    }
    return true;
}

Value ReadRecord(const TypeInfo& info, const void* p) {
    ValueMap m;
    // Base fields come first, so for a repeated name the derived field's value overwrites the
    // base's, in line with FindField. The cast is needed because getters take a non-const pointer.
    for (const FieldInfo* f : info.AllFields()) m[f->name] = f->get(const_cast<void*>(p));
    return Value(std::move(m));
}

}  // namespace detail

// ------------------------------------------------------------------ basic descriptions

const TypeDesc& TypeDescFor<bool>::Get() {
    // Made once and kept for the program's life, since fields and list descriptions hold pointers
    // to it.
    static const TypeDesc d = [] {
        TypeDesc t = detail::MakeDesc(TypeDesc::Kind::Bool, "bool");
        t.assign = [](void* p, const Value& v, const AssignContext&, std::string& e) {
            if (!v.IsBool()) {
                e = detail::TypeMismatch("true or false", v);
                return false;
            }
            *static_cast<bool*>(p) = v.AsBool();
            return true;
        };
        t.read = [](const void* p) { return Value(*static_cast<const bool*>(p)); };
        return t;
    }();
    return d;
}

const TypeDesc& TypeDescFor<std::string>::Get() {
    static const TypeDesc d = [] {
        TypeDesc t = detail::MakeDesc(TypeDesc::Kind::String, "string");
        t.assign = [](void* p, const Value& v, const AssignContext&, std::string& e) {
            if (!v.IsString()) {
                e = detail::TypeMismatch("a string", v);
                return false;
            }
            *static_cast<std::string*>(p) = v.AsString();
            return true;
        };
        t.read = [](const void* p) { return Value(*static_cast<const std::string*>(p)); };
        return t;
    }();
    return d;
}

// Treats the value as N consecutive floats, so V must begin with that many floats and no padding
// between them.
template <typename V, int N>
static TypeDesc VectorDesc(const char* name, TypeDesc::Kind kind = TypeDesc::Kind::Vector) {
    TypeDesc t = detail::MakeDesc(kind, name);
    t.assign = [](void* p, const Value& v, const AssignContext&, std::string& e) {
        float f[N];
        // Converting into a scratch array first leaves the field untouched when any element is
        // refused.
        if (!detail::AssignVector(f, N, v, e)) return false;
        auto* out = static_cast<float*>(static_cast<void*>(p));
        for (int i = 0; i < N; ++i) out[i] = f[i];
        return true;
    };
    t.read = [](const void* p) {
        const auto* in = static_cast<const float*>(p);
        ValueList l;
        for (int i = 0; i < N; ++i) l.push_back(Value(static_cast<double>(in[i])));
        return Value(std::move(l));
    };
    return t;
}

const TypeDesc& TypeDescFor<Vec2>::Get() {
    static const TypeDesc d = VectorDesc<Vec2, 2>("vector2");
    return d;
}
const TypeDesc& TypeDescFor<Vec3>::Get() {
    static const TypeDesc d = VectorDesc<Vec3, 3>("vector3");
    return d;
}
const TypeDesc& TypeDescFor<Vec4>::Get() {
    static const TypeDesc d = VectorDesc<Vec4, 4>("vector4");
    return d;
}
const TypeDesc& TypeDescFor<Color>::Get() {
    static const TypeDesc d = [] {
        TypeDesc t = VectorDesc<Color, 4>("colour", TypeDesc::Kind::Color);
        // The list form is copied before assign is replaced, so the new function can fall back on
        // it for values that are not strings.
        auto base = t.assign;
        // A colour may also be written "#RRGGBB" or "#RRGGBBAA".
        t.assign = [base](void* p, const Value& v, const AssignContext& ctx, std::string& e) {
            if (v.IsString()) {
                const std::string& s = v.AsString();
                if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
                    unsigned long x = std::strtoul(s.c_str() + 1, nullptr, 16);
                    Color c;
                    // The short form gets full alpha appended, so both forms unpack alike:
                    // "#FF8000" becomes 0xFF8000FF, giving red 1, green 128/255, blue 0 and alpha
                    // 1.
                    if (s.size() == 7) x = (x << 8) | 0xff;
                    c.r = static_cast<float>((x >> 24) & 0xff) / 255.0f;
                    c.g = static_cast<float>((x >> 16) & 0xff) / 255.0f;
                    c.b = static_cast<float>((x >> 8) & 0xff) / 255.0f;
                    c.a = static_cast<float>(x & 0xff) / 255.0f;
                    *static_cast<Color*>(p) = c;
                    return true;
                }
                e = "a colour is [r, g, b, a] or \"#RRGGBB\", found " + v.ToShortText();
                return false;
            }
            return base(p, v, ctx, e);
        };
        return t;
    }();
    return d;
}

const TypeDesc& TypeDescFor<Ref<SceneObject>>::Get() {
    static const TypeDesc d = [] {
        TypeDesc t = detail::MakeDesc(TypeDesc::Kind::ObjectRef, "object");
        t.assign = [](void* p, const Value& v, const AssignContext& ctx, std::string& e) {
            Object* o = nullptr;
            // The null component type asks for a scene object. The reference is changed only after
            // resolving succeeds.
            if (!detail::ResolveRef(o, v, ctx, nullptr, e)) return false;
            static_cast<Ref<SceneObject>*>(p)->SetObject(o);
            return true;
        };
        t.read = [](const void* p) { return Value(ObjectValue{static_cast<const Ref<SceneObject>*>(p)->GetObject()}); };
        t.deref = [](const void* p) -> Object* { return static_cast<const Ref<SceneObject>*>(p)->GetObject(); };
        t.rebind = [](void* p, Object* o) { static_cast<Ref<SceneObject>*>(p)->SetObject(o); };
        return t;
    }();
    return d;
}

}  // namespace tq
