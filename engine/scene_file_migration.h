#pragma once
// Names that scene files carried before the engine took its present words, with the names that
// replaced them. The loader and `torquelle check` reject an old name as unknown and name the new
// one: "RectTransform is now LayoutRect".
#include <string>
#include <vector>

namespace tq {

struct TypeInfo;

struct RenamedName {
    enum class Kind { Type, Field, Operation };
    Kind kind;
    std::string oldName;
    std::string newName;
    std::vector<std::string> owners;  // field and operation: the types that have it (new names)
};

// Every renamed name, types first.
const std::vector<RenamedName>& RenamedNames();

// "OLD is now NEW" for an old component type name; empty when the name is no old one.
std::string RenamedTypeHint(const std::string& name);
// The same for a field or an operation of `type` (or of a type it derives from).
std::string RenamedFieldHint(const TypeInfo& type, const std::string& name);
std::string RenamedOperationHint(const TypeInfo& type, const std::string& name);

}  // namespace tq
