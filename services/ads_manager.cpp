/*
 * Starts the ad services and runs the game's banners, interstitials and rewarded ads, with a video
 * network as the fallback for full-screen ads. Start-up is a chain of callbacks: dependency check,
 * defaults and fetch, activation of the ads switch, ad network initialisation, then LoadAd.
 * Closing an ad schedules the removal of the loading panel and loads a successor. Interstitial
 * continuations and rewards are tied to the scene that asked for them, and a flag per rewarded
 * show keeps it from paying twice. Callbacks that use the manager hold a tq::Ref and test it,
 * since they may outlive it.
 */
#include "services/ads_manager.h"

#include <fmt/format.h>

#include "app/data_manager.h"
#include "engine/engine.h"
#include "platform/ads/ad_network.h"
#include "platform/analytics/analytics.h"
#include "platform/remote_config/remote_config.h"
#include "services/app_open_ad_controller.h"
#include "services/loading_ads.h"

TQ_REGISTER(ADUnits);
TQ_REGISTER(AdsManager);

namespace ads = tq::ads;

// One pending reward shared by the rewarded formats and the video fallback; a new show request
// replaces it.
AdsManager::RewardAfterAd AdsManager::notifyReward;
// Counts scene changes, so a stored callback can tell whether its scene is still the current one.
long long AdsManager::sceneGeneration_ = 0;

void AdsManager::Info(const std::string& line) const {
    if (LoggingEnabled) engine().log().Info(line);
}

// Wraps a callback with the present generation. One stored at generation 4 and called after a
// scene change has made it 5 is dropped with a warning. A null callback stays null, so later
// emptiness tests still work. The text in what is kept as a pointer, so pass a literal.
std::function<void()> AdsManager::BoundToScene(std::function<void()> f, const char* what) {
    if (!f) return nullptr;
    const long long generation = sceneGeneration_;
    return [f = std::move(f), generation, what, log = &engine().log()] {
        if (generation != sceneGeneration_) {
            log->Warning(std::string(what) + " dropped: the scene that asked for it has gone.");
            return;
        }
        f();
    };
}

// ------------------------------------------------------------------------------------ lifecycle

void AdsManager::OnCreate() {
    // Chosen before anything loads, because the later load and show calls read their unit
    // identifiers from AD_IDS.
    AD_IDS = EnableTestAds ? AD_TEST_IDS : AD_ACTUAL_IDS;
    // A new run of the app: nothing is pending yet.
    notifyReward = nullptr;
    InitServices();
    // The manager outlives the scene, and so do its ads and their callbacks; this is why
    // continuations go through BoundToScene.
    engine().KeepAcrossLoads(&object());
}

void AdsManager::OnFirstFrame() {
    tq::Ref<AdsManager> self = this;
    sceneChangedToken_ = engine().activeSceneChanged.Add([self](tq::Scene* previous, tq::Scene* next) {
        if (self) self->CallOnSceneChange(previous, next);
    });
    subscribedSceneChange_ = true;
    // The manager passes itself as the listener, so the OnVideo methods below receive the outcome
    // of the network's start, loads and shows.
    ads::VideoNetwork::Get().Initialize(AD_IDS.GAME_ID, EnableTestAds, this);
}

void AdsManager::OnDestroyed() {
    // The flag matters because the object can be destroyed before its first frame, when there is
    // no subscription to remove.
    if (subscribedSceneChange_) engine().activeSceneChanged.Remove(sceneChangedToken_);
    subscribedSceneChange_ = false;
    if (autoFetchEnabled_) tq::remote::RemoteConfig::Get().OnConfigUpdateListener.Remove(configUpdateToken_);
    autoFetchEnabled_ = false;
}

void AdsManager::CallOnSceneChange(tq::Scene*, tq::Scene*) {
    // From here on, continuations asked for in the old scene are stale.
    ++sceneGeneration_;
    // A scene that was left paused or slowed must not pass its time scale on to the next one.
    engine().time().SetScale(1);
    CallLater("TurnOffLoading", 1);
}

// ------------------------------------------------------------------------------------ helpers

void AdsManager::StartTimer(void (AdsManager::*action)()) {
    // Uses the timer that was set, otherwise one on the same object. The delay is the timer's own,
    // as only the action is handed over. With neither timer the action does not run and an error
    // is logged.
    CustomTimer* t = timer ? timer.get() : ComponentOn<CustomTimer>();
    if (t == nullptr) {
        engine().log().Error("AdsManager: no timer is set; the deferred panel switch-off cannot run.");
        return;
    }
    tq::Ref<AdsManager> self = this;
    t->StartTimer([self, action] {
        // The manager may be gone by the time the timer fires.
        if (self) (self.get()->*action)();
    });
}

void AdsManager::SetAdShowing() {
    // Takes the registered instance first and searches the engine only when there is none. The
    // flag keeps the return from a full-screen ad from bringing up the app-open ad.
    AppOpenAdController* c =
        AppOpenAdController::Instance ? AppOpenAdController::Instance.get() : engine().FindComponent<AppOpenAdController>(true);
    if (c != nullptr)
        c->AdShowing = true;
    else
        engine().log().Error("AdsManager: no app-open controller to tell that a full-screen ad is showing.");
}

void AdsManager::ShowLoadingPanel() {
    if (LoadingPanel) LoadingPanel->SetActiveFlag(true);
}

void AdsManager::TurnOffLoading() {
    if (LoadingPanel) LoadingPanel->SetActiveFlag(false);
}

void AdsManager::rAdNotAvailableToastoff() {
    if (rAdNotAvailableToast) rAdNotAvailableToast->SetActiveFlag(false);
}

void AdsManager::Log_Analytics_Event(std::string name) { tq::Analytics::Get().LogEvent(name); }

tq::Routine AdsManager::LoadMenuLater() {
    co_await tq::WaitForSeconds(3);
    engine().LoadScene("Menu");
}

// Returns at once; the scene "Menu" is loaded when the routine's wait of 3 seconds is over.
void AdsManager::GoToGame() { StartRoutine(LoadMenuLater()); }

// ------------------------------------------------------------------------------------ remote configuration

void AdsManager::InitServices() {
    tq::Ref<AdsManager> self = this;
    // The answer arrives in a later frame. Any status other than Available ends the start-up chain
    // with an error in the log: no configuration is fetched and the ad network is not initialised
    // from here.
    tq::remote::RemoteConfig::Get().CheckAndFixDependenciesAsync(
        [self, log = &engine().log()](tq::remote::DependencyStatus status) {
            if (!self) return;
            self->dependencyStatus = status;
            if (status == tq::remote::DependencyStatus::Available) {
                self->InitializeRemoteConfig();
            } else {
                log->Error(std::string("Could not resolve all remote service dependencies: ") +
                           tq::remote::DependencyStatusName(status));
            }
        });
}

void AdsManager::InitializeRemoteConfig() {
    auto& rc = tq::remote::RemoteConfig::Get();
    // Leaves the ads on when the server does not hold the switch. The fetch starts without waiting
    // for this, which works because activation costs one more latency: asked at 10.0, the defaults
    // are in at 10.5 and the switch is read at 11.0 at the earliest.
    rc.SetDefaultsAsync({{AdsSwitch, "true"}}, [log = &engine().log()] { log->Info("RemoteConfig configured and ready!"); });
    FetchDataAsync();
}

void AdsManager::FetchDataAsync() {
    engine().log().Info("Fetching data...");
    tq::Ref<AdsManager> self = this;
    // An expiration of 0 rules out the cache, so this request goes to the server.
    tq::remote::RemoteConfig::Get().FetchAsync(0, [self](const tq::remote::FetchTask& fetch) {
        if (self) self->FetchComplete(fetch);
    });
}

namespace {
std::string LastFetchTimeLine() {
    const auto& info = tq::remote::RemoteConfig::Get().Info();
    return "Remote data loaded and ready (last fetch time " + tq::FormatDeviceDateTime(info.fetchTime) + ").";
}
}  // namespace

void AdsManager::FetchComplete(const tq::remote::FetchTask& fetch) {
    using tq::remote::TaskState;
    // The task's state affects the log line alone; what happens next is decided by the fetch
    // status below.
    if (fetch.state == TaskState::Cancelled)
        engine().log().Info("Fetch canceled.");
    else if (fetch.state == TaskState::Faulted)
        engine().log().Info("Fetch encountered an error.");
    else
        engine().log().Info("Fetch completed successfully!");

    auto& rc = tq::remote::RemoteConfig::Get();
    const auto info = rc.Info();
    tq::Ref<AdsManager> self = this;
    switch (info.lastFetchStatus) {
        case tq::remote::LastFetchStatus::Success:
            // The fetched values must be activated before the switch is read, or GetValue would
            // still return the old value or the default.
            rc.ActivateAsync([self, log = &engine().log()](bool) {
                if (!self) return;
                log->Info(LastFetchTimeLine());
                // Set before InitAdNetwork, because loading banners and interstitials later
                // depends on it.
                self->AdsController = tq::remote::RemoteConfig::Get().GetValue(self->AdsSwitch).BooleanValue();
                self->InitAdNetwork();
            });
            break;
        case tq::remote::LastFetchStatus::Failure:
            if (info.lastFetchFailureReason == tq::remote::FetchFailureReason::Throttled)
                engine().log().Info("Fetch throttled until " + tq::FormatDeviceDateTime(info.throttledEndTime));
            else if (info.lastFetchFailureReason == tq::remote::FetchFailureReason::Error)
                engine().log().Info("Fetch failed for unknown reason");
            // Without an answer from the server the ads are on, whatever the reason for the
            // failure.
            AdsController = true;
            InitAdNetwork();
            break;
        case tq::remote::LastFetchStatus::Pending:
            engine().log().Info("Latest Fetch call still pending.");
            // Treated like a failure: start-up does not wait for the pending fetch.
            AdsController = true;
            InitAdNetwork();
            break;
        // No outcome is recorded, so the switch stays as it is and the ad network is not
        // initialised.
        case tq::remote::LastFetchStatus::Other:
            break;
    }
}

void AdsManager::EnableAutoFetch() {
    engine().log().Info("Enabling auto-fetch:");
    if (autoFetchEnabled_) return;  // one subscription is enough
    auto& rc = tq::remote::RemoteConfig::Get();
    // The token is kept for OnDestroyed, which removes the listener. The callback captures the log
    // and not the manager, so it needs no reference test.
    configUpdateToken_ = rc.OnConfigUpdateListener.Add([log = &engine().log()](const tq::remote::ConfigUpdateEventArgs& args) {
        if (args.Error) {
            log->Info(fmt::format("Error occurred while listening: {0}", *args.Error));
            return;
        }
        std::string keys;
        // Joins the keys with commas: a and b give "a, b".
        for (const auto& k : args.UpdatedKeys) keys += (keys.empty() ? "" : ", ") + k;
        log->Info("Auto-fetch has received a new config. Updated keys: " + keys);
        // The new values become active, but the ads switch keeps its value until the next start.
        tq::remote::RemoteConfig::Get().ActivateAsync([log](bool) { log->Info(LastFetchTimeLine()); });
    });
    autoFetchEnabled_ = true;
}

// ------------------------------------------------------------------------------------ ad network start-up

void AdsManager::InitAdNetwork() {
    auto& network = ads::AdNetwork::Get();
    // Set before initialising, because the ad handlers switch scene objects on and off and start
    // timers, which belongs on the main thread.
    network.SetRaiseAdEventsOnMainThread(true);
    tq::Ref<AdsManager> self = this;
    network.Initialize([self, log = &engine().log()](const ads::InitializationStatus& status) {
        if (!self) return;
        // LoadAd is called from this loop for an adapter that is ready, so with none ready nothing
        // is loaded here.
        for (const auto& [name, adapter] : status.adapters) {
            if (adapter.InitializationState == ads::AdapterState::NotReady) {
                log->Info("Adapter: " + name + " not ready.");
            } else {
                self->LoadAd();
                log->Info("Adapter: " + name + " is initialized.");
            }
        }
    });
}

void AdsManager::LoadAd() {
    // Must come first: the banner, interstitial and rewarded loads below return early while it is
    // false.
    isAdsManagerInitialized = true;
    // The purchase status holds back the banner, the interstitial and the app-open ad. The
    // rewarded formats load regardless, as the player asks for those.
    if (AdPurchaseStatus::isAdsAvailable()) {
        LoadAd_BannerMedium();
        LoadInterstitialAd();
        AppOpenAdController* c = AppOpenAdController::Instance ? AppOpenAdController::Instance.get()
                                                               : engine().FindComponent<AppOpenAdController>(true);
        if (c != nullptr) c->LoadAppOpenAd();
        engine().log().Info("Enter");
    }
    LoadRAD();
    LoadRIAD();
}

// ------------------------------------------------------------------------------------ banners

bool AdsManager::BannersAllowed() const {
    // Also guards the loading of interstitials. All three must hold: ads not bought off, the
    // network started, and the remote switch on.
    return AdPurchaseStatus::isAdsAvailable() && isAdsManagerInitialized && AdsController;
}

void AdsManager::LoadBanner(std::shared_ptr<ads::BannerView>& view, const std::string& unitId, bool medium,
                            ads::AdPosition position, const std::string& prefix) {
    if (!BannersAllowed()) return;
    // The view is the caller's member, passed by reference, so it is created at the first call and
    // reused afterwards. The handlers are added only here, so loading again does not log an event
    // twice.
    if (!view) {
        engine().log().Info("Creating banner view");
        view = std::make_shared<ads::BannerView>(unitId, medium ? ads::AdSize::MediumRectangle() : ads::AdSize::Banner(), position);
        // Builds a handler that owns its full event name: the prefix "BannerLeft" with
        // "_view_was_clicked" logs "BannerLeft_view_was_clicked".
        auto event = [prefix](const char* what) {
            return [name = prefix + what] { tq::Analytics::Get().LogEvent(name); };
        };
        view->OnBannerAdLoaded.Add(event("_view_loaded_an_ad_with_response"));
        view->OnBannerAdLoadFailed.Add([name = prefix + "_view_failed_load"](const ads::LoadAdError&) {
            tq::Analytics::Get().LogEvent(name);
        });
        view->OnAdImpressionRecorded.Add(event("_view_recorded_an_impression."));
        view->OnAdClicked.Add(event("_view_was_clicked"));
        view->OnAdFullScreenContentOpened.Add(event("_view_full_Open."));
        view->OnAdFullScreenContentClosed.Add(event("_view_full_Close"));
        view->OnAdPaid.Add([log = &engine().log()](ads::AdValue v) {
            log->Info(fmt::format("Banner view paid {0} {1}.", v.Value, v.CurrencyCode));
        });
    }
    engine().log().Info("Loading banner ad.");
    view->LoadAd(ads::AdRequest{});
    if (medium) view->Hide();  // visible only after a show call
}

void AdsManager::LoadAd_BannerLeft() {
    LoadBanner(_BannerLeftView, AD_IDS.AD_SmallBannerLeft_IDs, false, ads::AdPosition::TopLeft, "BannerLeft");
}
void AdsManager::LoadAd_BannerRight() {
    LoadBanner(_BannerRightView, AD_IDS.AD_SmallBannerRight_IDs, false, ads::AdPosition::TopRight, "BannerRight");
}
void AdsManager::LoadAd_BannerMedium() {
    LoadBanner(_BannerMediumView, AD_IDS.AD_MediumBanner_IDs, true, ads::AdPosition::BottomLeft, "BannerMedium");
}

void AdsManager::ShowBanner(const std::shared_ptr<ads::BannerView>& view, ads::AdPosition position, bool rehide) {
    // Showing does not create or load a view, so a show before the first load does nothing.
    if (!view) return;
    engine().log().Info("Showing banner view.");
    if (rehide) view->Hide();
    view->Show();
    view->SetPosition(position);
}

void AdsManager::HideBanner(const std::shared_ptr<ads::BannerView>& view) {
    if (!view) return;
    engine().log().Info("HIDEBANNER banner view.");
    view->Hide();
}

void AdsManager::ShowAd_BannerLeftView() { ShowBanner(_BannerLeftView, ads::AdPosition::TopLeft, false); }
void AdsManager::ShowAd_BannerRightView() { ShowBanner(_BannerRightView, ads::AdPosition::TopRight, false); }
void AdsManager::ShowAd_BannerMediumView() { ShowBanner(_BannerMediumView, ads::AdPosition::BottomLeft, true); }
void AdsManager::HidAd_BannerLeftView() { HideBanner(_BannerLeftView); }
void AdsManager::HidAd_BannerRightView() { HideBanner(_BannerRightView); }
void AdsManager::HidAd_BannerMediumView() { HideBanner(_BannerMediumView); }

// ------------------------------------------------------------------------------------ interstitial

void AdsManager::LoadInterstitialAd() {
    if (!BannersAllowed()) return;
    if (_interstitialAd) {
        // An ad that can still be shown is kept. One that cannot is destroyed before its successor
        // is requested.
        if (_interstitialAd->CanShowAd()) return;
        _interstitialAd->Destroy();
        _interstitialAd.reset();
    }
    engine().log().Info("Loading the interstitial ad.");
    tq::Ref<AdsManager> self = this;
    ads::InterstitialAd::Load(
        AD_IDS.AD_IAD_ID, ads::AdRequest{},
        [self, log = &engine().log()](std::shared_ptr<ads::InterstitialAd> ad, std::optional<ads::LoadAdError> error) {
            if (!self) return;
            // Either a missing ad or an error counts as a failure. _interstitialAd then stays
            // empty, and ShowInterstitialAd falls back to the video network.
            if (!ad || error) {
                log->Info("interstitial ad failed to load an ad with error : " + (error ? error->GetMessage() : std::string()));
                return;
            }
            log->Info("Interstitial ad loaded with response : " + ad->GetResponseInfo().ToString());
            self->_interstitialAd = ad;
            // Every load delivers its own ad object, so the handlers are attached anew for each.
            self->RegisterInterstitialHandlers(ad);
        });
}

void AdsManager::RegisterInterstitialHandlers(const std::shared_ptr<ads::InterstitialAd>& ad) {
    tq::Ref<AdsManager> self = this;
    ad->OnAdPaid.Add([log = &engine().log()](ads::AdValue v) {
        log->Info(fmt::format("Interstitial ad paid {0} {1}.", v.Value, v.CurrencyCode));
    });
    ad->OnAdImpressionRecorded.Add([log = &engine().log()] { log->Info("Interstitial ad recorded an impression."); });
    ad->OnAdClicked.Add([log = &engine().log()] { log->Info("Interstitial ad was clicked."); });
    ad->OnAdFullScreenContentOpened.Add([log = &engine().log()] { log->Info("Interstitial ad full screen content opened."); });
    ad->OnAdFullScreenContentClosed.Add([self, log = &engine().log()] {
        log->Info("Interstitial ad full screen content closed.");
        if (!self) return;
        // Loads the next ad as this one closes, so that the next show need not wait for it.
        self->LoadInterstitialAd();
        self->StartTimer(&AdsManager::TurnOffLoading);
    });
    ad->OnAdFullScreenContentFailed.Add([log = &engine().log()](ads::AdError e) {
        log->Error("Interstitial ad failed to open full screen content with error : " + e.GetMessage());
    });
}

void AdsManager::ShowInterstitialAd() {
    if (!AdPurchaseStatus::isAdsAvailable() || !AdsController) return;
    // Set before either branch, because the fallback video also covers the screen.
    SetAdShowing();
    if (_interstitialAd && _interstitialAd->CanShowAd()) {
        engine().log().Info("Showing interstitial ad.");
        _interstitialAd->Show();
    } else {
        // No interstitial is ready, so the video network's plain placement is shown; its
        // completion tries to load an interstitial again.
        ShowNonRewardedAd();
    }
}

void AdsManager::ShowInt(FuncAfterInterstitial afterLoading, bool IsTimeScaled) {
    LoadingAds* screen = loading ? loading->ComponentOn<LoadingAds>() : nullptr;
    if (screen == nullptr) {
        // Without the loading screen the step cannot run; the continuation still must.
        engine().log().Error("AdsManager: no loading screen is set; the interstitial step is skipped.");
        if (afterLoading) afterLoading();
        return;
    }
    // This and the continuation are set before the screen is activated, because activation is what
    // starts its step.
    screen->IsTimeScaled = IsTimeScaled;
    LoadingAds::Notify = BoundToScene(std::move(afterLoading), "An interstitial continuation");
    // A screen that has run its continuation and is only waiting to close would swallow this
    // step (it is already active, so it never starts again): start the step afresh. A screen
    // mid-step keeps its step; the new continuation replaces the old one and runs at its end.
    if (loading->activeOwn() && screen->IsCallPending("DisableLoading")) {
        // Cancelled before the restart, otherwise the old close would switch off the screen in the
        // middle of the new step.
        screen->CancelCall("DisableLoading");
        loading->SetActiveFlag(false);
    }
    loading->SetActiveFlag(true);
}

// ------------------------------------------------------------------------------------ rewarded formats

bool AdsManager::IsRewardedAdReady() const { return _RAD && _RAD->CanShowAd(); }
bool AdsManager::IsRewardedInterstitialAdReady() const { return _RIAD && _RIAD->CanShowAd(); }

void AdsManager::DestroyRAD() {
    // With no ad held there is nothing to destroy and no timer is started, as on the first load.
    if (!_RAD) return;
    Info("GG>> Destroying rewarded ad.");
    _RAD->Destroy();
    StartTimer(&AdsManager::TurnOffLoading);
    _RAD.reset();
}

void AdsManager::DestroyRIAD() {
    if (!_RIAD) return;
    Info("GG>> Destroying rewarded interstitial ad.");
    _RIAD->Destroy();
    // The loading panel may still be up for this ad, so its switch-off is scheduled here too.
    StartTimer(&AdsManager::TurnOffLoading);
    _RIAD.reset();
}

void AdsManager::LoadRAD() {
    if (!isAdsManagerInitialized) return;
    // Unlike the interstitial, the held ad is dropped even if it could still be shown. Until the
    // load callback runs, IsRewardedAdReady returns false.
    DestroyRAD();
    Info("GG>> Loading rewarded ad.");
    tq::Ref<AdsManager> self = this;
    ads::RewardedAd::Load(
        AD_IDS.AD_RAD_ID, ads::AdRequest{},
        [self, log = &engine().log()](std::shared_ptr<ads::RewardedAd> ad, std::optional<ads::LoadAdError> error) {
            if (!self) return;
            // A failed load leaves _RAD empty and is not retried here; ShowRAD then turns to the
            // video network.
            if (error) {
                log->Error("GG>> Rewarded ad failed to load an ad with error : " + error->GetMessage());
                return;
            }
            if (!ad) {
                log->Error("GG>> Unexpected error: Rewarded load event fired with null ad and null error.");
                return;
            }
            self->Info("GG>> Rewarded ad loaded with response : " + ad->GetResponseInfo().ToString());
            self->_RAD = ad;
            self->RegisterRewardedHandlers(ad);
        });
}

void AdsManager::LoadRIAD() {
    if (!isAdsManagerInitialized) return;
    // Same order as LoadRAD: the held ad goes first, and _RIAD stays empty until a load succeeds.
    DestroyRIAD();
    Info("GG>> Loading rewarded interstitial ad.");
    tq::Ref<AdsManager> self = this;
    ads::RewardedInterstitialAd::Load(
        AD_IDS.AD_IRAD_ID, ads::AdRequest{},
        [self, log = &engine().log()](std::shared_ptr<ads::RewardedInterstitialAd> ad, std::optional<ads::LoadAdError> error) {
            if (!self) return;
            if (error) {
                log->Error("Rewarded interstitial ad failed to load an ad with error : " + error->GetMessage());
                return;
            }
            if (!ad) {
                log->Error("Unexpected error: Rewarded interstitial load event fired with null ad and null error.");
                return;
            }
            self->Info("GG>> Rewarded interstitial ad loaded with response : " + ad->GetResponseInfo().ToString());
            self->_RIAD = ad;
            self->RegisterRewardedInterstitialHandlers(ad);
        });
}

void AdsManager::RegisterRewardedHandlers(const std::shared_ptr<ads::RewardedAd>& ad) {
    tq::Ref<AdsManager> self = this;
    // Turns a log line into a handler that tests the manager before logging, since the ad can
    // outlive it.
    auto info = [self](std::string line) {
        return [self, line] {
            if (self) self->Info(line);
        };
    };
    ad->OnAdPaid.Add([self](ads::AdValue v) {
        if (self) self->Info(fmt::format("GG>> Rewarded ad paid {0} {1}.", v.Value, v.CurrencyCode));
    });
    ad->OnAdImpressionRecorded.Add(info("GG>> Rewarded ad recorded an impression."));
    ad->OnAdClicked.Add(info("GG>> Rewarded ad was clicked."));
    ad->OnAdFullScreenContentOpened.Add(info("GG>> Rewarded ad full screen content opened."));
    ad->OnAdFullScreenContentClosed.Add([self] {
        if (!self) return;
        self->Info("GG>> Rewarded ad full screen content closed.");
        self->StartTimer(&AdsManager::TurnOffLoading);
        // LoadRAD destroys the closed ad through DestroyRAD and then requests its successor.
        self->LoadRAD();
    });
    ad->OnAdFullScreenContentFailed.Add([self, log = &engine().log()](ads::AdError e) {
        if (!self) return;
        // The panel was switched on before the show, so a failed show must take it down as well.
        // No new ad is requested here.
        self->StartTimer(&AdsManager::TurnOffLoading);
        log->Error("GG>> Rewarded ad failed to open full screen content with error : " + e.GetMessage());
    });
}

void AdsManager::RegisterRewardedInterstitialHandlers(const std::shared_ptr<ads::RewardedInterstitialAd>& ad) {
    tq::Ref<AdsManager> self = this;
    auto info = [self](std::string line) {
        return [self, line] {
            if (self) self->Info(line);
        };
    };
    ad->OnAdPaid.Add([self](ads::AdValue v) {
        if (self) self->Info(fmt::format("GG>> Rewarded interstitial ad paid {0} {1}.", v.Value, v.CurrencyCode));
    });
    ad->OnAdImpressionRecorded.Add(info("GG>> Rewarded interstitial ad recorded an impression."));
    ad->OnAdClicked.Add(info("GG>> Rewarded interstitial ad was clicked."));
    ad->OnAdFullScreenContentOpened.Add(info("GG>> Rewarded interstitial ad full screen content opened."));
    ad->OnAdFullScreenContentClosed.Add([self] {
        if (!self) return;
        self->Info("GG>> Rewarded interstitial ad full screen content closed.");
        self->StartTimer(&AdsManager::TurnOffLoading);
        // LoadRIAD drops the closed ad and requests the next one, as the rewarded ad's handler
        // does with its own.
        self->LoadRIAD();
    });
    ad->OnAdFullScreenContentFailed.Add([self, log = &engine().log()](ads::AdError e) {
        if (!self) return;
        // Takes down the panel that ShowRIAD switched on; the reward is not paid on this path.
        self->StartTimer(&AdsManager::TurnOffLoading);
        log->Error("GG>> Rewarded interstitial ad failed to open full screen content with error : " + e.GetMessage());
    });
}

void AdsManager::PayReward(const std::shared_ptr<bool>& paid) {
    // The flag belongs to one show. The first call finds it false, sets it and pays; a second
    // report from the same ad stops here. A show without a callback still uses up its flag.
    if (!paid || *paid) return;  // this ad has paid already
    *paid = true;
    if (!notifyReward) return;
    // Cleared before it runs, so a callback that asks for another ad keeps that request pending.
    auto reward = std::move(notifyReward);
    notifyReward = nullptr;
    reward();
}

void AdsManager::ShowRAD(RewardAfterAd callback) {
    // Replaces any reward still pending, and a null callback clears it. The reward is lost if the
    // scene changes before the ad pays.
    notifyReward = BoundToScene(std::move(callback), "A reward");
    if (_RAD && _RAD->CanShowAd()) {
        // A new flag for this show, captured by its reward handler, so that a repeated report from
        // this ad cannot take the reward of the next one.
        auto paid = std::make_shared<bool>(false);
        Info("GG>> Showing rewarded ad.");
        SetAdShowing();
        ShowLoadingPanel();
        tq::Ref<AdsManager> self = this;
        _RAD->Show([self, paid](ads::Reward r) {
            if (self) self->Info(fmt::format("GG>> Rewarded ad granted a reward: {0} {1}", r.Amount, r.Type));
            // Runs even if the manager has gone, because the pending reward is static and the flag
            // is owned by the handler.
            PayReward(paid);
        });
    } else {
        // The video network's rewarded placement is one of the game's own full-screen ads too: the
        // return from it must not bring up the app-open ad.
        SetAdShowing();
        ShowLoadingPanel();
        // No rewarded ad is ready. The pending reward is now paid by OnVideoShowComplete, under
        // the flag that ShowRewardedAd creates.
        ShowRewardedAd();
    }
}

void AdsManager::ShowRIAD(RewardAfterAd callback) {
    // Shares the pending reward with ShowRAD, so asking for one format replaces a reward still
    // waiting on the other.
    notifyReward = BoundToScene(std::move(callback), "A reward");
    if (_RIAD && _RIAD->CanShowAd()) {
        // As in ShowRAD, the flag is made per show and lives as long as the handler that holds it.
        auto paid = std::make_shared<bool>(false);
        SetAdShowing();
        ShowLoadingPanel();
        tq::Ref<AdsManager> self = this;
        _RIAD->Show([self, paid](ads::Reward r) {
            if (self) self->Info(fmt::format("GG>> Rewarded interstitial ad rewarded : {}", r.Amount));
            PayReward(paid);
        });
    } else {
        // The video network's rewarded placement is one of the game's own full-screen ads too: the
        // return from it must not bring up the app-open ad.
        SetAdShowing();
        ShowLoadingPanel();
        ShowRewardedAd();
    }
}

// Shows the ad without a reward; any pending one is cleared.
void AdsManager::ShowRad() { ShowRAD(nullptr); }
void AdsManager::showIRAD() { ShowRIAD(nullptr); }

void AdsManager::ShowBothRADs(RewardAfterAd r) {
    if (!isAdsManagerInitialized) return;
    // The rewarded ad goes first and the rewarded interstitial is the second choice. With neither
    // ready the player sees a short notice instead of the video fallback, and the callback is not
    // called.
    if (IsRewardedAdReady()) {
        ShowRAD(std::move(r));
    } else if (IsRewardedInterstitialAdReady()) {
        ShowRIAD(std::move(r));
    } else {
        if (rAdNotAvailableToast) rAdNotAvailableToast->SetActiveFlag(true);
        StartTimer(&AdsManager::rAdNotAvailableToastoff);
    }
}

// ------------------------------------------------------------------------------------ video network

void AdsManager::LoadRewardedAd() { ads::VideoNetwork::Get().Load(AD_IDS.REWARDED_VIDEO_PLACEMENT, this); }
void AdsManager::ShowRewardedAd() {
    // Made before Show, so the completion callback finds a fresh, unpaid flag.
    videoRewardPaid_ = std::make_shared<bool>(false);
    ads::VideoNetwork::Get().Show(AD_IDS.REWARDED_VIDEO_PLACEMENT, this);
}
void AdsManager::LoadNonRewardedAd() { ads::VideoNetwork::Get().Load(AD_IDS.VIDEO_PLACEMENT, this); }
void AdsManager::ShowNonRewardedAd() { ads::VideoNetwork::Get().Show(AD_IDS.VIDEO_PLACEMENT, this); }

void AdsManager::OnVideoInitializationComplete() {
    engine().log().Info("Init Success");
    // Placements can be requested once the network has started, so both are loaded here for the
    // first shows.
    LoadNonRewardedAd();
    LoadRewardedAd();
}

void AdsManager::OnVideoInitializationFailed(const std::string& error, const std::string& message) {
    // Neither placement is loaded on this path.
    engine().log().Info(fmt::format("Init Failed: [{0}]: {1}", error, message));
}

void AdsManager::OnVideoAdLoaded(const std::string& placement) { engine().log().Info("Load Success: " + placement); }

void AdsManager::OnVideoFailedToLoad(const std::string& placement, const std::string& error, const std::string& message) {
    engine().log().Info(fmt::format("Load Failed: [{0}:{1}] {2}", error, placement, message));
}

void AdsManager::OnVideoShowFailure(const std::string& placement, const std::string& error, const std::string& message) {
    engine().log().Info(fmt::format("Show Failed: [{0}:{1}] {2}", error, placement, message));
    // The rewarded fallback switched the panel on, and no completion will follow to take it down.
    // The reward is not paid.
    StartTimer(&AdsManager::TurnOffLoading);
}

void AdsManager::OnVideoShowStart(const std::string& placement) { engine().log().Info("Show Start: " + placement); }
void AdsManager::OnVideoShowClick(const std::string& placement) { engine().log().Info("Show Click: " + placement); }

void AdsManager::OnVideoShowComplete(const std::string& placement, ads::VideoCompletionState state) {
    const std::string line = fmt::format("Show Complete: {0} {1}", ads::VideoCompletionStateName(state), placement);
    if (placement == AD_IDS.REWARDED_VIDEO_PLACEMENT) {
        // Whatever the completion state: a skipped video pays too.
        PayReward(videoRewardPaid_);
        // The placement has been used, so it is loaded again for the next show.
        LoadRewardedAd();
        StartTimer(&AdsManager::TurnOffLoading);
    } else if (placement == AD_IDS.VIDEO_PLACEMENT) {
        // The video ran because no interstitial could be shown, so another load is tried now.
        LoadInterstitialAd();
        LoadNonRewardedAd();
        StartTimer(&AdsManager::TurnOffLoading);
    }
    // A placement that matches neither identifier is logged and has no other effect.
    engine().log().Info(line);
}
