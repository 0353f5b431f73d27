#pragma once
// The ad network stand-in: the SDK surface the game's ad manager relies on, answering from its own
// thread as the behaviour in AdControl says, with every result and ad event raised on the main
// thread.
//
//  - Initialisation with a completion that reports the mediation adapters and their ready state.
//  - Banner views (unit id, size, position): load, show, hide, set position, destroy, and the
//    loaded / load-failed / impression / clicked / opened / closed / paid events.
//  - Interstitial, rewarded, rewarded-interstitial and app-open ads: load by unit id and request,
//    can-show, show, destroy and their paid / impression / clicked / opened / closed /
//    failed-to-open events; the rewarded formats report the earned reward (amount and type).
//
// A full-screen ad that opens pauses the app (Engine::Pause(true)) and its close resumes it, as on
// a phone. It stays up for the display time on real time and then closes as a watched ad ends;
// the player can close it sooner (CloseScreen). Loads and initialisation answer after the latency,
// on real time. Which banner a view is follows from how it was made: a medium rectangle is the
// medium banner, a standard banner placed on the right is the right banner, any other the left.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/event.h"
#include "platform/ads/ad_control.h"
#include "platform/service_thread.h"

namespace tq::ads {

struct AdRequest {};

struct ResponseInfo {
    std::string responseId;
    std::string adapterClassName;
    std::string ToString() const;
};

struct AdError {
    int code = 0;
    std::string domain = "tq.ads";
    std::string message;
    std::string GetMessage() const { return message; }
    std::string ToString() const;  // "Code 3 (tq.ads): No fill."
};

struct LoadAdError : AdError {
    ResponseInfo response;
};

// A paid event's value, in the network's micro units.
struct AdValue {
    long long Value = 0;
    std::string CurrencyCode = "USD";
};

struct Reward {
    double Amount = 0;
    std::string Type;
};

struct AdSize {
    int width = 320, height = 50;
    static AdSize Banner() { return {320, 50}; }
    static AdSize MediumRectangle() { return {300, 250}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const char* AdPositionName(AdPosition p);

enum class AdapterState { NotReady, Ready };
struct AdapterStatus {
    AdapterState InitializationState = AdapterState::Ready;
    std::string Description;
    int Latency = 0;
};
// The adapters in the order the network reports them.
struct InitializationStatus {
    std::vector<std::pair<std::string, AdapterStatus>> adapters;
};

class AdNetwork;

// What every ad object has: its unit, format, response, events and lifetime.
class AdObject : public std::enable_shared_from_this<AdObject> {
public:
    virtual ~AdObject() = default;
    AdObject(const AdObject&) = delete;
    AdObject& operator=(const AdObject&) = delete;

    Format format() const { return format_; }
    const std::string& unitId() const { return unitId_; }
    ResponseInfo GetResponseInfo() const { return response_; }
    // A destroyed ad raises no more events and cannot be shown.
    void Destroy() { destroyed_ = true; }
    bool destroyed() const { return destroyed_; }

    Event<AdValue> OnAdPaid;
    Event<> OnAdImpressionRecorded;
    Event<> OnAdClicked;
    Event<> OnAdFullScreenContentOpened;
    Event<> OnAdFullScreenContentClosed;

protected:
    AdObject(Format format, std::string unitId) : format_(format), unitId_(std::move(unitId)) {}
    friend class AdNetwork;
    Format format_;
    std::string unitId_;
    ResponseInfo response_;
    bool destroyed_ = false;
};

class BannerView : public AdObject {
public:
    BannerView(std::string unitId, AdSize size, AdPosition position);

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void SetPosition(AdPosition position);

    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool loaded() const { return loaded_; }
    bool hidden() const { return hidden_; }
    // On screen: loaded, not hidden, not destroyed.
    bool visible() const { return loaded_ && !hidden_ && !destroyed_; }
    int loadRequests() const { return loadRequests_; }

    Event<> OnBannerAdLoaded;
    Event<LoadAdError> OnBannerAdLoadFailed;

private:
    friend class AdNetwork;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool hidden_ = false;
    int loadRequests_ = 0;
};

class FullScreenAd : public AdObject {
public:
    // Loaded, not yet shown (or asked to show), not destroyed.
    bool CanShowAd() const { return !destroyed_ && !used_; }
    Event<AdError> OnAdFullScreenContentFailed;

protected:
    using AdObject::AdObject;
    void ShowWith(std::function<void(Reward)> onReward);
    friend class AdNetwork;
    bool used_ = false;
};

// Load callbacks: an ad, or an error, or (for the "empty" behaviour) neither.
template <typename T>
using LoadCallback = std::function<void(std::shared_ptr<T> ad, std::optional<LoadAdError> error)>;

class InterstitialAd : public FullScreenAd {
public:
    static void Load(const std::string& unitId, const AdRequest& request, LoadCallback<InterstitialAd> callback);
    void Show() { ShowWith(nullptr); }
    explicit InterstitialAd(std::string unitId) : FullScreenAd(Format::Interstitial, std::move(unitId)) {}
};

class RewardedAd : public FullScreenAd {
public:
    static void Load(const std::string& unitId, const AdRequest& request, LoadCallback<RewardedAd> callback);
    void Show(std::function<void(Reward)> onUserEarnedReward) { ShowWith(std::move(onUserEarnedReward)); }
    explicit RewardedAd(std::string unitId) : FullScreenAd(Format::Rewarded, std::move(unitId)) {}
};

class RewardedInterstitialAd : public FullScreenAd {
public:
    static void Load(const std::string& unitId, const AdRequest& request, LoadCallback<RewardedInterstitialAd> callback);
    void Show(std::function<void(Reward)> onUserEarnedReward) { ShowWith(std::move(onUserEarnedReward)); }
    explicit RewardedInterstitialAd(std::string unitId) : FullScreenAd(Format::RewardedInterstitial, std::move(unitId)) {}
};

class AppOpenAd : public FullScreenAd {
public:
    static void Load(const std::string& unitId, const AdRequest& request, LoadCallback<AppOpenAd> callback);
    void Show() { ShowWith(nullptr); }
    explicit AppOpenAd(std::string unitId) : FullScreenAd(Format::AppOpen, std::move(unitId)) {}
};

// The screen a full-screen ad of either network covers while it is up.
struct ScreenHooks {
    std::function<void()> opened;                    // after the app paused
    std::function<void(ShowOutcome)> beforeResume;   // the ad ends: the reward, if any
    std::function<void(ShowOutcome)> afterResume;    // the closed notification
};

class AdNetwork : public EngineModule {
public:
    // The network of the current engine.
    static AdNetwork& Get();
    static AdNetwork& Of(Engine& engine);
    AdNetwork();
    ~AdNetwork() override;

    // The behaviour; each engine has its own unless a session shares one across app starts.
    AdControl& control() { return *control_; }
    std::shared_ptr<AdControl> control_shared() const { return control_; }
    void SetControl(std::shared_ptr<AdControl> control) { control_ = std::move(control); }

    // ---- the SDK surface
    void SetRaiseAdEventsOnMainThread(bool on) { raiseOnMainThread_ = on; }
    bool RaisesAdEventsOnMainThread() const { return raiseOnMainThread_; }
    void Initialize(std::function<void(const InitializationStatus&)> onComplete);
    bool IsInitialized() const { return initialized_; }

    // ---- what the player sees
    bool ScreenUp() const { return screen_.up; }
    // Up, or about to open: a further show request fails.
    bool ScreenBusy() const { return screen_.up || showPending_; }
    void SetShowPending(bool pending) { showPending_ = pending; }
    Format ScreenFormat() const { return screen_.format; }
    const std::string& ScreenLabel() const { return screen_.label; }
    // The real time the full-screen ad went up, and the seconds it has left of its display time
    // (0 when none is up; a player who closes early closes before this runs out).
    double ScreenOpenedAt() const { return screen_.openedAt; }
    double ScreenSecondsLeft() const;
    // The player closes the full-screen ad now (before its end: no reward). False when none is up.
    bool CloseScreen();
    bool BannerVisible(Format banner) const;
    std::shared_ptr<BannerView> LatestBanner(Format banner) const;

    // ---- control
    // Raises "paid", "impression", "clicked" or "opened" on the shown ad of the format, else its
    // latest loaded ad. False with `error` when there is none.
    bool RaiseEvent(Format format, const std::string& event, std::string& error);
    // Raises the reward of the last shown rewarded ad again, as a late duplicate notification.
    bool RepeatLastReward();
    std::thread::id threadId() const { return thread_->id(); }

    // ---- used by the ad objects and the video network
    // Remembers the ad as its format's latest (for RaiseEvent and the banner checks) and gives a
    // new ad its response.
    void Track(Format format, const std::shared_ptr<AdObject>& ad);
    void RequestLoad(Format format, const std::string& unitId, std::function<void(Fill, LoadAdError)> deliver);
    void RequestBannerLoad(const std::shared_ptr<BannerView>& view);
    void RequestShow(const std::shared_ptr<FullScreenAd>& ad, std::function<void(Reward)> onReward);
    // Opens the screen for an ad (pauses the app) that ends with `outcome` after the display time.
    void OpenScreen(Format format, std::string label, ShowOutcome outcome, ScreenHooks hooks);
    Engine& engine() { return *engine_; }

private:
    struct Screen {
        bool up = false;
        Format format = Format::Interstitial;
        std::string label;
        ShowOutcome outcome = ShowOutcome::Reward;
        double openedAt = 0;  // real time
        ScreenHooks hooks;
        long long session = 0;
    };
    void EndScreen(long long session, ShowOutcome outcome);
    std::string NextResponseId();

    Engine* engine_ = nullptr;
    std::shared_ptr<AdControl> control_;
    std::unique_ptr<ServiceThread> thread_;
    bool raiseOnMainThread_ = false;
    bool initialized_ = false;
    bool showPending_ = false;  // a show was asked for and has not opened or failed yet
    Screen screen_;
    long long nextSession_ = 0;
    long long nextResponse_ = 0;
    std::array<std::weak_ptr<AdObject>, kFormatCount> latest_;
    std::function<void(Reward)> lastReward_;
};

}  // namespace tq::ads
