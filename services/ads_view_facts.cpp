/*
 * Builds the JSON that describes the ads on screen and hooks it into the view model.
 * RegisterAdsViewFacts installs AdsFacts under "ads"; AdsFacts reads the AdNetwork module and
 * changes nothing in it, while CornerName and Rewarded turn its enums into plain values.
 */
#include "services/ads_view_facts.h"

#include "engine/view_model.h"
#include "platform/ads/ad_network.h"

namespace tq {

namespace {

const char* CornerName(ads::AdPosition p) {
    switch (p) {
        case ads::AdPosition::Top: return "top";
        case ads::AdPosition::Bottom: return "bottom";
        case ads::AdPosition::TopLeft: return "top-left";
        case ads::AdPosition::TopRight: return "top-right";
        case ads::AdPosition::BottomLeft: return "bottom-left";
        case ads::AdPosition::BottomRight: return "bottom-right";
        case ads::AdPosition::Center: return "center";
    }
    // Reached only by a value outside the cases above, which is then reported as "bottom".
    return "bottom";
}

bool Rewarded(ads::Format f) {
    return f == ads::Format::Rewarded || f == ads::Format::RewardedInterstitial || f == ads::Format::RewardedVideo;
}

// Banners and the full-screen ad; the screen entry is left out while no ad is up, since a merge
// patch cannot hold a null value.
nlohmann::json AdsFacts(Engine& engine) {
    const ads::AdNetwork* net = engine.GetModule<ads::AdNetwork>();
    // Without an ad network module the result is JSON null, not an object with an empty banner
    // list.
    if (net == nullptr) return nullptr;
    nlohmann::json banners = nlohmann::json::array();
    for (ads::Format f : {ads::Format::BannerLeft, ads::Format::BannerRight, ads::Format::BannerMedium}) {
        if (!net->BannerVisible(f)) continue;
        const auto view = net->LatestBanner(f);
        // A banner needs its view object for the corner and size, so a format without one is left
        // out.
        if (!view) continue;
        banners.push_back({{"kind", ads::FormatName(f)},
                           {"corner", CornerName(view->position())},
                           {"large", view->size() == ads::AdSize::MediumRectangle()}});
    }
    nlohmann::json out = {{"banners", std::move(banners)}};
    // With no ad up, the result is just {"banners": [...]}.
    if (net->ScreenUp())
        out["screen"] = {{"kind", ads::FormatName(net->ScreenFormat())},
                         {"label", net->ScreenLabel()},
                         {"secondsLeft", RoundView(net->ScreenSecondsLeft(), 1)},
                         {"rewarded", Rewarded(net->ScreenFormat())}};
    return out;
}

}  // namespace

void RegisterAdsViewFacts() { AddViewFacts("ads", AdsFacts); }

}  // namespace tq
