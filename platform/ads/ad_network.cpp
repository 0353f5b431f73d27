/*
 * Turns calls on ad objects into deferred answers. A request notes main-thread facts such as the
 * real time, the service thread reads AdControl to choose the answer, and the function it hands
 * back changes state and raises events. A full-screen ad object is created only once its load is
 * filled; showing it then runs through RequestShow, OpenScreen and EndScreen, where the display
 * timer and CloseScreen meet. First showPending_ and then screen_.up keep these shows to one at a
 * time. Track records ads in latest_ by weak reference, for RaiseEvent and the banner queries, so
 * callers must own the ads they want to keep.
 */
#include "platform/ads/ad_network.h"

#include <algorithm>

#include <fmt/format.h>

namespace tq::ads {

namespace {
// The answers the network gives, with the codes of a typical ad SDK.
LoadAdError MakeLoadError(int code, std::string message) {
    LoadAdError e;
    e.code = code;
    e.message = std::move(message);
    return e;
}
constexpr double kRewardAmount = 10;
constexpr const char* kRewardType = "coins";
constexpr long long kPaidMicros = 1250;  // what one ad earns, in micro units
}  // namespace

std::string ResponseInfo::ToString() const {
    return "{ResponseId: " + responseId + ", MediationAdapterClassName: " + adapterClassName + "}";
}

std::string AdError::ToString() const { return fmt::format("Code {} ({}): {}", code, domain, message); }

const char* AdPositionName(AdPosition p) {
    switch (p) {
        case AdPosition::Top: return "top";
        case AdPosition::Bottom: return "bottom";
        case AdPosition::TopLeft: return "top left";
        case AdPosition::TopRight: return "top right";
        case AdPosition::BottomLeft: return "bottom left";
        case AdPosition::BottomRight: return "bottom right";
        case AdPosition::Center: return "center";
    }
    // Reached only by a value outside the enumerators, for example from a bad cast.
    return "?";
}

// ------------------------------------------------------------------------------------ network

AdNetwork& AdNetwork::Get() { return Of(Engine::Current()); }

AdNetwork& AdNetwork::Of(Engine& e) {
    AdNetwork& n = e.RequireModule<AdNetwork>();
    // The constructor takes no engine, so the pointer is set here on each access. The methods
    // below dereference it unchecked, so the network must be obtained through Of or Get before
    // use.
    n.engine_ = &e;
    return n;
}

AdNetwork::AdNetwork() : control_(std::make_shared<AdControl>()), thread_(std::make_unique<ServiceThread>("ad network")) {}

// Members are destroyed in reverse order of declaration, which would end screen_, latest_ and
// lastReward_ before thread_. The explicit reset makes the thread object go first, since its
// queued work captures this network.
AdNetwork::~AdNetwork() { thread_.reset(); }

std::string AdNetwork::NextResponseId() { return "resp-" + std::to_string(++nextResponse_); }

void AdNetwork::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    Engine& e = *engine_;
    const double now = e.time().realTime;
    // The copied pointer keeps this control alive for the queued work even if SetControl swaps in
    // another one meanwhile.
    auto control = control_;
    thread_->Call(e.mainThread(), [&e, now, control, onComplete = std::move(onComplete), this]() -> std::function<void()> {
        InitializationStatus status;
        const int count = control->Adapters(), notReady = control->NotReadyAdapters();
        for (int i = 0; i < count; ++i) {
            AdapterStatus a;
            // The not-ready adapters come last: with 3 adapters and 1 not ready, indexes 0 and 1
            // are ready and MediationAdapter3 reports "Timeout".
            const bool ready = i < count - notReady;
            a.InitializationState = ready ? AdapterState::Ready : AdapterState::NotReady;
            a.Description = ready ? "Ready" : "Timeout";
            status.adapters.emplace_back("MediationAdapter" + std::to_string(i + 1), a);
        }
        // The due time counts from the request, not from when the thread got to it: asked at 20.0
        // with latency 1.0, the answer is due at 21.0.
        return DeliverAt(e, now + control->Latency(), [this, status, onComplete] {
            // Set before the callback so that IsInitialized is already true inside it.
            initialized_ = true;
            if (onComplete) onComplete(status);
        });
    });
}

void AdNetwork::RequestLoad(Format format, const std::string& unitId, std::function<void(Fill, LoadAdError)> deliver) {
    Engine& e = *engine_;
    const double now = e.time().realTime;
    // Connectivity is sampled at the moment of the request, so going offline during the latency
    // does not change the answer.
    const bool online = e.device().internetReachable;
    auto control = control_;
    thread_->Call(e.mainThread(), [&e, now, online, control, format, unitId, deliver = std::move(deliver)]() -> std::function<void()> {
        Fill fill = control->GetFill(format);
        LoadAdError error;
        // Request faults outrank the configured fill: an empty unit id gives code 1 even when
        // offline, and being offline gives code 2 even if the format is set to fill. Fill::Empty
        // matches no branch and is delivered with a default error, which the receivers handle
        // themselves.
        if (unitId.empty()) {
            fill = Fill::Error;
            error = MakeLoadError(1, "Invalid request: the ad unit id is empty.");
        } else if (!online) {
            fill = Fill::Error;
            error = MakeLoadError(2, "Network error: no internet connection.");
        } else if (fill == Fill::NoFill) {
            error = MakeLoadError(3, "No fill.");
        } else if (fill == Fill::Error) {
            error = MakeLoadError(0, "Internal error.");
        }
        return DeliverAt(e, now + control->Latency(), [deliver, fill, error] { deliver(fill, error); });
    });
}

void AdNetwork::RequestBannerLoad(const std::shared_ptr<BannerView>& view) {
    // The pending load holds only a weak reference, so it does not extend the view's life; if the
    // view is gone or destroyed when the answer comes, nothing is raised.
    std::weak_ptr<BannerView> weak = view;
    ++view->loadRequests_;
    RequestLoad(view->format(), view->unitId(), [weak](Fill fill, LoadAdError error) {
        auto v = weak.lock();
        if (!v || v->destroyed()) return;
        if (fill == Fill::Fill) {
            v->loaded_ = true;
            v->OnBannerAdLoaded.Invoke();
            // A banner that is hidden when its ad arrives gets the loaded event but no impression
            // or paid event. The check follows the loaded event, so a handler that calls Hide or
            // Destroy there also suppresses them. The value paid is 1250 / 10 = 125 micro units.
            if (v->visible()) {
                v->OnAdImpressionRecorded.Invoke();
                v->OnAdPaid.Invoke(AdValue{kPaidMicros / 10, "USD"});
            }
        } else {
            // A banner that got nothing leaves its old ad, if any, on screen.
            if (fill == Fill::Empty) error = MakeLoadError(3, "No ad returned.");
            v->OnBannerAdLoadFailed.Invoke(error);
        }
    });
}

void AdNetwork::RequestShow(const std::shared_ptr<FullScreenAd>& ad, std::function<void(Reward)> onReward) {
    Engine& e = *engine_;
    std::weak_ptr<FullScreenAd> weak = ad;
    // Refusals are posted for the current real time instead of being raised inside the Show call,
    // and touch neither showPending_ nor screen_, so an ad already showing is undisturbed.
    auto fail = [&e, weak](std::string message) {
        PostAtRealTime(e, e.time().realTime, [weak, message] {
            auto a = weak.lock();
            if (!a || a->destroyed()) return;
            AdError err;
            err.code = 4;
            err.message = message;
            a->OnAdFullScreenContentFailed.Invoke(err);
        });
    };
    if (!ad->CanShowAd()) return fail(ad->destroyed() ? "The ad has been destroyed." : "The ad has already been shown.");
    if (screen_.up || showPending_) return fail("Another full-screen ad is showing.");
    // Both flags are set before the work is queued, so a second Show made before the answer is
    // refused. An ad stays used even if it then fails to open, and must be loaded again.
    ad->used_ = true;
    showPending_ = true;
    const double now = e.time().realTime;
    auto control = control_;
    const Format format = ad->format();
    thread_->Call(e.mainThread(), [&e, now, control, format, weak, onReward, this]() -> std::function<void()> {
        const ShowOutcome outcome = control->GetOnShow(format);
        return DeliverAt(e, now, [this, weak, outcome, onReward] {
            // Cleared before the early returns below; otherwise an ad destroyed while waiting
            // would leave every later show refused.
            showPending_ = false;
            auto a = weak.lock();
            if (!a || a->destroyed()) return;
            if (outcome == ShowOutcome::FailOpen) {
                AdError err;
                err.code = 5;
                err.message = "The ad failed to open.";
                a->OnAdFullScreenContentFailed.Invoke(err);
                return;
            }
            // Ads without a reward pass a null callback, so showing an interstitial after a
            // rewarded ad keeps the earlier callback for RepeatLastReward.
            if (onReward) lastReward_ = onReward;
            ScreenHooks hooks;
            hooks.opened = [weak] {
                auto x = weak.lock();
                if (!x || x->destroyed()) return;
                x->OnAdFullScreenContentOpened.Invoke();
                x->OnAdImpressionRecorded.Invoke();
                x->OnAdPaid.Invoke(AdValue{kPaidMicros, "USD"});
            };
            const bool rewardAfterClose = control_->RewardAfterClose();
            // The reward belongs to the show: it is reported even when the ad was destroyed meanwhile.
            auto reward = [onReward](ShowOutcome end) {
                if (end == ShowOutcome::Reward && onReward) onReward(Reward{kRewardAmount, kRewardType});
            };
            // Runs while the app is still paused. The outcome passed in is the one the screen
            // really ended with, so a player closing an ad configured for Reward yields CloseEarly
            // and no reward.
            hooks.beforeResume = [reward, rewardAfterClose](ShowOutcome end) {
                if (!rewardAfterClose) reward(end);
            };
            // In the late mode the closed event comes first and the reward second, both after the
            // app has resumed.
            hooks.afterResume = [weak, reward, rewardAfterClose](ShowOutcome end) {
                if (auto x = weak.lock(); x && !x->destroyed()) x->OnAdFullScreenContentClosed.Invoke();
                if (rewardAfterClose) reward(end);
            };
            OpenScreen(a->format(), std::string(FormatName(a->format())) + " ad (" + a->unitId() + ")", outcome, std::move(hooks));
        });
    });
}

void AdNetwork::OpenScreen(Format format, std::string label, ShowOutcome outcome, ScreenHooks hooks) {
    Engine& e = *engine_;
    screen_.up = true;
    screen_.format = format;
    screen_.label = std::move(label);
    screen_.outcome = outcome;
    screen_.openedAt = e.time().realTime;
    screen_.hooks = std::move(hooks);
    // Numbers start at 1, while a reset Screen holds 0, so a number identifies one opening and is
    // not reused.
    screen_.session = ++nextSession_;
    control_->CountShown(format);
    e.Pause(true);
    if (screen_.hooks.opened) screen_.hooks.opened();
    // A player who closes early does so halfway through.
    const bool early = outcome == ShowOutcome::CloseEarly || outcome == ShowOutcome::Skipped;
    // With a display time of 5 seconds, an early close is timed at 2.5 seconds and any other
    // outcome at 5. The length is fixed here; later changes to the setting do not move the timer.
    const double shownFor = early ? control_->Display() / 2 : control_->Display();
    const long long session = screen_.session;
    PostAtRealTime(e, e.time().realTime + shownFor, [this, session, outcome] { EndScreen(session, outcome); });
}

void AdNetwork::EndScreen(long long session, ShowOutcome outcome) {
    // The timer is not cancelled when the player closes first. If session 1 is closed by hand and
    // session 2 opens, the timer of session 1 compares 1 with 2 and leaves the new ad alone.
    if (!screen_.up || screen_.session != session) return;  // already closed by the player
    // The hooks are moved out and the screen reset before any of them runs, so a handler sees no
    // screen up and may ask for the next ad without being refused or having its state overwritten.
    ScreenHooks hooks = std::move(screen_.hooks);
    screen_ = Screen{};
    if (hooks.beforeResume) hooks.beforeResume(outcome);
    engine_->Pause(false);
    if (hooks.afterResume) hooks.afterResume(outcome);
}

double AdNetwork::ScreenSecondsLeft() const {
    if (!screen_.up) return 0;
    // Opened at 100 with a display time of 5, this gives 3 at time 102. The display setting is
    // read afresh, so the clamp also covers one lowered while the ad is up.
    return std::max(0.0, control_->Display() - (engine_->time().realTime - screen_.openedAt));
}

bool AdNetwork::CloseScreen() {
    if (!screen_.up) return false;
    const bool video = IsVideo(screen_.format);
    // Passes the player's outcome in place of the configured one, which is what withholds the
    // reward.
    EndScreen(screen_.session, video ? ShowOutcome::Skipped : ShowOutcome::CloseEarly);
    return true;
}

void AdNetwork::Track(Format format, const std::shared_ptr<AdObject>& ad) {
    // Called at load and again at show, so a shown ad takes the slot back from one loaded after
    // it. The response is filled only while its id is empty, so the second call keeps the same id.
    latest_[static_cast<int>(format)] = ad;
    if (ad->response_.responseId.empty()) ad->response_ = {NextResponseId(), "MediationAdapter1"};
}

std::shared_ptr<BannerView> AdNetwork::LatestBanner(Format banner) const {
    if (!IsBanner(banner)) return nullptr;
    // The cast is unchecked: Track must be given nothing but a BannerView for a banner format. An
    // expired or empty slot gives null.
    return std::static_pointer_cast<BannerView>(latest_[static_cast<int>(banner)].lock());
}

bool AdNetwork::BannerVisible(Format banner) const {
    auto v = LatestBanner(banner);
    return v && v->visible();
}

// Only invokes the event on the tracked ad: "opened" neither pauses the app nor puts a screen up,
// and "paid" uses the full 1250 micro units even for a banner.
bool AdNetwork::RaiseEvent(Format format, const std::string& event, std::string& error) {
    auto ad = latest_[static_cast<int>(format)].lock();
    if (!ad || ad->destroyed()) {
        error = std::string("no ") + FormatName(format) + " ad is loaded or shown";
        return false;
    }
    if (event == "paid") {
        ad->OnAdPaid.Invoke(AdValue{kPaidMicros, "USD"});
    } else if (event == "impression") {
        ad->OnAdImpressionRecorded.Invoke();
    } else if (event == "clicked") {
        ad->OnAdClicked.Invoke();
    } else if (event == "opened") {
        ad->OnAdFullScreenContentOpened.Invoke();
    } else {
        error = "unknown event \"" + event + "\" (paid|impression|clicked|opened)";
        return false;
    }
    return true;
}

bool AdNetwork::RepeatLastReward() {
    if (!lastReward_) return false;
    lastReward_(Reward{kRewardAmount, kRewardType});
    return true;
}

// ------------------------------------------------------------------------------------ ad objects

namespace {
Format BannerFormat(AdSize size, AdPosition position) {
    // Size is tested before position, so a medium rectangle at the top right is still
    // BannerMedium. Top, Bottom and Center fall through to the left banner.
    if (size == AdSize::MediumRectangle()) return Format::BannerMedium;
    if (position == AdPosition::TopRight || position == AdPosition::BottomRight) return Format::BannerRight;
    return Format::BannerLeft;
}
}  // namespace

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : AdObject(BannerFormat(size, position), std::move(unitId)), size_(size), position_(position) {}

void BannerView::LoadAd(const AdRequest&) {
    if (destroyed_) return;
    AdNetwork& n = AdNetwork::Get();
    // shared_from_this needs the view to be owned by a shared_ptr already; on a stack object it
    // throws std::bad_weak_ptr.
    auto self = std::static_pointer_cast<BannerView>(shared_from_this());
    // Tracked before the answer arrives, so the view is its format's latest even while loading or
    // after a failed load.
    n.Track(format_, self);
    n.RequestBannerLoad(self);
}
void BannerView::Show() { hidden_ = false; }
void BannerView::Hide() { hidden_ = true; }
void BannerView::SetPosition(AdPosition position) { position_ = position; }

void FullScreenAd::ShowWith(std::function<void(Reward)> onReward) {
    AdNetwork& n = AdNetwork::Get();
    n.Track(format_, shared_from_this());
    n.RequestShow(std::static_pointer_cast<FullScreenAd>(shared_from_this()), std::move(onReward));
}

namespace {
template <typename T>
void LoadFullScreen(Format format, const std::string& unitId, LoadCallback<T> callback) {
    AdNetwork& n = AdNetwork::Get();
    n.RequestLoad(format, unitId, [&n, format, unitId, callback = std::move(callback)](Fill fill, LoadAdError error) {
        // Without a callback nobody could own the ad, so none is created.
        if (!callback) return;
        if (fill == Fill::Empty) return callback(nullptr, std::nullopt);
        if (fill != Fill::Fill) return callback(nullptr, error);
        auto ad = std::make_shared<T>(unitId);
        // Tracking first gives the ad its response id before the callback sees it. Track keeps
        // only a weak reference, so the ad dies after this call unless the callback stores the
        // pointer.
        n.Track(format, ad);
        callback(ad, std::nullopt);
    });
}
}  // namespace

void InterstitialAd::Load(const std::string& unitId, const AdRequest&, LoadCallback<InterstitialAd> callback) {
    LoadFullScreen<InterstitialAd>(Format::Interstitial, unitId, std::move(callback));
}
void RewardedAd::Load(const std::string& unitId, const AdRequest&, LoadCallback<RewardedAd> callback) {
    LoadFullScreen<RewardedAd>(Format::Rewarded, unitId, std::move(callback));
}
void RewardedInterstitialAd::Load(const std::string& unitId, const AdRequest&, LoadCallback<RewardedInterstitialAd> callback) {
    LoadFullScreen<RewardedInterstitialAd>(Format::RewardedInterstitial, unitId, std::move(callback));
}
void AppOpenAd::Load(const std::string& unitId, const AdRequest&, LoadCallback<AppOpenAd> callback) {
    LoadFullScreen<AppOpenAd>(Format::AppOpen, unitId, std::move(callback));
}

}  // namespace tq::ads
