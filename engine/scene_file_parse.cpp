// Reading scene and template files: JSON text into the loader's inner form, checking the shape of
// every part (keys, kinds of values, component and asset type names) and collecting every problem.
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/registry.h"
#include "engine/scene_file_ir.h"

namespace tq::scenefile {

namespace {

using Json = nlohmann::ordered_json;

// Deeper documents are refused: nothing in a scene needs them, and they would only risk the stack.
constexpr int kMaxDepth = 128;

// Keeps a quoted value from flooding a message. Sizes are in bytes: 80 pass unchanged, while 81
// become the first 77 plus three dots, so the result never exceeds 80.
std::string Clip(std::string s) {
    constexpr std::size_t kMax = 80;
    if (s.size() > kMax) s = s.substr(0, kMax - 3) + "...";
    return s;
}

class Parser {
public:
    Parser(const std::string& file, std::vector<ContentError>& errors) : file_(file), errors_(errors) {}

    void Error(const std::string& path, const std::string& component, const std::string& field, const std::string& message) {
        errors_.push_back({file_, path, component, field, message});
    }

    // Recurses once per nesting level, which stays bounded because ParseJson has already refused
    // documents deeper than kMaxDepth. JSON null ends in the default case as an empty Value.
    static Value ToValue(const Json& j) {
        switch (j.type()) {
            case Json::value_t::boolean: return Value(j.get<bool>());
            case Json::value_t::number_integer: return Value(static_cast<std::int64_t>(j.get<std::int64_t>()));
            // The JSON library delivers integers without a minus sign as unsigned, so an ordinary
            // 3 comes through here and becomes a signed integer. Only a number above the signed
            // 64-bit maximum, such as 9223372036854775808, is turned into a double, which may
            // round it.
            case Json::value_t::number_unsigned: {
                const auto u = j.get<std::uint64_t>();
                if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return Value(static_cast<std::int64_t>(u));
                return Value(static_cast<double>(u));
            }
            case Json::value_t::number_float: return Value(j.get<double>());
            case Json::value_t::string: return Value(j.get<std::string>());
            case Json::value_t::array: {
                ValueList l;
                l.reserve(j.size());
                for (const auto& e : j) l.push_back(ToValue(e));
                return Value(std::move(l));
            }
            case Json::value_t::object: {
                ValueMap m;
                for (const auto& [k, e] : j.items()) m[k] = ToValue(e);
                return Value(std::move(m));
            }
            default: return Value();
        }
    }

    // The second half of an "expected ..., found ..." message, naming the kind as well as the
    // value so that the string "3" and the number 3 can be told apart.
    static std::string Found(const Json& j) {
        const Value v = ToValue(j);
        return std::string("found ") + v.KindName() + " " + Clip(v.ToText());
    }

    // A component type by name, or null with the problem reported.
    const TypeInfo* ComponentType(const Json& type, const std::string& path, const char* what) {
        // `what` only words this message. The later ones put the name in the error's component
        // slot, even when no such type exists.
        if (!type.is_string()) {
            Error(path, "", "", std::string(what) + " needs a \"type\" name, " + Found(type));
            return nullptr;
        }
        const std::string name = type.get<std::string>();
        const TypeInfo* t = Registry::Find(name);
        if (t == nullptr) {
            Error(path, name, "", "unknown component type \"" + name + "\"");
            return nullptr;
        }
        if (!t->isComponent) {
            Error(path, name, "", "\"" + name + "\" is not a component type");
            return nullptr;
        }
        // The builder creates components straight from this type, so one without a create function
        // is turned away here.
        if (!t->create) {
            Error(path, name, "", "\"" + name + "\" cannot be created (it is abstract)");
            return nullptr;
        }
        return t;
    }

    // Copies the members in file order, leaving out the key `skip`, or none when it is null. Names
    // are not compared with the type's fields here: an unknown or read-only field is reported when
    // the builder assigns the values.
    static FieldList Fields(const Json& j, const char* skip) {
        FieldList out;
        for (const auto& [k, v] : j.items())
            if (skip == nullptr || k != skip) out.emplace_back(k, ToValue(v));
        return out;
    }

    // A missing key counts as success and leaves `out` empty, which the builder takes as "do not
    // touch the object's value". False means only that a value of the wrong kind, null included,
    // was reported.
    bool OptString(const Json& o, const char* key, std::optional<std::string>& out, const std::string& path) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_string()) {
            Error(path, "", key, std::string("expected a string, ") + Found(*it));
            return false;
        }
        out = it->get<std::string>();
        return true;
    }

    // Goes through the Vec3 descriptor's own assign, so the forms accepted and the wording of the
    // error are decided there. The value lands in a local first, so a failed assignment leaves
    // `out` empty rather than half set.
    void OptVec3(const Json& o, const char* key, std::optional<Vec3>& out, const std::string& path) {
        auto it = o.find(key);
        if (it == o.end()) return;
        Vec3 v(0);
        std::string e;
        if (!DescOf<Vec3>().assign(&v, ToValue(*it), AssignContext{}, e)) {
            Error(path, "", key, e);
            return;
        }
        out = v;
    }

    // An object and its subtree. False when the node cannot be used at all.
    bool Object(const Json& j, const std::string& parentPath, std::size_t index, ObjectNode& out) {
        const std::string unnamed = parentPath + "/[" + std::to_string(index) + "]";
        if (!j.is_object()) {
            Error(unnamed, "", "", "expected an object {\"name\": ...}, " + Found(j));
            return false;
        }
        static const std::set<std::string> kKeys = {"name",     "tag",   "active",   "glyph",     "layer",    "position", "rotation",
                                                    "scale",    "components", "children", "template", "overrides"};
        if (auto p = j.find("template"); p != j.end()) {
            if (!p->is_string() || p->get<std::string>().empty()) {
                Error(unnamed, "", "template", "expected a template name, " + Found(*p));
                return false;
            }
            out.templateName = p->get<std::string>();
        }
        auto n = j.find("name");
        if (n == j.end()) {
            if (out.templateName.empty()) {
                Error(unnamed, "", "name", "an object needs a \"name\"");
                return false;
            }
        } else if (!n->is_string() || n->get<std::string>().empty() || n->get<std::string>().find('/') != std::string::npos) {
            Error(unnamed, "", "name", "expected a non-empty name without \"/\", " + Found(*n));
            return false;
        } else {
            out.name = n->get<std::string>();
        }
        out.path = parentPath + "/" + (out.name.empty() ? out.templateName : out.name);
        const std::string& path = out.path;

        for (const auto& [k, v] : j.items())
            if (kKeys.count(k) == 0) Error(path, "", k, "unknown key \"" + k + "\" of an object");

        OptString(j, "tag", out.tag, path);
        OptString(j, "glyph", out.glyph, path);
        if (auto a = j.find("active"); a != j.end()) {
            if (a->is_boolean())
                out.active = a->get<bool>();
            else
                Error(path, "", "active", "expected true or false, " + Found(*a));
        }
        if (auto l = j.find("layer"); l != j.end()) {
            if (l->is_number_integer() && l->get<std::int64_t>() >= 0 && l->get<std::int64_t>() <= 31)
                out.layer = static_cast<int>(l->get<std::int64_t>());
            else
                Error(path, "", "layer", "expected an integer from 0 to 31, " + Found(*l));
        }
        OptVec3(j, "position", out.position, path);
        OptVec3(j, "rotation", out.rotation, path);
        OptVec3(j, "scale", out.scale, path);

        if (auto c = j.find("components"); c != j.end()) {
            if (!c->is_array()) {
                Error(path, "", "components", "expected a list of components, " + Found(*c));
            } else {
                for (const auto& cj : *c) {
                    if (!cj.is_object()) {
                        Error(path, "", "components", "expected a component {\"type\": ...}, " + Found(cj));
                        continue;
                    }
                    auto t = cj.find("type");
                    const TypeInfo* type = ComponentType(t == cj.end() ? Json() : *t, path, "a component");
                    if (type != nullptr) out.components.push_back({type, Fields(cj, "type")});
                }
            }
        }
        if (auto o = j.find("overrides"); o != j.end()) {
            if (out.templateName.empty()) {
                Error(path, "", "overrides", "\"overrides\" belong to a template instance (an object with \"template\")");
            } else if (!o->is_object()) {
                Error(path, "", "overrides", "expected {\"ComponentType\": {field values}}, " + Found(*o));
            } else {
                for (const auto& [k, v] : o->items()) {
                    const TypeInfo* type = ComponentType(Json(k), path, "an override");
                    if (type == nullptr) continue;
                    if (!v.is_object()) {
                        Error(path, k, "", "expected the overridden field values {\"field\": value}, " + Found(v));
                        continue;
                    }
                    out.overrides.push_back({type, Fields(v, nullptr)});
                }
            }
        }
        if (auto c = j.find("children"); c != j.end()) {
            if (!c->is_array()) {
                Error(path, "", "children", "expected a list of objects, " + Found(*c));
            } else {
                std::size_t i = 0;
                for (const auto& cj : *c) {
                    ObjectNode child;
                    if (Object(cj, path, i++, child)) out.children.push_back(std::move(child));
                }
            }
        }
        return true;
    }

    // Settings are plain strings: a number or boolean is reported under "settings.<key>" and left
    // out, while the other entries are kept in file order.
    void Settings(const Json& j, FileDoc& doc) {
        if (!j.is_object()) {
            Error("", "", "settings", "expected {\"name\": \"value\"}, " + Found(j));
            return;
        }
        for (const auto& [k, v] : j.items()) {
            if (v.is_string())
                doc.settings.emplace_back(k, v.get<std::string>());
            else
                Error("", "", "settings." + k, "expected a string, " + Found(v));
        }
    }

    // Two levels deep: the record type first, then the asset's name. One name may appear under two
    // types, because the builder looks assets up by both together.
    void Assets(const Json& j, FileDoc& doc) {
        if (!j.is_object()) {
            Error("", "", "assets", "expected {\"RecordType\": {\"assetName\": {fields}}}, " + Found(j));
            return;
        }
        for (const auto& [kind, table] : j.items()) {
            const std::string where = "assets/" + kind;
            const TypeInfo* t = Registry::Find(kind);
            // The builder calls makeShared on each declared asset without testing it, so a type
            // lacking it must not get past this check.
            if (t == nullptr || t->isComponent || !t->makeShared) {
                Error(where, "", "",
                      t == nullptr ? "unknown asset type \"" + kind + "\""
                                   : "\"" + kind + "\" is not a record type that assets can be made of");
                continue;
            }
            if (!table.is_object()) {
                Error(where, "", "", "expected {\"assetName\": {fields}}, " + Found(table));
                continue;
            }
            for (const auto& [name, fields] : table.items()) {
                if (!fields.is_object()) {
                    Error(where + "/" + name, "", "", "expected the asset's field values {\"field\": value}, " + Found(fields));
                    continue;
                }
                doc.assets.push_back({t, kind, name, Fields(fields, nullptr)});
            }
        }
    }

private:
    // Both members refer to the caller's objects, which therefore have to outlive the parser.
    const std::string& file_;
    std::vector<ContentError>& errors_;
};

// Builds the document from the parser's events, refusing documents nested too deep or holding more
// objects than a file may, and noting keys written twice (the first is kept). Members are appended
// without the ordered object's lookup, and nothing is rescanned when a value ends, so the work
// grows with the text's length only; a file past the object bound is not read further.
class DocumentBuilder {
public:
    DocumentBuilder(Json& root, bool isTemplate, std::set<std::string>& duplicates, std::size_t& objects)
        : root_(root), isTemplate_(isTemplate), duplicates_(duplicates), objects_(objects) {}

    // An event that returns false stops the parse without a parse_error call, so these flags are
    // what tells ParseJson why it stopped.
    bool tooDeep = false;
    bool tooMany = false;
    std::string error;

    bool null() { return Add(Json()); }
    bool boolean(bool v) { return Add(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return Add(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return Add(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return Add(Json(v)); }
    bool string(Json::string_t& v) { return Add(Json(std::move(v))); }
    // JSON text never produces this event, but the library's event interface requires the method.
    bool binary(Json::binary_t&) { return Add(Json()); }
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(Json::string_t& k) {
        // Inside a dropped value no frames are opened, so open_.back() is still the object around
        // it, and recording keys there would mix up two objects.
        if (skipping_ == 0) {
            Frame& f = open_.back();
            // In {"a": 1, "a": 2} the second insert fails, the key is noted, and skipNext_ makes
            // the value 2 disappear, leaving "a" at 1.
            if (!f.keys.insert(k).second) {
                duplicates_.insert(k);
                skipNext_ = true;
            }
            key_ = std::move(k);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const Json::exception& e) {
        error = e.what();
        return false;
    }

private:
    // What an open value is to the file: a scene file's top, a list of scene objects ("objects"
    // at the top, "children" of an object), or a scene object.
    enum class Role { Other, SceneTop, ObjectList, SceneObject };
    // The pointer leads into the parent's own storage. It stays valid because a container receives
    // its next element only after the one being filled has closed, so no ancestor's storage grows
    // while this frame is open.
    struct Frame {
        Json* value;
        Role role = Role::Other;
        std::set<std::string> keys;  // objects: the keys met so far
    };

    Role RoleOfNext(bool isObject) const {
        if (open_.empty()) return !isObject ? Role::Other : isTemplate_ ? Role::SceneObject : Role::SceneTop;
        const Role parent = open_.back().role;
        if (parent == Role::ObjectList) return isObject ? Role::SceneObject : Role::Other;
        if (!isObject && ((parent == Role::SceneTop && key_ == "objects") || (parent == Role::SceneObject && key_ == "children")))
            return Role::ObjectList;
        return Role::Other;
    }

    // Where the next value goes: the root, the end of the open list, or the open object's key.
    Json* Place(Json&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Json& parent = *open_.back().value;
        if (parent.is_array()) {
            // Only containers get a frame, so a parent that is not a list is an object.
            auto& list = parent.get_ref<Json::array_t&>();
            list.push_back(std::move(v));
            return &list.back();
        }
        auto& members = parent.get_ref<Json::object_t&>();
        // Calls the underlying vector's emplace_back, which does not look for an equal key. That
        // members stay unique rests on key() having flagged repeats beforehand. The move empties
        // key_, so whatever needs the key must read it before this.
        members.Container::emplace_back(std::move(key_), std::move(v));
        return &members.back().second;
    }

    // A value written under a key already used is dropped, with all it holds.
    bool Skipped() {
        // The flag is used up by the first value after the repeated key. If that value is a
        // container, Open carries on by counting in skipping_, so everything nested in it is
        // dropped as well.
        if (skipping_ > 0) return true;
        if (!skipNext_ || open_.empty() || !open_.back().value->is_object()) return false;
        skipNext_ = false;
        return true;
    }

    bool Add(Json&& v) {
        if (!Skipped()) Place(std::move(v));
        return true;
    }

    bool Open(Json&& v) {
        // Dropped levels count too, so a repeated key cannot hide deep nesting. With 128
        // containers open, the next one is refused.
        if (static_cast<int>(open_.size()) + skipping_ >= kMaxDepth) {
            tooDeep = true;
            return false;
        }
        if (skipping_ > 0 || Skipped()) {
            // For a dropped [[1]] the counter goes 1, 2, 1, 0, and building resumes after the
            // bracket that matches the first.
            ++skipping_;
            return true;
        }
        // Has to come before Place, which moves key_ away: the role depends on whether the key is
        // "objects" or "children".
        const Role role = RoleOfNext(v.is_object());
        // Tested before the value is stored, so the object that passes the bound never enters the
        // tree. Objects in dropped values are not counted, as Open has returned by then.
        if (role == Role::SceneObject && ++objects_ > kMaxContentObjects) {
            tooMany = true;
            return false;
        }
        open_.push_back({Place(std::move(v)), role, {}});
        return true;
    }

    // Mirrors Open: an end inside a dropped value only lowers the counter, because no frame was
    // pushed for its start.
    bool Close() {
        if (skipping_ > 0)
            --skipping_;
        else
            open_.pop_back();
        return true;
    }

    Json& root_;
    bool isTemplate_;
    std::set<std::string>& duplicates_;
    std::size_t& objects_;  // of the whole content folder so far
    std::vector<Frame> open_;
    std::string key_;
    bool skipNext_ = false;
    int skipping_ = 0;  // depth inside a dropped value
};

bool ParseJson(const std::string& text, bool isTemplate, Json& out, std::string& error, std::set<std::string>& duplicates,
               std::size_t& folderObjects) {
    const std::size_t before = folderObjects;
    DocumentBuilder builder(out, isTemplate, duplicates, folderObjects);
    bool ok = false;
    try {
        ok = Json::sax_parse(text, &builder, Json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/true);
    } catch (const std::exception& e) {
        builder.error = e.what();
    }
    if (builder.tooDeep) {
        error = "the JSON is nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    if (builder.tooMany) {
        error = before == 0 ? "the file holds more than " + std::to_string(kMaxContentObjects) + " objects"
                            : "the content folder holds more than " + std::to_string(kMaxContentObjects) +
                                  " objects with this file (" + std::to_string(before) + " in the files before it)";
        return false;
    }
    if (!ok) {
        std::string what = builder.error.empty() ? "the text ends too soon" : builder.error;
        if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos) what = what.substr(close + 2);
        error = "malformed JSON: " + what;
        return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<FileDoc> ParseFile(const std::string& file, const std::string& stem, bool isTemplate, const std::string& text,
                                   std::vector<ContentError>& errors, std::size_t& folderObjects) {
    Parser p(file, errors);
    Json j;
    std::string error;
    std::set<std::string> duplicates;
    if (!ParseJson(text, isTemplate, j, error, duplicates, folderObjects)) {
        p.Error("", "", "", error);
        return nullptr;
    }
    for (const auto& d : duplicates) p.Error("", "", "", "the key \"" + d + "\" is written twice in one JSON object");

    auto doc = std::make_shared<FileDoc>();
    doc->file = file;
    doc->name = stem;
    doc->isTemplate = isTemplate;
    if (isTemplate) {
        ObjectNode root;
        if (p.Object(j, "", 0, root)) {
            const std::string& rootName = root.name.empty() ? root.templateName : root.name;
            if (rootName != stem) {
                p.Error(root.path, "", "name", "a template's root is named after its file: expected \"" + stem + "\", found \"" + rootName + "\"");
                root.name = stem;
            }
            root.path = "/" + stem;
            // Paths of the subtree were made from the written name; make them follow the file's.
            if (rootName != stem) {
                std::vector<ObjectNode*> work{&root};
                while (!work.empty()) {
                    ObjectNode* n = work.back();
                    work.pop_back();
                    for (auto& c : n->children) {
                        c.path = n->path + "/" + (c.name.empty() ? c.templateName : c.name);
                        work.push_back(&c);
                    }
                }
            }
            doc->objects.push_back(std::move(root));
        }
        return doc;
    }

    if (!j.is_object()) {
        p.Error("", "", "", "a scene file is a JSON object {\"scene\": ..., \"objects\": [...]}, " + Parser::Found(j));
        return nullptr;
    }
    static const std::set<std::string> kKeys = {"scene", "buildIndex", "settings", "assets", "objects"};
    for (const auto& [k, v] : j.items())
        if (kKeys.count(k) == 0) p.Error("", "", k, "unknown key \"" + k + "\" of a scene file");
    auto s = j.find("scene");
    if (s == j.end() || !s->is_string()) {
        p.Error("", "", "scene", s == j.end() ? "a scene file needs its \"scene\" name" : "expected the scene's name, " + Parser::Found(*s));
    } else if (s->get<std::string>() != stem) {
        p.Error("", "", "scene", "the scene is named after its file: expected \"" + stem + "\", found \"" + s->get<std::string>() + "\"");
    }
    if (auto b = j.find("buildIndex"); b != j.end()) {
        if (b->is_number_integer() && b->get<std::int64_t>() >= 0 && b->get<std::int64_t>() < 1000000)
            doc->buildIndex = static_cast<int>(b->get<std::int64_t>());
        else
            p.Error("", "", "buildIndex", "expected a build index (an integer from 0), " + Parser::Found(*b));
    }
    if (auto st = j.find("settings"); st != j.end()) p.Settings(*st, *doc);
    if (auto a = j.find("assets"); a != j.end()) p.Assets(*a, *doc);
    if (auto o = j.find("objects"); o != j.end()) {
        if (!o->is_array()) {
            p.Error("", "", "objects", "expected a list of objects, " + Parser::Found(*o));
        } else {
            std::size_t i = 0;
            for (const auto& oj : *o) {
                ObjectNode node;
                if (p.Object(oj, "", i++, node)) doc->objects.push_back(std::move(node));
            }
        }
    }
    return doc;
}

}  // namespace tq::scenefile
