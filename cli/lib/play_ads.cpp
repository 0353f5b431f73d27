#include "cli/lib/play_ads.h"

#include "platform/ads/ad_network.h"

namespace tq::play {

namespace {

Corner CornerOf(ads::AdPosition p) {
    switch (p) {
        case ads::AdPosition::Top: return Corner::Top;
        case ads::AdPosition::Bottom: return Corner::Bottom;
        case ads::AdPosition::TopLeft: return Corner::TopLeft;
        case ads::AdPosition::TopRight: return Corner::TopRight;
        case ads::AdPosition::BottomLeft: return Corner::BottomLeft;
        case ads::AdPosition::BottomRight: return Corner::BottomRight;
        case ads::AdPosition::Center: return Corner::Center;
    }
    return Corner::Bottom;
}

bool Rewarded(ads::Format f) {
    return f == ads::Format::Rewarded || f == ads::Format::RewardedInterstitial || f == ads::Format::RewardedVideo;
}

}  // namespace

AdsOnScreen AdWatch::Query(Engine& engine) {
    AdsOnScreen out;
    ads::AdNetwork* net = engine.GetModule<ads::AdNetwork>();
    if (net == nullptr) {
        up_ = false;
        return out;
    }
    for (ads::Format f : {ads::Format::BannerLeft, ads::Format::BannerRight, ads::Format::BannerMedium}) {
        if (!net->BannerVisible(f)) continue;
        const auto view = net->LatestBanner(f);
        out.banners.push_back({ads::FormatName(f), CornerOf(view->position()), view->size() == ads::AdSize::MediumRectangle()});
    }
    if (!net->ScreenUp()) {
        up_ = false;
        return out;
    }
    const int format = static_cast<int>(net->ScreenFormat());
    const double now = engine.time().realTime;
    if (!up_ || format != format_ || net->ScreenLabel() != label_) {
        up_ = true;
        format_ = format;
        label_ = net->ScreenLabel();
        openedAt_ = now;
    }
    AdScreen screen;
    screen.kind = ads::FormatName(net->ScreenFormat());
    screen.label = net->ScreenLabel();
    screen.rewarded = Rewarded(net->ScreenFormat());
    screen.secondsLeft = net->control().Display() - (now - openedAt_);
    out.screen = screen;
    return out;
}

bool CloseAdScreen(Engine& engine) {
    ads::AdNetwork* net = engine.GetModule<ads::AdNetwork>();
    return net != nullptr && net->CloseScreen();
}

}  // namespace tq::play
