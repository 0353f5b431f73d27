#pragma once
// A loaded scene: its name, build index and root objects. Scenes are built from scene files (or
// from code in tests) through the builder registered for their build index.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene_object.h"

namespace tq {

class Engine;

class Scene {
public:
    Scene(std::string name, int buildIndex, Engine& engine) : name_(std::move(name)), buildIndex_(buildIndex), engine_(&engine) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    // The engine that owns the scene; its objects reach the time, log, random source and store through it.
    Engine& engine() const { return *engine_; }
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

    // Finds an object by path from the scene root ("/Canvas/MainPanel" or "Canvas/MainPanel").
    SceneObject* Find(const std::string& path) const;

    // Shared assets and settings of the scene, by kind and name (materials, sprites, clips...).
    std::map<std::string, std::map<std::string, std::shared_ptr<void>>> assets;
    std::map<std::string, std::string> settings;  // scene-wide values such as the sky material's name

private:
    friend class Engine;
    friend class SceneObject;
    friend class Transform;
    std::string name_;
    int buildIndex_;
    Engine* engine_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

// Builds a scene's objects into an empty scene. Returns false with a message when it cannot.
using SceneBuilder = std::function<bool(Scene& scene, std::string& error)>;

struct SceneEntry {
    int buildIndex = -1;
    std::string name;
    SceneBuilder builder;
};

}  // namespace tq
