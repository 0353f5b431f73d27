#pragma once
// Scene files: JSON descriptions of scenes and templates (see content/README.md). The loader checks
// a whole file first and reports every problem at once; a broken file loads nothing.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tq {

class Component;
class Engine;

struct ContentError {
    std::string file;        // the file, relative to the content folder when inside it
    std::string objectPath;  // "/Canvas/MainPanel", empty for file-level problems
    std::string component;   // component type name, when the problem is in one
    std::string field;       // field or binding name, when the problem is in one
    std::string message;     // what was expected and what was found
    std::string ToString() const;  // "file: /Canvas/MainPanel: Text.text: expected a string, found 3"
    bool operator==(const ContentError&) const = default;
};

// Bounds on what content may ask of the loader. A content folder's files hold at most
// kMaxContentObjects objects together; a
// scene, and the templates together, at most as many once every template instance is expanded, and
// objects nest at most kMaxContentDepth levels deep. The count is kept while the tree is built, so
// nothing is built past a bound.
constexpr std::size_t kMaxContentObjects = 100000;
constexpr int kMaxContentDepth = 1000;
// Collision shapes (2D and 3D) a scene may hold once expanded, and a body may carry: the physics
// slows to a crawl, then fails, far past them.
constexpr std::size_t kMaxSceneShapes = 10000;
constexpr std::size_t kMaxBodyShapes = 256;

// What a check went through.
struct ContentSummary {
    int scenes = 0;   // scene files read
    int templates = 0;  // template files read
};

// Checks every scene and template file of a content folder (scenes/*.json, templates/*.json) without
// loading anything into an engine. Returns every problem found.
std::vector<ContentError> CheckContent(const std::string& contentDir, ContentSummary* summary = nullptr);

// The same check for content given as texts by file name ("scenes/Menu.json", "templates/Car.json"),
// without touching the disk (tools, fuzzing).
std::vector<ContentError> CheckContentFiles(const std::map<std::string, std::string>& files, ContentSummary* summary = nullptr);

// Loads the templates of a content folder into the engine's template scene and registers each scene
// file with the engine by build index and name, so LoadScene builds it from the file. Returns the
// problems; on any problem nothing is registered (and no template is loaded).
std::vector<ContentError> RegisterContent(Engine& engine, const std::string& contentDir);

// Checks of what a component's field types cannot say (a board that cannot work as laid out). Once a
// scene file is built without problems, every check registered for a component's type or one of its
// base types runs on each such component of the scene (its references resolved, its objects placed),
// and each problem it adds is reported with the file, the object's path and the component's type.
struct ContentProblem {
    std::string field;    // the field concerned; may be empty
    std::string message;
};
using ContentValidator = std::function<void(const Component& component, std::vector<ContentProblem>& problems)>;
// Registers a check by the component type's registered name; returns true so a source file can
// register from a static initialiser.
bool RegisterContentValidator(const std::string& typeName, ContentValidator validator);

// The problems one a line, as ToString writes them.
std::string FormatContentErrors(const std::vector<ContentError>& errors);

}  // namespace tq
