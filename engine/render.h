#pragma once
// Presentation stand-ins: materials, renderers, cameras, particle systems and the scene's sky.
// They hold what a player would see so that tests and the terminal view can read it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

namespace tq {

// A material: named float, colour, texture, matrix and texture-offset properties. Shared by name
// between renderers; a renderer's own instance is a copy.
struct Material {
    TQ_TYPE_NAME("Material")
    std::string name;
    Color color{1, 1, 1, 1};
    std::string baseTexture;
    std::map<std::string, float> floats;
    std::map<std::string, Color> colors;
    std::map<std::string, std::string> textures;
    std::map<std::string, glm::mat4> matrices;
    std::map<std::string, Vec2> textureOffsets;

    void SetFloat(const std::string& k, float v) { floats[k] = v; }
    float GetFloat(const std::string& k) const;
    void SetColor(const std::string& k, const Color& c) { colors[k] = c; }
    Color GetColor(const std::string& k) const;
    void SetTexture(const std::string& k, const std::string& t) { textures[k] = t; }
    std::string GetTexture(const std::string& k) const;
    void SetMatrix(const std::string& k, const glm::mat4& m) { matrices[k] = m; }
    void SetTextureOffset(const std::string& k, Vec2 o) { textureOffsets[k] = o; }
    Vec2 GetTextureOffset(const std::string& k) const;

    static void Bind(ClassBinder<Material>& b);
};
using MaterialRef = std::shared_ptr<Material>;

class Visual : public Component {
public:
    TQ_TYPE_NAME("Visual")
    std::vector<MaterialRef> commonMaterials;
    int drawOrder = 0;

    MaterialRef commonMaterial() const { return commonMaterials.empty() ? nullptr : commonMaterials[0]; }
    void SetCommonMaterial(MaterialRef m);
    // This renderer's own copy of its first material, made on first use.
    MaterialRef material();
    std::vector<MaterialRef>& materials();  // own copies of all materials

    static void Bind(ClassBinder<Visual>& b) {
        b.Field("commonMaterials", &Visual::commonMaterials);
        b.Field("drawOrder", &Visual::drawOrder);
    }

private:
    bool ownCopies_ = false;
};

class MeshVisual : public Visual {
public:
    TQ_TYPE_NAME("MeshVisual")
    static void Bind(ClassBinder<MeshVisual>& b) { b.Base<Visual>(); }
};

class SpriteVisual : public Visual {
public:
    TQ_TYPE_NAME("SpriteVisual")
    std::string sprite;
    Color color{1, 1, 1, 1};
    bool flipX = false;
    static void Bind(ClassBinder<SpriteVisual>& b) {
        b.Base<Visual>();
        b.Field("sprite", &SpriteVisual::sprite);
        b.Field("color", &SpriteVisual::color);
        b.Field("flipX", &SpriteVisual::flipX);
    }
};

class Camera : public Component {
public:
    TQ_TYPE_NAME("Camera")
    float viewAngle = 60;
    bool orthographic = false;
    float viewHalfHeight = 5;
    int depth = 0;
    int renderCount = 0;

    // Renders now: counts the render and calls the after-render hooks of the camera's object.
    void Render();
    void OnEnabled() override;
    void OnDisabled() override;
    // The enabled camera tagged "MainCamera", or null.
    static Camera* main();

    static void Bind(ClassBinder<Camera>& b) {
        b.OnePerObject();
        b.Field("viewAngle", &Camera::viewAngle);
        b.Field("orthographic", &Camera::orthographic);
        b.Field("viewHalfHeight", &Camera::viewHalfHeight);
        b.Field("depth", &Camera::depth);
        b.Field("renderCount", &Camera::renderCount);
    }

private:
    std::vector<Ref<Component>> hooks_;  // the object's components while they are called; kept for its storage
};

class Particles : public Component {
public:
    TQ_TYPE_NAME("Particles")
    bool playOnCreate = false;
    int playCount = 0;
    void OnCreate() override {
        if (playOnCreate) Play();
    }
    void Play() {
        playing_ = true;
        ++playCount;
    }
    void Stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    static void Bind(ClassBinder<Particles>& b) {
        b.Field("playOnCreate", &Particles::playOnCreate);
        b.Field("playCount", &Particles::playCount);
        b.Property("isPlaying", &Particles::isPlaying);
        b.Operation("Play", &Particles::Play);
        b.Operation("Stop", &Particles::Stop);
    }

private:
    bool playing_ = false;
};

// Scene-wide rendering settings: the sky material, named by the active scene's "skyMaterial"
// setting and taken from its Material assets.
namespace SceneSky {
MaterialRef skyShare();
// The same material without taking a share of it, for callers that use it at once each frame.
Material* skyMaterialNow();
}

}  // namespace tq
