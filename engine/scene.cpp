/*
 * Looks up objects by path: the first segment names a root, whose transform finds the rest.
 */
#include "engine/scene.h"

namespace tq {

Scene::~Scene() = default;

SceneObject* Scene::Find(const std::string& path) const {
    std::size_t start = path.empty() || path[0] != '/' ? 0 : 1;
    const std::size_t slash = path.find('/', start);
    const std::string first = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    for (const auto& r : roots_) {
        if (r->name != first) continue;
        if (slash == std::string::npos) return r.get();
        // A miss under one root moves on to later roots of the same name.
        if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->object();
    }
    return nullptr;
}

}  // namespace tq
