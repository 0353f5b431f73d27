#include "menu/view_facts.h"

#include <optional>
#include <string>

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

json CarJson(Engine& engine) {
    static StoredColor paint{"CarColor", "", std::nullopt}, second{"DecalColor", "", std::nullopt};
    json out = json::object();
    for (Component* c : engine.FindComponents(Registry::Of<ChangeColor>(), false)) {
        const auto* paintScreen = static_cast<const ChangeColor*>(c);
        const int id = paintScreen->currentMaterialID;
        if (!paintScreen->isActiveAndEnabled() || id < 0 || id >= static_cast<int>(paintScreen->bodyMaterials.size())) continue;
        const Material* m = paintScreen->bodyMaterials[static_cast<std::size_t>(id)].get();
        if (m == nullptr) continue;
        out["paint"] = ColorJson(m->GetColor("_Color"));
        out["second"] = ColorJson(m->GetColor("_DecalColor"));
        return out;
    }
    if (const auto& p = paint.Read(engine)) out["paint"] = ColorJson(*p);
    if (const auto& s = second.Read(engine)) out["second"] = ColorJson(*s);
    return out;
}

}  // namespace

void RegisterMenuViewFacts() { AddViewSection("car", CarJson); }

}  // namespace tq
