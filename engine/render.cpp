#include "engine/render.h"

#include "engine/engine.h"

namespace tq {

float Material::GetFloat(const std::string& k) const {
    auto it = floats.find(k);
    return it == floats.end() ? 0.0f : it->second;
}
Color Material::GetColor(const std::string& k) const {
    auto it = colors.find(k);
    return it == colors.end() ? (k == "_Color" ? color : Color{0, 0, 0, 0}) : it->second;
}
std::string Material::GetTexture(const std::string& k) const {
    auto it = textures.find(k);
    return it == textures.end() ? (k == "_MainTex" ? mainTexture : std::string()) : it->second;
}
Vec2 Material::GetTextureOffset(const std::string& k) const {
    auto it = textureOffsets.find(k);
    return it == textureOffsets.end() ? Vec2(0, 0) : it->second;
}

void Material::Bind(ClassBinder<Material>& b) {
    b.Field("name", &Material::name);
    b.Field("color", &Material::color);
    b.Field("mainTexture", &Material::mainTexture);
    b.Field("floats", &Material::floats);
    b.Field("colors", &Material::colors);
    b.Field("textures", &Material::textures);
    b.Field("textureOffsets", &Material::textureOffsets);
}

void Renderer::SetSharedMaterial(MaterialRef m) {
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(m));
    else
        sharedMaterials[0] = std::move(m);
    ownCopies_ = false;
}

std::vector<MaterialRef>& Renderer::materials() {
    if (!ownCopies_) {
        for (auto& m : sharedMaterials)
            if (m) m = std::make_shared<Material>(*m);
        ownCopies_ = true;
    }
    return sharedMaterials;
}

MaterialRef Renderer::material() {
    auto& all = materials();
    if (all.empty()) all.push_back(std::make_shared<Material>());
    return all[0];
}

void Camera::Render() {
    ++renderCount;
    std::vector<Ref<Component>> comps;
    for (const auto& c : gameObject().components()) comps.emplace_back(c.get());
    for (auto& r : comps)
        if (Component* c = r.get(); c != nullptr && c->isActiveAndEnabled()) c->OnPostRender();
}

Camera* Camera::main() {
    for (GameObject* g : Engine::Current().FindGameObjectsWithTag("MainCamera"))
        if (auto* c = g->GetComponent<Camera>(); c != nullptr && c->enabled()) return c;
    return nullptr;
}

namespace RenderSettings {
MaterialRef skybox() {
    Scene* s = Engine::Current().ActiveScene();
    if (s == nullptr) return nullptr;
    auto name = s->settings.find("skyMaterial");
    if (name == s->settings.end()) return nullptr;
    auto kind = s->assets.find("Material");
    if (kind == s->assets.end()) return nullptr;
    auto it = kind->second.find(name->second);
    return it == kind->second.end() ? nullptr : std::static_pointer_cast<Material>(it->second);
}
}  // namespace RenderSettings

namespace {
// Each frame, every enabled camera on an active object renders, in the order they were enabled.
class CameraRendering : public EngineModule {
public:
    std::vector<Ref<Camera>> cameras;
    void Render() override {
        // A copy: a camera's after-render hook may switch a camera off, which edits the list.
        const std::vector<Ref<Camera>> order = cameras;
        for (const Ref<Camera>& r : order)
            if (Camera* c = r.get(); c != nullptr && c->isActiveAndEnabled()) c->Render();
        std::erase_if(cameras, [](const Ref<Camera>& c) { return !c || !c->isActiveAndEnabled(); });
    }
};
}  // namespace

void Camera::OnEnable() { Engine::Current().RequireModule<CameraRendering>().cameras.emplace_back(this); }
void Camera::OnDisable() {
    auto& list = Engine::Current().RequireModule<CameraRendering>().cameras;
    std::erase_if(list, [&](const Ref<Camera>& c) { return c.get() == this; });
}

TQ_REGISTER(Renderer);
TQ_REGISTER(MeshRenderer);
TQ_REGISTER(SpriteRenderer);
TQ_REGISTER(Camera);
TQ_REGISTER(ParticleSystem);
TQ_REGISTER(Material);

}  // namespace tq
