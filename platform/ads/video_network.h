#pragma once
// The video ad network stand-in: initialise with a game id and test mode, load and show named
// placements, and the listener notifications (initialised or failed; placement loaded or failed;
// show started, clicked, failed, completed with its state). It answers from its own thread on the
// main thread, after the latency of AdControl, and shares the ad network's screen: a placement on
// show pauses the app until it ends.
//
// Behaviour per placement: a placement whose name contains "reward" (any case) behaves as the
// "rewarded-video" format of AdControl, any other as "video". A placement must be loaded before it
// is shown; a show uses its load up.
//
// Listeners that are engine objects (components) are held by handle: one that has been destroyed
// when a notification arrives gets nothing. Other listeners must outlive their requests.
#include <map>
#include <string>

#include "engine/engine.h"
#include "platform/ads/ad_control.h"
#include "platform/service_thread.h"

namespace tq::ads {

enum class VideoCompletionState { COMPLETED, SKIPPED, UNKNOWN };
const char* VideoCompletionStateName(VideoCompletionState s);

class IVideoInitializationListener {
public:
    virtual ~IVideoInitializationListener() = default;
    virtual void OnVideoInitializationComplete() = 0;
    // error: INTERNAL_ERROR, INVALID_ARGUMENT, AD_BLOCKER_DETECTED
    virtual void OnVideoInitializationFailed(const std::string& error, const std::string& message) = 0;
};

class IVideoLoadListener {
public:
    virtual ~IVideoLoadListener() = default;
    virtual void OnVideoAdLoaded(const std::string& placement) = 0;
    // error: INITIALIZE_FAILED, INTERNAL_ERROR, INVALID_ARGUMENT, NO_FILL, TIMEOUT
    virtual void OnVideoFailedToLoad(const std::string& placement, const std::string& error, const std::string& message) = 0;
};

class IVideoShowListener {
public:
    virtual ~IVideoShowListener() = default;
    // error: NOT_INITIALIZED, NOT_READY, VIDEO_PLAYER_ERROR, INVALID_ARGUMENT, NO_CONNECTION, ALREADY_SHOWING, INTERNAL_ERROR
    virtual void OnVideoShowFailure(const std::string& placement, const std::string& error, const std::string& message) = 0;
    virtual void OnVideoShowStart(const std::string& placement) = 0;
    virtual void OnVideoShowClick(const std::string& placement) = 0;
    virtual void OnVideoShowComplete(const std::string& placement, VideoCompletionState state) = 0;
};

class VideoNetwork : public EngineModule {
public:
    static VideoNetwork& Get();
    static VideoNetwork& Of(Engine& engine);
    VideoNetwork();
    ~VideoNetwork() override;

    void Initialize(const std::string& gameId, bool testMode, IVideoInitializationListener* listener);
    bool isInitialized() const { return initialized_; }
    bool testMode() const { return testMode_; }
    const std::string& gameId() const { return gameId_; }
    void Load(const std::string& placement, IVideoLoadListener* listener);
    void Show(const std::string& placement, IVideoShowListener* listener);
    bool IsLoaded(const std::string& placement) const;
    static Format PlacementFormat(const std::string& placement);

    // Raises "clicked" or "opened" (show start) on the placement of the format on show now.
    bool RaiseEvent(Format format, const std::string& event, std::string& error);

private:
    // A listener and, when it is an engine object, a handle that says whether it still exists.
    template <typename L>
    struct Held {
        L* listener = nullptr;
        RefBase life;
        bool isObject = false;
        L* get() const { return !isObject || life ? listener : nullptr; }
    };
    template <typename L>
    static Held<L> Hold(L* l);

    Engine* engine_ = nullptr;
    std::unique_ptr<ServiceThread> thread_;
    bool initializing_ = false, initialized_ = false, testMode_ = false;
    std::string gameId_;
    std::map<std::string, bool> loaded_;
    std::string showing_;
    Held<IVideoShowListener> showListener_;
};

}  // namespace tq::ads
