/*
 * Turns a dynamic value into text: the name of its kind, a full JSON-like form, and a shortened
 * form for messages. The full form calls itself for the entries of lists and maps. The short form
 * does the same within limits, and hands the kinds that need no shortening to the full one.
 */
#include "engine/value.h"

#include <fmt/format.h>

#include "engine/object.h"

namespace tq {

const char* Value::KindName() const {
    // The numbers are the places of the alternatives in Value::Storage, here and in the two
    // methods below, so a change of their order there has to be followed in all three.
    switch (v.index()) {
        case 0: return "null";
        case 1: return "boolean";
        case 2: return "integer";
        case 3: return "number";
        case 4: return "string";
        case 5: return "list";
        case 6: return "object";
        default: return "reference";
    }
}

static std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string Value::ToText() const {
    switch (v.index()) {
        case 0: return "null";
        case 1: return AsBool() ? "true" : "false";
        case 2: return std::to_string(std::get<std::int64_t>(v));
        case 3: return fmt::format("{}", std::get<double>(v));
        case 4: return Quote(AsString());
        case 5: {
            std::string out = "[";
            // Text longer than the opening bracket means an entry is already written, so the comma
            // goes before each entry but the first.
            for (const auto& e : AsList()) out += (out.size() > 1 ? ", " : "") + e.ToText();
            return out + "]";
        }
        case 6: {
            std::string out = "{";
            for (const auto& [k, e] : AsMap()) out += (out.size() > 1 ? ", " : "") + Quote(k) + ": " + e.ToText();
            return out + "}";
        }
        default: return AsObject() != nullptr ? "<reference>" : "null";
    }
}

std::string Value::ToShortText() const {
    constexpr std::size_t kEntries = 8, kChars = 80;
    switch (v.index()) {
        case 4: {
            const std::string& s = AsString();
            if (s.size() <= kChars) return Quote(s);
            return Quote(s.substr(0, kChars)) + "... (" + std::to_string(s.size()) + " characters)";
        }
        case 5: {
            const auto& list = AsList();
            std::string out = "[";
            for (std::size_t i = 0; i < list.size() && i < kEntries; ++i) out += (i ? ", " : "") + list[i].ToShortText();
            // Nine entries print the first 8 and then ", ... (9 entries)"; exactly 8 print no such
            // tail. Nested lists are cut by the same limit.
            if (list.size() > kEntries) out += ", ... (" + std::to_string(list.size()) + " entries)";
            return out + "]";
        }
        case 6: {
            std::string out = "{";
            std::size_t i = 0;
            for (const auto& [k, e] : AsMap()) {
                if (i == kEntries) {
                    out += ", ... (" + std::to_string(AsMap().size()) + " entries)";
                    break;
                }
                out += (i++ ? ", " : "") + Quote(k) + ": " + e.ToShortText();
            }
            return out + "}";
        }
        default:
            return ToText();
    }
}

}  // namespace tq
