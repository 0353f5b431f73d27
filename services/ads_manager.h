#pragma once
// The game's single facade over advertising. It owns the ad network's ad objects (two small
// banners, a medium banner, an interstitial, a rewarded ad and a rewarded interstitial), drives
// the video network (a plain "video" placement and a rewarded placement), and hands rewards back
// through callbacks. It also starts the remote configuration (whose ads switch gates banners and
// interstitials) and is the game's analytics entry point.
//
// Gating: banners and interstitials run only while ads are not removed ("RemoveAds" 0) and the
// ads switch `AdsController` is on. Rewarded formats are never gated.
//
// Callbacks: a RewardAfterAd runs at most once, on the main thread, only when the player earned
// the reward. A FuncAfterInterstitial passed to ShowInt always runs, about 4 s of game time later,
// whether an interstitial appeared or not.
//
// One manager lives for the whole run: it is placed in the first scene and survives every load.
// Callers find it with engine().FindComponent<AdsManager>() and skip their ad step when there is none.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "platform/ads/video_network.h"
#include "platform/remote_config/remote_config_types.h"
#include "services/custom_timer.h"

namespace tq {
class Scene;
namespace ads {
class BannerView;
class InterstitialAd;
class RewardedAd;
class RewardedInterstitialAd;
enum class AdPosition;
struct AdSize;
}  // namespace ads
}  // namespace tq

// What the caller does once the player has earned the reward.
using RewardAfterAd = std::function<void()>;
// What the caller does once the interstitial step is over.
using FuncAfterInterstitial = std::function<void()>;

// One set of ad identifiers (scene data).
struct ADUnits {
    TQ_TYPE_NAME("ADUnits")

    std::string GAME_ID;  // video network game identifier
    std::string VIDEO_PLACEMENT = "video";
    std::string REWARDED_VIDEO_PLACEMENT = "rewardedVideo";
    std::string AD_APP_ID;  // ad network application id (read by the network's own settings)
    std::string AD_SmallBannerLeft_IDs;
    std::string AD_SmallBannerRight_IDs;
    std::string AD_MediumBanner_IDs;
    std::string AD_IAD_ID;   // interstitial
    std::string AD_IRAD_ID;  // rewarded interstitial
    std::string AD_RAD_ID;   // rewarded

    static void Bind(tq::ClassBinder<ADUnits>& b) {
        b.Field("GAME_ID", &ADUnits::GAME_ID);
        b.Field("VIDEO_PLACEMENT", &ADUnits::VIDEO_PLACEMENT);
        b.Field("REWARDED_VIDEO_PLACEMENT", &ADUnits::REWARDED_VIDEO_PLACEMENT);
        b.Field("AD_APP_ID", &ADUnits::AD_APP_ID);
        b.Field("AD_SmallBannerLeft_IDs", &ADUnits::AD_SmallBannerLeft_IDs);
        b.Field("AD_SmallBannerRight_IDs", &ADUnits::AD_SmallBannerRight_IDs);
        b.Field("AD_MediumBanner_IDs", &ADUnits::AD_MediumBanner_IDs);
        b.Field("AD_IAD_ID", &ADUnits::AD_IAD_ID);
        b.Field("AD_IRAD_ID", &ADUnits::AD_IRAD_ID);
        b.Field("AD_RAD_ID", &ADUnits::AD_RAD_ID);
    }
};

class AdsManager : public tq::Component,
                   public tq::ads::IVideoInitializationListener,
                   public tq::ads::IVideoLoadListener,
                   public tq::ads::IVideoShowListener {
public:
    TQ_TYPE_NAME("AdsManager")

    using RewardAfterAd = ::RewardAfterAd;
    using FuncAfterInterstitial = ::FuncAfterInterstitial;

    // ---- scene data
    bool EnableTestAds = false;   // test unit set, video network in test mode
    bool LoggingEnabled = false;  // write the "GG>>" lines of the rewarded formats
    std::string AdsSwitch;        // remote configuration key of the ads switch
    tq::Ref<tq::SceneObject> LoadingPanel;          // optional waiting panel while a rewarded ad opens
    tq::Ref<tq::SceneObject> rAdNotAvailableToast;  // "no rewarded ad ready" notice
    ADUnits AD_ACTUAL_IDS;
    ADUnits AD_TEST_IDS;
    tq::Ref<CustomTimer> timer;      // one-shot real-time timer
    tq::Ref<tq::SceneObject> loading;  // the object carrying the LoadingAds screen

    // ---- state
    bool AdsController = true;  // the ads switch, set from the remote configuration
    bool isAdsManagerInitialized = false;
    ADUnits AD_IDS;  // the set in use, chosen at creation
    tq::remote::DependencyStatus dependencyStatus = tq::remote::DependencyStatus::UnavailableOther;
    std::shared_ptr<tq::ads::BannerView> _BannerLeftView, _BannerRightView, _BannerMediumView;
    std::shared_ptr<tq::ads::InterstitialAd> _interstitialAd;
    std::shared_ptr<tq::ads::RewardedAd> _RAD;
    std::shared_ptr<tq::ads::RewardedInterstitialAd> _RIAD;

    // The pending reward callback: set by every rewarded show request, replaced by the next one,
    // cleared after it runs.
    static RewardAfterAd notifyReward;

    // ---- lifecycle
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;

    // ---- operations other components call
    // Shows a rewarded ad (or the rewarded interstitial, or the video network's rewarded
    // placement); `r` runs only if the player earns the reward.
    void ShowBothRADs(RewardAfterAd r);
    // Shows the loading screen with an interstitial behind it; `afterLoading` always runs.
    // Pass IsTimeScaled true when the continuation stops game time.
    void ShowInt(FuncAfterInterstitial afterLoading, bool IsTimeScaled);
    void LoadInterstitialAd();
    void ShowInterstitialAd();
    void LoadAd_BannerLeft();
    void LoadAd_BannerRight();
    void LoadAd_BannerMedium();
    void ShowAd_BannerLeftView();
    void ShowAd_BannerRightView();
    void ShowAd_BannerMediumView();
    void HidAd_BannerLeftView();
    void HidAd_BannerRightView();
    void HidAd_BannerMediumView();
    void Log_Analytics_Event(std::string name);
    bool IsRewardedAdReady() const;
    bool IsRewardedInterstitialAdReady() const;
    void ShowRad();   // ShowRAD with no callback
    void showIRAD();  // ShowRIAD with no callback
    void GoToGame();  // loads the scene "Menu" 3 s of game time later
    void TurnOffLoading();
    void rAdNotAvailableToastoff();

    // ---- remote configuration start-up and analytics
    void InitServices();
    void InitializeRemoteConfig();
    void FetchDataAsync();
    void FetchComplete(const tq::remote::FetchTask& fetch);
    void EnableAutoFetch();

    // ---- ad network
    void InitAdNetwork();
    void LoadAd();
    void LoadRAD();
    void LoadRIAD();
    void DestroyRAD();
    void DestroyRIAD();
    void ShowRAD(RewardAfterAd callback);
    void ShowRIAD(RewardAfterAd callback);
    void CallOnSceneChange(tq::Scene* previous, tq::Scene* next);

    // ---- video network
    void LoadRewardedAd();
    void ShowRewardedAd();
    void LoadNonRewardedAd();
    void ShowNonRewardedAd();
    // The manager's reactions to the video network's notifications.
    void OnVideoInitializationComplete() override;
    void OnVideoInitializationFailed(const std::string& error, const std::string& message) override;
    void OnVideoAdLoaded(const std::string& placement) override;
    void OnVideoFailedToLoad(const std::string& placement, const std::string& error, const std::string& message) override;
    void OnVideoShowFailure(const std::string& placement, const std::string& error, const std::string& message) override;
    void OnVideoShowStart(const std::string& placement) override;
    void OnVideoShowClick(const std::string& placement) override;
    void OnVideoShowComplete(const std::string& placement, tq::ads::VideoCompletionState state) override;

    // A continuation or reward that runs only while the scene that asked for it is still the one
    // loaded: after a scene change its target components are gone, so it is dropped (and logged).
    std::function<void()> BoundToScene(std::function<void()> f, const char* what);

    static void Bind(tq::ClassBinder<AdsManager>& b) {
        b.OnePerObject();
        b.Field("EnableTestAds", &AdsManager::EnableTestAds);
        b.Field("LoggingEnabled", &AdsManager::LoggingEnabled);
        b.Field("AdsSwitch", &AdsManager::AdsSwitch);
        b.Field("AdsController", &AdsManager::AdsController);
        b.Field("LoadingPanel", &AdsManager::LoadingPanel);
        b.Field("rAdNotAvailableToast", &AdsManager::rAdNotAvailableToast);
        b.Field("isAdsManagerInitialized", &AdsManager::isAdsManagerInitialized);
        b.Field("AD_ACTUAL_IDS", &AdsManager::AD_ACTUAL_IDS);
        b.Field("AD_TEST_IDS", &AdsManager::AD_TEST_IDS);
        b.Field("AD_IDS", &AdsManager::AD_IDS);
        b.Field("timer", &AdsManager::timer);
        b.Field("loading", &AdsManager::loading);
        b.Property("IsRewardedAdReady", &AdsManager::IsRewardedAdReady);
        b.Property("IsRewardedInterstitialAdReady", &AdsManager::IsRewardedInterstitialAdReady);
        b.Operation("LoadInterstitialAd", &AdsManager::LoadInterstitialAd);
        b.Operation("ShowInterstitialAd", &AdsManager::ShowInterstitialAd);
        b.Operation("LoadAd_BannerLeft", &AdsManager::LoadAd_BannerLeft);
        b.Operation("LoadAd_BannerRight", &AdsManager::LoadAd_BannerRight);
        b.Operation("LoadAd_BannerMedium", &AdsManager::LoadAd_BannerMedium);
        b.Operation("ShowAd_BannerLeftView", &AdsManager::ShowAd_BannerLeftView);
        b.Operation("ShowAd_BannerRightView", &AdsManager::ShowAd_BannerRightView);
        b.Operation("ShowAd_BannerMediumView", &AdsManager::ShowAd_BannerMediumView);
        b.Operation("HidAd_BannerLeftView", &AdsManager::HidAd_BannerLeftView);
        b.Operation("HidAd_BannerRightView", &AdsManager::HidAd_BannerRightView);
        b.Operation("HidAd_BannerMediumView", &AdsManager::HidAd_BannerMediumView);
        b.Operation("Log_Analytics_Event", &AdsManager::Log_Analytics_Event);
        b.Operation("ShowRad", &AdsManager::ShowRad);
        b.Operation("showIRAD", &AdsManager::showIRAD);
        b.Operation("GoToGame", &AdsManager::GoToGame);
        b.Operation("TurnOffLoading", &AdsManager::TurnOffLoading);
        b.Operation("rAdNotAvailableToastoff", &AdsManager::rAdNotAvailableToastoff);
        b.Operation("EnableAutoFetch", &AdsManager::EnableAutoFetch);
        b.Operation("InitAdNetwork", &AdsManager::InitAdNetwork);
        b.Operation("LoadAd", &AdsManager::LoadAd);
        b.Operation("LoadRAD", &AdsManager::LoadRAD);
        b.Operation("LoadRIAD", &AdsManager::LoadRIAD);
        b.Operation("LoadRewardedAd", &AdsManager::LoadRewardedAd);
        b.Operation("ShowRewardedAd", &AdsManager::ShowRewardedAd);
        b.Operation("LoadNonRewardedAd", &AdsManager::LoadNonRewardedAd);
        b.Operation("ShowNonRewardedAd", &AdsManager::ShowNonRewardedAd);
    }

private:
    // The informational "GG>>" lines, written only with LoggingEnabled.
    void Info(const std::string& line) const;
    // Runs one deferred action on the one-shot timer, replacing any pending one.
    void StartTimer(void (AdsManager::*action)());
    void SetAdShowing();
    void ShowLoadingPanel();
    bool BannersAllowed() const;
    void LoadBanner(std::shared_ptr<tq::ads::BannerView>& view, const std::string& unitId, bool medium,
                    tq::ads::AdPosition position, const std::string& eventPrefix);
    void ShowBanner(const std::shared_ptr<tq::ads::BannerView>& view, tq::ads::AdPosition position, bool rehide);
    void HideBanner(const std::shared_ptr<tq::ads::BannerView>& view);
    void RegisterInterstitialHandlers(const std::shared_ptr<tq::ads::InterstitialAd>& ad);
    void RegisterRewardedHandlers(const std::shared_ptr<tq::ads::RewardedAd>& ad);
    void RegisterRewardedInterstitialHandlers(const std::shared_ptr<tq::ads::RewardedInterstitialAd>& ad);
    // Runs the pending reward for one shown ad; `paid` belongs to that show, so a repeated or late
    // notification of the same ad pays nothing more.
    static void PayReward(const std::shared_ptr<bool>& paid);
    tq::Routine LoadMenuLater();

    // Counts active-scene changes; callbacks remember the count they were made in.
    static long long sceneGeneration_;
    std::shared_ptr<bool> videoRewardPaid_;  // the rewarded placement on show
    tq::Event<tq::Scene*, tq::Scene*>::Token sceneChangedToken_ = 0;
    bool subscribedSceneChange_ = false;
    std::uint64_t configUpdateToken_ = 0;
    bool autoFetchEnabled_ = false;
};
