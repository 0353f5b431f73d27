/*
 * Keeps one app-open ad at hand in a cycle of load, show and reload. LoadAppOpenAd requests an ad,
 * and its callback stores it with an expiry time and attaches the event handlers. OnAppPause shows
 * it on a return to the app, and the close and failed-to-open events request the next one.
 * appOpenAd is empty from the start of a request until an ad arrives, so it is tested before use.
 */
#include "services/app_open_ad_controller.h"

#include <fmt/format.h>

#include "app/data_manager.h"
#include "engine/engine.h"
#include "platform/ads/ad_network.h"
#include "services/ads_manager.h"

TQ_REGISTER(AppOpenAdController);

tq::Ref<AppOpenAdController> AppOpenAdController::Instance;

void AppOpenAdController::Bind(tq::ClassBinder<AppOpenAdController>& b) {
    b.OnePerObject();
    b.Field("_adUnitId", &AppOpenAdController::_adUnitId);
    b.Field("_expireTime", &AppOpenAdController::_expireTime);
    b.Field("handler", &AppOpenAdController::handler);
    b.Field("AdShowing", &AppOpenAdController::AdShowing);
    b.Property("IsAdAvailable", &AppOpenAdController::IsAdAvailable);
    b.Operation("LoadAppOpenAd", &AppOpenAdController::LoadAppOpenAd);
    b.Operation("ShowAppOpenAd", &AppOpenAdController::ShowAppOpenAd);
}

namespace {
// Expiry is set and compared on this one clock; mixing in another would make _expireTime
// meaningless.
double Now(const tq::Component& c) { return c.engine().device().localClockSeconds; }
}  // namespace

void AppOpenAdController::OnCreate() { Instance = this; }

AdsManager* AppOpenAdController::Handler() {
    // Looked up on first need and again whenever the reference is empty; the result can still be
    // null, so callers check it.
    if (!handler) handler = engine().FindComponent<AdsManager>(true);
    return handler.get();
}

bool AppOpenAdController::IsAdAvailable() const { return appOpenAd && appOpenAd->CanShowAd() && Now(*this) < _expireTime; }

void AppOpenAdController::LoadAppOpenAd() {
    if (!AdPurchaseStatus::isAdsAvailable()) return;
    // The held ad goes before the new request, so a failed load leaves none to show.
    if (appOpenAd) {
        appOpenAd->Destroy();
        appOpenAd.reset();
    }
    engine().log().Info("Loading the app open ad.");
    tq::Ref<AppOpenAdController> self = this;
    tq::ads::AppOpenAd::Load(
        _adUnitId, tq::ads::AdRequest{},
        [self, log = &engine().log()](std::shared_ptr<tq::ads::AppOpenAd> ad, std::optional<tq::ads::LoadAdError> error) {
            if (!self) return;  // the controller is gone
            if (!ad || error) {
                log->Error("app open ad failed to load an ad with error : " + (error ? error->GetMessage() : std::string()));
                return;
            }
            log->Info("App open ad loaded with response : " + ad->GetResponseInfo().ToString());
            // The lifetime counts from the ad's arrival, not from the request: one that arrives at
            // 1000 expires at 15400, and at exactly 15400 IsAdAvailable is already false.
            self->_expireTime = Now(*self) + kExpirySeconds;
            self->appOpenAd = ad;
            self->RegisterEventHandlers(ad);
        });
}

void AppOpenAdController::RegisterEventHandlers(const std::shared_ptr<tq::ads::AppOpenAd>& ad) {
    tq::Ref<AppOpenAdController> self = this;
    ad->OnAdPaid.Add([log = &engine().log()](tq::ads::AdValue v) {
        log->Info(fmt::format("App open ad paid {0} {1}.", v.Value, v.CurrencyCode));
    });
    ad->OnAdImpressionRecorded.Add([log = &engine().log()] { log->Info("App open ad recorded an impression."); });
    ad->OnAdClicked.Add([log = &engine().log()] { log->Info("App open ad was clicked."); });
    ad->OnAdFullScreenContentOpened.Add([log = &engine().log()] { log->Info("App open ad full screen content opened."); });
    ad->OnAdFullScreenContentClosed.Add([self, log = &engine().log()] {
        if (!self) return;
        self->LoadAppOpenAd();
        if (AdsManager* ads = self->Handler()) {
            ads->ShowAd_BannerLeftView();
            ads->ShowAd_BannerRightView();
        }
        log->Info("App open ad full screen content closed.");
    });
    ad->OnAdFullScreenContentFailed.Add([self, log = &engine().log()](tq::ads::AdError e) {
        log->Error("App open ad failed to open full screen content with error : " + e.GetMessage());
        if (self) self->LoadAppOpenAd();
    });
}

void AppOpenAdController::ShowAppOpenAd() {
    // Ads may have been turned off since the held ad was loaded, so the check made on loading is
    // repeated.
    if (!AdPurchaseStatus::isAdsAvailable()) return;
    if (appOpenAd && appOpenAd->CanShowAd()) {
        if (AdsManager* ads = Handler()) {
            ads->HidAd_BannerLeftView();
            ads->HidAd_BannerRightView();
            ads->HidAd_BannerMediumView();
        }
        engine().log().Info("Showing app open ad.");
        appOpenAd->Show();
    } else {
        engine().log().Error("App open ad is not ready yet.");
    }
}

void AppOpenAdController::OnAppPause(bool paused) {
    if (paused) return;
    if (AdShowing) {
        AdShowing = false;  // the return ends one of our own full-screen ads
        return;
    }
    // Set before showing, so the return that ends this ad takes the branch above and does not show
    // another.
    AdShowing = true;
    // Testing first keeps a return without a usable ad from logging the not-ready error, and
    // applies the expiry.
    if (IsAdAvailable()) ShowAppOpenAd();
}
