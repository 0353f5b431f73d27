#pragma once
// The scene-file loader's inner form: a parsed scene or template file, checked for its shape, with
// its field values already turned into tq::Value. Built once from the JSON text, then used both
// to check the content and to build scenes each time they load. Only the loader includes this.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/scene_file.h"
#include "engine/value.h"

namespace tq {

class Engine;
class Scene;
struct TypeInfo;

namespace scenefile {

// Field values in the order the file writes them (property setters may depend on the order).
using FieldList = std::vector<std::pair<std::string, Value>>;

struct ComponentNode {
    const TypeInfo* type = nullptr;
    FieldList fields;
};

struct ObjectNode {
    std::string name;    // empty on a template instance that keeps the template's name
    std::string path;    // the object's path within its file, for messages
    std::string templateName;  // non-empty: an instance of that template
    std::optional<std::string> tag, glyph;
    std::optional<bool> active;
    std::optional<int> layer;
    std::optional<Vec3> position, rotation, scale;
    std::vector<ComponentNode> components;
    std::vector<ComponentNode> overrides;  // template instances: values for the root's components
    std::vector<ObjectNode> children;
};

struct AssetDecl {
    const TypeInfo* type = nullptr;
    std::string kind, name;
    FieldList fields;
};

struct FileDoc {
    std::string file;  // as messages name it: "scenes/Menu.json"
    std::string name;  // the scene's or the template's name (the file's stem)
    bool isTemplate = false;
    std::optional<int> buildIndex;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<AssetDecl> assets;
    std::vector<ObjectNode> objects;  // a template: exactly its root
};

struct Content {
    std::vector<std::shared_ptr<const FileDoc>> scenes;                   // by file name
    std::map<std::string, std::shared_ptr<const FileDoc>> templates;        // by name
};

// Parses one file's text. Problems go to errors; what is sound is kept, so later checks can
// still report the rest. Null when nothing of the file could be read. folderObjects counts the
// objects of the content folder's files read so far, this one's added: the bound on objects holds
// for the folder, not for each file.
std::shared_ptr<FileDoc> ParseFile(const std::string& file, const std::string& stem, bool isTemplate, const std::string& text,
                                   std::vector<ContentError>& errors, std::size_t& folderObjects);

// Builds every template into templateScene: all objects first, then all field values.
void BuildTemplates(Engine& engine, const Content& content, Scene& templateScene, std::vector<ContentError>& errors);
// Builds a scene file into scene (which the engine is constructing): objects, then field values,
// then the scene's remaining assets and its settings, and then the content checks (unless
// runChecks is false: content that was checked whole when it was registered builds the same way
// each time, so its loads skip them).
void BuildScene(Engine& engine, const Content& content, const FileDoc& doc, Scene& scene, std::vector<ContentError>& errors,
                bool runChecks = true);

}  // namespace scenefile
}  // namespace tq
