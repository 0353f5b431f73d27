#include "menu/view_facts.h"

#include <cstdint>
#include <optional>
#include <string>

#include "app/car_look.h"
#include "engine/engine.h"
#include "engine/view_model.h"
#include "menu/change_color.h"
#include "menu/color_codec.h"

namespace tq {

namespace {

using json = nlohmann::json;

json ColorJson(const Color& c) { return json::array({RoundView(c.r, 3), RoundView(c.g, 3), RoundView(c.b, 3), RoundView(c.a, 3)}); }

// A stored colour, decoded again only when its text changes (the view reads it every frame).
struct StoredColor {
    std::string key;
    std::string text;
    std::optional<Color> color;

    const std::optional<Color>& Read(Engine& engine) {
        std::string now = engine.store().GetString(key, "");
        if (now != text) {
            text = std::move(now);
            color = DecodeColor(text);
        }
        return color;
    }
};

// The paint screen, looked for again only when the loaded scenes change (a search walks every
// object, and the view is built every frame). The scenes are told apart by their first objects'
// instance ids, which are never reused, so a new engine's scenes never pass for the last ones.
const ChangeColor* PaintScreen(Engine& engine) {
    static Ref<ChangeColor> found;
    static std::vector<std::uint64_t> searchedIn;
    std::vector<std::uint64_t> scenes;
    for (const Scene* s : engine.LoadedScenes()) {
        scenes.push_back(s->roots().empty() ? 0 : s->roots().front()->InstanceId());
        scenes.push_back(s->roots().size());
    }
    if (scenes != searchedIn) {
        searchedIn = std::move(scenes);
        const auto all = engine.FindComponents(Registry::Of<ChangeColor>(), true);
        found = all.empty() ? nullptr : static_cast<ChangeColor*>(all.front());
    }
    return found.get();
}

// The garage's cars on show (the paint screen's meshes) are the car.
void CarRoles(Engine& engine, ViewModel& view) {
    const ChangeColor* paintScreen = PaintScreen(engine);
    if (paintScreen == nullptr) return;
    for (const auto& mesh : paintScreen->paintableMeshes)
        if (mesh && mesh->isLive())
            if (ViewObject* o = view.FindObject(mesh->object().InstanceId())) o->role = "car";
}

json CarJson(Engine& engine) {
    static StoredColor paint{"CarColor", "", std::nullopt}, second{"DecalColor", "", std::nullopt};
    json out = json::object();
    if (const ChangeColor* paintScreen = PaintScreen(engine)) {
        const int id = paintScreen->currentMaterialID;
        const Material* m = paintScreen->isLive() && id >= 0 && id < static_cast<int>(paintScreen->bodyMaterials.size())
                                ? paintScreen->bodyMaterials[static_cast<std::size_t>(id)].get()
                                : nullptr;
        if (m != nullptr) {
            out["paint"] = ColorJson(m->GetColor("_Color"));
            out["second"] = ColorJson(m->GetColor("_DecalColor"));
            return out;
        }
    }
    if (const auto& p = paint.Read(engine)) out["paint"] = ColorJson(*p);
    if (const auto& s = second.Read(engine)) out["second"] = ColorJson(*s);
    return out;
}

}  // namespace

void RegisterMenuViewFacts() {
    AddViewSection("car", CarJson);
    AddViewPass("menu-roles", CarRoles);
    RegisterCarLookFacts();  // after the passes that tell the cars
}

}  // namespace tq
