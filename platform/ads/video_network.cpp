/*
 * Runs the initialise, load and show requests of the video placements and tells listeners how they
 * ended. A request samples engine state on the calling side, picks its outcome in a job on
 * thread_, and returns a closure that changes the members and calls the listener. The steps build
 * on each other: Initialize must have finished before Load can succeed, Load marks a placement in
 * loaded_, and Show uses that mark up. A show also goes through the screen of AdNetwork, whose
 * hooks report its start and end, while showing_ and showListener_ let RaiseEvent reach the
 * placement on show.
 */
#include "platform/ads/video_network.h"

#include <algorithm>
#include <cctype>

#include "engine/engine.h"
#include "platform/ads/ad_network.h"

namespace tq::ads {

const char* VideoCompletionStateName(VideoCompletionState s) {
    switch (s) {
        case VideoCompletionState::COMPLETED: return "COMPLETED";
        case VideoCompletionState::SKIPPED: return "SKIPPED";
        case VideoCompletionState::UNKNOWN: return "UNKNOWN";
    }
    // Reached only by a value outside the enumerators, such as one cast from an int.
    return "UNKNOWN";
}

VideoNetwork& VideoNetwork::Get() { return Of(Engine::Current()); }

VideoNetwork& VideoNetwork::Of(Engine& e) {
    VideoNetwork& n = e.RequireModule<VideoNetwork>();
    // The other methods dereference engine_, which is set only here, so the module has to be
    // obtained through Get or Of before it is used.
    n.engine_ = &e;
    return n;
}

VideoNetwork::VideoNetwork() : thread_(std::make_unique<ServiceThread>("video network")) {}
// The reset ends the thread before the members declared after it are destroyed; the default
// reverse order would destroy those first.
VideoNetwork::~VideoNetwork() { thread_.reset(); }

template <typename L>
VideoNetwork::Held<L> VideoNetwork::Hold(L* l) {
    Held<L> h;
    h.listener = l;
    // A null listener fails the cast too, so isObject stays false and get() returns null. For a
    // listener that is no Object, get() returns the raw pointer without a check.
    if (auto* o = dynamic_cast<Object*>(l)) {
        h.isObject = true;
        h.life.SetObject(o);
    }
    return h;
}

// Compares in lower case: "MyRewardAd" becomes "myrewardad" and gives RewardedVideo, while
// "Interstitial" gives Video.
Format VideoNetwork::PlacementFormat(const std::string& placement) {
    std::string lower = placement;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("reward") != std::string::npos ? Format::RewardedVideo : Format::Video;
}

bool VideoNetwork::IsLoaded(const std::string& placement) const {
    auto it = loaded_.find(placement);
    // A placement that was loaded and then shown keeps its entry with the value false, so finding
    // the key is not enough.
    return it != loaded_.end() && it->second;
}

void VideoNetwork::Initialize(const std::string& gameId, bool testMode, IVideoInitializationListener* listener) {
    Engine& e = *engine_;
    auto held = Hold(listener);
    // A call during or after a successful initialisation is dropped, and its listener hears
    // nothing. After a failure both flags are false again, so another attempt is accepted.
    if (initialized_ || initializing_) return;
    initializing_ = true;
    gameId_ = gameId;
    testMode_ = testMode;
    const double now = e.time().realTime;
    auto control = AdNetwork::Of(*engine_).control_shared();
    thread_->Call(e.mainThread(), [&e, now, control, gameId, held, this]() -> std::function<void()> {
        std::string error, message;
        // The empty test is needed because all_of is true for an empty range. "12345" passes;
        // "12a" does not.
        if (gameId.empty() || !std::all_of(gameId.begin(), gameId.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
            error = "INVALID_ARGUMENT";
            message = "The game id \"" + gameId + "\" is not a number.";
        } else if (control->VideoInitFails()) {
            error = "INTERNAL_ERROR";
            message = "Initialization failed.";
        }
        // The latency counts from the time of the request, not from when the job got its turn on
        // the thread.
        return DeliverAt(e, now + control->Latency(), [this, held, error, message] {
            // Both flags change before the listener is called, so it can call Load from its
            // success callback, or Initialize again from its failure callback.
            initializing_ = false;
            initialized_ = error.empty();
            auto* l = held.get();
            if (l == nullptr) return;
            if (error.empty())
                l->OnVideoInitializationComplete();
            else
                l->OnVideoInitializationFailed(error, message);
        });
    });
}

void VideoNetwork::Load(const std::string& placement, IVideoLoadListener* listener) {
    Engine& e = *engine_;
    auto held = Hold(listener);
    const double now = e.time().realTime;
    const bool online = e.device().internetReachable;
    // Readiness is taken at the time of the call: a load requested while initialisation is still
    // running fails, even if that completes before the answer arrives.
    const bool ready = initialized_;
    auto control = AdNetwork::Of(*engine_).control_shared();
    thread_->Call(e.mainThread(), [&e, now, online, ready, control, placement, held, this]() -> std::function<void()> {
        std::string error, message;
        const Fill fill = control->GetFill(PlacementFormat(placement));
        // The first failing test names the error, so an empty placement requested offline reports
        // INVALID_ARGUMENT and not TIMEOUT.
        if (!ready) {
            error = "INITIALIZE_FAILED";
            message = "The video network is not initialised.";
        } else if (placement.empty()) {
            error = "INVALID_ARGUMENT";
            message = "The placement id is empty.";
        } else if (!online) {
            error = "TIMEOUT";
            message = "No internet connection.";
        } else if (fill == Fill::NoFill) {
            error = "NO_FILL";
            message = "No fill for placement " + placement + ".";
        } else if (fill == Fill::Error) {
            error = "INTERNAL_ERROR";
            message = "Internal error.";
        } else if (fill == Fill::Empty) {
            return nullptr;  // neither an ad nor an error ever comes back
        }
        return DeliverAt(e, now + control->Latency(), [this, held, placement, error, message] {
            // The mark is set even when the listener is gone, and before it is called, so the
            // listener may call Show at once. Loading twice still allows only one show.
            if (error.empty()) loaded_[placement] = true;
            auto* l = held.get();
            if (l == nullptr) return;
            if (error.empty())
                l->OnVideoAdLoaded(placement);
            else
                l->OnVideoFailedToLoad(placement, error, message);
        });
    });
}

void VideoNetwork::Show(const std::string& placement, IVideoShowListener* listener) {
    Engine& e = *engine_;
    auto held = Hold(listener);
    AdNetwork& ads = AdNetwork::Of(*engine_);
    std::string error, message;
    if (!initialized_) {
        error = "NOT_INITIALIZED";
        message = "The video network is not initialised.";
    } else if (ads.ScreenBusy()) {
        error = "ALREADY_SHOWING";
        message = "Another ad is showing.";
    } else if (!IsLoaded(placement)) {
        error = "NOT_READY";
        message = "Placement " + placement + " is not ready.";
    }
    if (!error.empty()) {
        // A refusal is posted for the current time, not reported from inside Show, and leaves
        // loaded_ and the pending flag untouched.
        PostAtRealTime(e, e.time().realTime, [held, placement, error, message] {
            if (auto* l = held.get()) l->OnVideoShowFailure(placement, error, message);
        });
        return;
    }
    // The load is gone even if the show then fails with VIDEO_PLAYER_ERROR. The pending flag
    // covers the gap between accepting the show and opening its screen.
    loaded_[placement] = false;  // a show uses the load up
    ads.SetShowPending(true);
    const double now = e.time().realTime;
    auto control = ads.control_shared();
    const Format format = PlacementFormat(placement);
    thread_->Call(e.mainThread(), [&e, now, control, format, placement, held, this]() -> std::function<void()> {
        const ShowOutcome outcome = control->GetOnShow(format);
        return DeliverAt(e, now, [this, held, placement, outcome, format] {
            // Lowered before the outcome is looked at, so that a failed show does not leave the
            // flag raised.
            AdNetwork::Of(*engine_).SetShowPending(false);
            if (outcome == ShowOutcome::Fail) {
                if (auto* l = held.get()) l->OnVideoShowFailure(placement, "VIDEO_PLAYER_ERROR", "The video could not be played.");
                return;
            }
            // Recorded before the screen opens, because RaiseEvent finds the placement and its
            // listener through these two members.
            showing_ = placement;
            showListener_ = held;
            ScreenHooks hooks;
            hooks.opened = [held, placement] {
                if (auto* l = held.get()) l->OnVideoShowStart(placement);
            };
            hooks.afterResume = [this, held, placement](ShowOutcome end) {
                // Cleared before the listener is told, so during OnVideoShowComplete RaiseEvent
                // already finds nothing on show. The hook has its own copies of the placement and
                // the listener.
                showing_.clear();
                showListener_ = {};
                const VideoCompletionState state = end == ShowOutcome::Completed ? VideoCompletionState::COMPLETED
                                                   : end == ShowOutcome::Skipped ? VideoCompletionState::SKIPPED
                                                                                 : VideoCompletionState::UNKNOWN;
                if (auto* l = held.get()) l->OnVideoShowComplete(placement, state);
            };
            AdNetwork::Of(*engine_).OpenScreen(format, std::string(FormatName(format)) + " placement \"" + placement + "\"", outcome, std::move(hooks));
        });
    });
}

// Fails, with a reason in `error`, when no placement of that format is on show or the event is
// unknown. An empty showing_ can mean "none" because Load rejects an empty placement. An event
// whose listener has been destroyed still counts as raised.
bool VideoNetwork::RaiseEvent(Format format, const std::string& event, std::string& error) {
    if (showing_.empty() || PlacementFormat(showing_) != format) {
        error = std::string("no ") + FormatName(format) + " placement is on show";
        return false;
    }
    auto* l = showListener_.get();
    if (event == "clicked") {
        if (l != nullptr) l->OnVideoShowClick(showing_);
    } else if (event == "opened") {
        if (l != nullptr) l->OnVideoShowStart(showing_);
    } else if (event == "paid" || event == "impression") {
        // The video network reports neither.
    } else {
        error = "unknown event \"" + event + "\" (paid|impression|clicked|opened)";
        return false;
    }
    return true;
}

}  // namespace tq::ads
