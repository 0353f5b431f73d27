/*
 * Reads the loosely typed "ads" facts of a view model into AdsOnScreen, and passes the player's
 * close on to the ad network. AdsOf works on a finished model while CloseAdScreen acts on the
 * engine, so a closed ad disappears only from a model built afterwards.
 */
#include "cli/lib/play_ads.h"

#include "platform/ads/ad_network.h"

namespace tq::play {

namespace {

Corner CornerNamed(const std::string& name) {
    if (name == "top") return Corner::Top;
    if (name == "top-left") return Corner::TopLeft;
    if (name == "top-right") return Corner::TopRight;
    if (name == "bottom-left") return Corner::BottomLeft;
    if (name == "bottom-right") return Corner::BottomRight;
    if (name == "center") return Corner::Center;
    // "bottom" itself ends here, along with empty and unknown names.
    return Corner::Bottom;
}

}  // namespace

AdsOnScreen AdsOf(const ViewModel& model) {
    AdsOnScreen out;
    const auto ads = model.facts.find("ads");
    if (ads == model.facts.end() || !ads->second.is_object()) return out;
    const nlohmann::json& j = ads->second;
    // Entries of the wrong shape are skipped, and an object without fields gives a banner of empty
    // kind, at the bottom, not large.
    if (const auto banners = j.find("banners"); banners != j.end() && banners->is_array())
        for (const nlohmann::json& b : *banners)
            if (b.is_object()) out.banners.push_back({b.value("kind", ""), CornerNamed(b.value("corner", "")), b.value("large", false)});
    if (const auto s = j.find("screen"); s != j.end() && s->is_object()) {
        AdScreen screen;
        screen.kind = s->value("kind", "");
        screen.label = s->value("label", "");
        screen.secondsLeft = s->value("secondsLeft", 0.0);
        screen.rewarded = s->value("rewarded", false);
        out.screen = screen;
    }
    return out;
}

bool CloseAdScreen(Engine& engine) {
    ads::AdNetwork* net = engine.GetModule<ads::AdNetwork>();
    return net != nullptr && net->CloseScreen();
}

}  // namespace tq::play
