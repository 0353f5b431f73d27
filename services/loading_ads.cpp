/*
 * Runs the interstitial screen as a chain of delayed calls made by name: OnEnabled queues ShowInt,
 * ShowInt queues ShowNextScreen, and that closes the screen or queues DisableLoading.
 */
#include "services/loading_ads.h"

#include "engine/engine.h"
#include "services/ads_manager.h"

TQ_REGISTER(LoadingAds);

std::function<void()> LoadingAds::Notify;

void LoadingAds::Bind(tq::ClassBinder<LoadingAds>& b) {
    b.OnePerObject();
    b.Field("handler", &LoadingAds::handler);
    b.Field("IsTimeScaled", &LoadingAds::IsTimeScaled);
    b.Operation("ShowInt", &LoadingAds::ShowInt);
    b.Operation("ShowNextScreen", &LoadingAds::ShowNextScreen);
    b.Operation("DisableLoading", &LoadingAds::DisableLoading);
}

AdsManager* LoadingAds::Handler() {
    if (!handler) handler = engine().FindComponent<AdsManager>(true);
    return handler.get();
}

void LoadingAds::OnEnabled() {
    CallLater("ShowInt", kShowAdAfter);
    if (AdsManager* ads = Handler()) ads->ShowAd_BannerMediumView();
}

void LoadingAds::ShowInt() {
    if (AdsManager* ads = Handler()) {
        ads->HidAd_BannerMediumView();
        ads->ShowInterstitialAd();
    }
    // Queued outside the manager check, so the screen still moves on and closes when there is no
    // ads manager.
    CallLater("ShowNextScreen", kCloseAfter);
}

void LoadingAds::ShowNextScreen() {
    if (AdsManager* ads = Handler()) ads->HidAd_BannerMediumView();
    // A continuation that stops game time would hold up the delayed close as well, so in that case
    // the screen closes before the continuation runs.
    if (IsTimeScaled)
        object().SetActiveFlag(false);
    else
        CallLater("DisableLoading", kDeferredClose);
    // A copy: the continuation may start another interstitial step, which replaces Notify.
    if (auto next = Notify) next();
}

void LoadingAds::DisableLoading() { object().SetActiveFlag(false); }
