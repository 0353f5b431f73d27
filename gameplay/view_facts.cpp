/*
 * Supplies the view model with a JSON block of driving facts and with role names for world
 * objects. The role pass first labels objects by their own components, tag or name, then relabels
 * one gate as the next, since that depends on the running level and not on the gate itself.
 */
#include "gameplay/view_facts.h"

#include <string_view>

#include "engine/engine.h"
#include "engine/view_model.h"
#include "gameplay/car_controller.h"
#include "gameplay/cubemap_rotation.h"
#include "gameplay/fail_trigger.h"
#include "gameplay/game_fail.h"
#include "gameplay/hud_facts.h"
#include "gameplay/level_controller.h"
#include "gameplay/player_trigger.h"
#include "gameplay/scenery.h"
#include "gameplay/side_scroller.h"

namespace tq {

namespace {

using json = nlohmann::json;

json Vec(const Vec3& v) { return json::array({RoundView(v.x, 3), RoundView(v.y, 3), RoundView(v.z, 3)}); }

// Built key by key: the view asks for it every frame.
json HudJson(Engine& engine) {
    const HudFacts f = ReadHudFacts(engine);
    // Without a car the whole block is JSON null, not an object with empty fields.
    if (!f.car) return nullptr;
    json j;
    j["speed"] = RoundView(f.speedKmh, 1);
    j["top"] = RoundView(f.topSpeedKmh, 1);
    j["reversing"] = f.reversing;
    j["braking"] = f.braking;
    j["steer"] = RoundView(f.steer, 2);
    j["handbrake"] = f.handbrake;
    j["slip"] = RoundView(f.slip, 0);
    // Optional facts are left out when absent, so a reader must test for the key. A time of 0 is
    // still written, because the test is for presence and not for value.
    if (f.timeLeft) j["timeLeft"] = RoundView(*f.timeLeft, 1);
    if (!f.failReason.empty()) j["failReason"] = f.failReason;
    if (f.gate) {
        json& g = j["gate"];
        g["index"] = f.gate->index;
        g["passed"] = f.gate->passed;
        g["total"] = f.gate->total;
        g["pos"] = Vec(f.gate->position);
        g["distance"] = RoundView(f.gate->distance, 1);
        g["bearing"] = RoundView(f.gate->bearing, 1);
    }
    if (f.drift) {
        json& d = j["drift"];
        d["points"] = f.drift->points;
        d["multiplier"] = f.drift->multiplier;
        d["total"] = f.drift->total;
        d["target"] = f.drift->target;
        d["drifting"] = f.drift->drifting;
    }
    return j;
}

// Tells an obstacle from an ordinary zone, as both use the same component type: one binding that
// calls DropScore is enough.
bool CallsDropScore(const PlayerTrigger& t) {
    for (const Binding& b : t.onPlayerEnter.bindings)
        if (b.operation == "DropScore") return true;
    return false;
}

// The role of an object by its own components and tag; "" when it has none of the game's.
const char* RoleOf(const SceneObject& g) {
    // Looked up once, on the first call; later calls only compare addresses.
    static const TypeInfo* const car = &Registry::Of<CarController>();
    static const TypeInfo* const water = &Registry::Of<FailTrigger>();
    static const TypeInfo* const pit = &Registry::Of<GameFail>();
    static const TypeInfo* const trigger = &Registry::Of<PlayerTrigger>();
    static const TypeInfo* const sea = &Registry::Of<SideScroller>();
    static const TypeInfo* const sky = &Registry::Of<CubemapRotation>();
    static const TypeInfo* const scenery = &Registry::Of<Scenery>();
    static const std::string kGateTag = "CheckPoint";
    for (const auto& c : g.components()) {
        // A disabled component gives no role. Among the enabled ones the first match in component
        // order wins, ahead of the tag and the name.
        if (!c->enabled()) continue;
        const TypeInfo* t = &c->typeInfo();
        if (t == car) return "car";
        if (t == water) return "fail-water";
        if (t == pit) return "fail-pit";
        if (t == sea) return "sea";
        if (t == sky) return "sky";
        // The text belongs to the component, so the pointer is good only while the component lives
        // and its kind is unchanged.
        if (t == scenery) return static_cast<const Scenery&>(*c).kind.c_str();
        if (t == trigger) {
            if (!CallsDropScore(static_cast<const PlayerTrigger&>(*c))) return "zone";
            return std::string_view(g.name).starts_with("Cone") ? "cone" : "barrier";
        }
    }
    if (g.tag == kGateTag) return "gate";
    // The free-drive levels mark their cones by name alone.
    if (std::string_view(g.name).starts_with("Cone")) return "cone";
    return "";
}

void RolesPass(Engine& /*engine*/, ViewModel& view) {
    if (view.objects.empty()) return;
    ForEachViewObject(view, [](SceneObject& g, ViewObject& o) {
        if (const char* role = RoleOf(g); *role != '\0') o.role = role;
    });
    // The next gate: the first of the level's gates still waiting (the later ones are switched off).
    const LevelController* levels = LevelController::GetInstance();
    const LevelData* level = levels != nullptr && levels->isLive() ? levels->CurrentLevel() : nullptr;
    if (level == nullptr) return;
    // The order of CheckPoints decides: with the first two gates switched off, the third is
    // marked. The loop ends there even when the view does not hold that gate, so no later one is
    // marked in its place.
    for (const auto& gate : level->CheckPoints) {
        if (!gate || !gate->activeInTree()) continue;
        if (ViewObject* o = view.FindObject(gate->InstanceId())) o->role = "gate-next";
        break;
    }
}

}  // namespace

void RegisterGameplayViewFacts() {
    AddViewFacts("hud", HudJson);
    AddViewPass("gameplay-roles", RolesPass);
}

}  // namespace tq
