#pragma once
// A dynamic value: what scene files, scripts and the inspector exchange with component fields.
// Lists and maps hold values; a string may stand for a path that a resolver turns into an object.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tq {

class Object;
struct Value;
using ValueList = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

struct ObjectValue {
    Object* object = nullptr;  // a resolved reference (engine object or component)
};

struct Value {
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, ValueList, ValueMap, ObjectValue>;
    Storage v;

    Value() = default;
    Value(std::nullptr_t) {}                     // NOLINT
    Value(bool b) : v(b) {}                      // NOLINT
    Value(int i) : v(std::int64_t{i}) {}         // NOLINT
    Value(std::int64_t i) : v(i) {}              // NOLINT
    Value(double d) : v(d) {}                    // NOLINT
    Value(float f) : v(double{f}) {}             // NOLINT
    Value(const char* s) : v(std::string(s)) {}  // NOLINT
    Value(std::string s) : v(std::move(s)) {}    // NOLINT
    Value(ValueList l) : v(std::move(l)) {}      // NOLINT
    Value(ValueMap m) : v(std::move(m)) {}       // NOLINT
    Value(ObjectValue o) : v(o) {}               // NOLINT

    bool IsNull() const { return std::holds_alternative<std::monostate>(v); }
    bool IsBool() const { return std::holds_alternative<bool>(v); }
    bool IsInt() const { return std::holds_alternative<std::int64_t>(v); }
    bool IsNumber() const { return IsInt() || std::holds_alternative<double>(v); }
    bool IsString() const { return std::holds_alternative<std::string>(v); }
    bool IsList() const { return std::holds_alternative<ValueList>(v); }
    bool IsMap() const { return std::holds_alternative<ValueMap>(v); }
    bool IsObject() const { return std::holds_alternative<ObjectValue>(v); }

    bool AsBool() const { return std::get<bool>(v); }
    std::int64_t AsInt() const { return IsInt() ? std::get<std::int64_t>(v) : static_cast<std::int64_t>(std::get<double>(v)); }
    double AsDouble() const { return IsInt() ? static_cast<double>(std::get<std::int64_t>(v)) : std::get<double>(v); }
    const std::string& AsString() const { return std::get<std::string>(v); }
    const ValueList& AsList() const { return std::get<ValueList>(v); }
    const ValueMap& AsMap() const { return std::get<ValueMap>(v); }
    Object* AsObject() const { return std::get<ObjectValue>(v).object; }

    // A short name of the kind held, for error messages ("number", "string", ...).
    const char* KindName() const;
    // A compact JSON-like text, for messages and the inspector.
    std::string ToText() const;
    // The same, short enough for a message: a list or map shows its first few entries and how
    // many there are in all, a long text its start with its length.
    std::string ToShortText() const;
};

}  // namespace tq
