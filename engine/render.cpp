#include "engine/render.h"

#include <algorithm>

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
    return it == textures.end() ? (k == "_MainTex" ? baseTexture : std::string()) : it->second;
}
Vec2 Material::GetTextureOffset(const std::string& k) const {
    auto it = textureOffsets.find(k);
    return it == textureOffsets.end() ? Vec2(0, 0) : it->second;
}

void Material::Bind(ClassBinder<Material>& b) {
    b.Field("name", &Material::name);
    b.Field("color", &Material::color);
    b.Field("baseTexture", &Material::baseTexture);
    b.Field("floats", &Material::floats);
    b.Field("colors", &Material::colors);
    b.Field("textures", &Material::textures);
    b.Field("textureOffsets", &Material::textureOffsets);
}

void Visual::SetCommonMaterial(MaterialRef m) {
    if (commonMaterials.empty())
        commonMaterials.push_back(std::move(m));
    else
        commonMaterials[0] = std::move(m);
    ownCopies_ = false;
}

std::vector<MaterialRef>& Visual::materials() {
    if (!ownCopies_) {
        for (auto& m : commonMaterials)
            if (m) m = std::make_shared<Material>(*m);
        ownCopies_ = true;
    }
    return commonMaterials;
}

MaterialRef Visual::material() {
    auto& all = materials();
    if (all.empty()) all.push_back(std::make_shared<Material>());
    return all[0];
}

namespace {
bool HasAfterRenderHooks(const Camera& camera) {
    const auto& own = camera.object().components();
    return std::any_of(own.begin(), own.end(), [](const auto& c) { return c->typeInfo().hasAfterRender; });
}
}  // namespace

void Camera::Render() {
    ++renderCount;
    // The components with an after-render hook as they stand now (a hook may add or destroy
    // some); the list keeps its storage from frame to frame. Most cameras have none to call.
    if (!HasAfterRenderHooks(*this)) return;
    const auto& own = object().components();
    const Ref<Camera> self(this);
    std::vector<Ref<Component>> comps;
    comps.swap(hooks_);
    for (const auto& c : own)
        if (c->typeInfo().hasAfterRender) comps.emplace_back(c.get());
    for (auto& r : comps)
        if (Component* c = r.get(); c != nullptr && c->isLive()) c->AfterRender();
    comps.clear();
    if (self) hooks_.swap(comps);  // unless a hook destroyed this camera
}

Camera* Camera::main() {
    for (SceneObject* g : Engine::Current().FindAllTagged("MainCamera"))
        if (auto* c = g->ComponentOn<Camera>(); c != nullptr && c->enabled()) return c;
    return nullptr;
}

namespace SceneSky {
namespace {
// A map's entry for a key. A scene holds a handful of settings, asset kinds and materials: a
// scan that compares lengths first costs less than the tree's full comparisons, and it runs
// each frame.
template <typename Map>
auto FindSmall(const Map& map, const std::string& key) {
    if (map.size() > 16) return map.find(key);
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->first == key) return it;  // equality checks the lengths first
    return map.end();
}

// The active scene's sky material entry, or null.
const std::shared_ptr<void>* SkyEntry() {
    static const std::string kSetting = "skyMaterial", kKind = "Material";  // looked up each frame: made once
    Scene* s = Engine::Current().ActiveScene();
    if (s == nullptr) return nullptr;
    auto name = FindSmall(s->settings, kSetting);
    if (name == s->settings.end()) return nullptr;
    auto kind = FindSmall(s->assets, kKind);
    if (kind == s->assets.end()) return nullptr;
    auto it = FindSmall(kind->second, name->second);
    return it == kind->second.end() ? nullptr : &it->second;
}
}  // namespace

MaterialRef skyShare() {
    const std::shared_ptr<void>* entry = SkyEntry();
    return entry != nullptr ? std::static_pointer_cast<Material>(*entry) : nullptr;
}

Material* skyMaterialNow() {
    const std::shared_ptr<void>* entry = SkyEntry();
    return entry != nullptr ? static_cast<Material*>(entry->get()) : nullptr;
}
}  // namespace SceneSky

namespace {
// Each frame, every enabled camera on an active object renders, in the order they were enabled.
class CameraRendering : public EngineModule {
public:
    std::vector<Ref<Camera>> cameras;
    void Render() override {
        // Cameras without after-render hooks change nothing as they render: they go from the list
        // as it is, up to the first one with hooks.
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            Camera* c = cameras[i].get();
            if (c == nullptr || !c->isLive()) continue;
            if (HasAfterRenderHooks(*c)) {
                RenderWithHooks(i);
                break;
            }
            c->Render();
        }
        std::erase_if(cameras, [](const Ref<Camera>& c) { return !c || !c->isLive(); });
    }

private:
    void RenderWithHooks(std::size_t from) {
        // A copy: a camera's after-render hook may switch a camera off, which edits the list. The
        // copy keeps its storage from frame to frame.
        order_.assign(cameras.begin() + static_cast<std::ptrdiff_t>(from), cameras.end());
        for (const Ref<Camera>& r : order_)
            if (Camera* c = r.get(); c != nullptr && c->isLive()) c->Render();
        order_.clear();
    }

    std::vector<Ref<Camera>> order_;
};
}  // namespace

void Camera::OnEnabled() { engine().RequireModule<CameraRendering>().cameras.emplace_back(this); }
void Camera::OnDisabled() {
    auto& list = engine().RequireModule<CameraRendering>().cameras;
    std::erase_if(list, [&](const Ref<Camera>& c) { return c.get() == this; });
}

TQ_REGISTER(Visual);
TQ_REGISTER(MeshVisual);
TQ_REGISTER(SpriteVisual);
TQ_REGISTER(Camera);
TQ_REGISTER(Particles);
TQ_REGISTER(Material);

}  // namespace tq
