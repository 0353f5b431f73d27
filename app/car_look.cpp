/*
 * Publishes how each shown car looks so that a front end can build its model. The fields are bound
 * by name for the engine, and a view pass gathers the numbers of cars with an enabled CarLook into
 * one JSON object keyed by object id. The pass reads roles already set on the view, so it has to
 * run after the passes that set them.
 */
#include "app/car_look.h"

#include <string>

#include "engine/scene_object.h"
#include "engine/view_model.h"

namespace tq {

TQ_REGISTER(CarLook);

void CarLook::Bind(ClassBinder<CarLook>& b) {
    b.Field("length", &CarLook::length);
    b.Field("width", &CarLook::width);
    b.Field("bodyHeight", &CarLook::bodyHeight);
    b.Field("rideHeight", &CarLook::rideHeight);
    b.Field("cabinLength", &CarLook::cabinLength);
    b.Field("cabinHeight", &CarLook::cabinHeight);
    b.Field("cabinShift", &CarLook::cabinShift);
    b.Field("cabinTaper", &CarLook::cabinTaper);
    b.Field("noseDrop", &CarLook::noseDrop);
    b.Field("wheelRadius", &CarLook::wheelRadius);
    b.Field("spoiler", &CarLook::spoiler);
    b.Field("openBed", &CarLook::openBed);
    b.Field("stripes", &CarLook::stripes);
}

namespace {

nlohmann::json LookJson(const CarLook& l) {
    // Widened to double, a float such as 0.55f carries a tail of digits, so measures are rounded
    // first; the three flags go out unchanged.
    auto n = [](float v) { return RoundView(v, 3); };
    return {{"length", n(l.length)},           {"width", n(l.width)},           {"bodyHeight", n(l.bodyHeight)},
            {"rideHeight", n(l.rideHeight)},   {"cabinLength", n(l.cabinLength)}, {"cabinHeight", n(l.cabinHeight)},
            {"cabinShift", n(l.cabinShift)},   {"cabinTaper", n(l.cabinTaper)}, {"noseDrop", n(l.noseDrop)},
            {"wheelRadius", n(l.wheelRadius)}, {"spoiler", l.spoiler},          {"openBed", l.openBed},
            {"stripes", l.stripes}};
}

}  // namespace

void RegisterCarLookFacts() {
    AddViewPass("car-looks", [](Engine&, ViewModel& view) {
        nlohmann::json looks = nlohmann::json::object();
        ForEachViewObject(view, [&](SceneObject& g, ViewObject& o) {
            if (o.role != "car") return;
            // A disabled CarLook counts as none: that car gets no entry.
            if (const CarLook* look = g.ComponentOn<CarLook>(); look != nullptr && look->enabled())
                looks[std::to_string(o.id)] = LookJson(*look);
        });
        // With no car to describe the key is removed, not left from an earlier pass.
        if (looks.empty()) view.facts.erase("looks");
        else view.facts["looks"] = std::move(looks);
    });
}

}  // namespace tq
