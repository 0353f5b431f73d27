#pragma once
// The loading screen behind which the game shows an interstitial. The ad manager's ShowInt stores
// the caller's continuation in Notify, sets IsTimeScaled and activates the screen's object; then,
// in game time: the medium banner shows; 2 s later it hides and an interstitial is requested; 2 s
// later the banner hides again, the screen closes (at once when IsTimeScaled, else 0.1 s later)
// and the continuation runs. The screen never waits for the ad.
#include <functional>

#include "engine/component.h"

class AdsManager;

class LoadingAds : public tq::Component {
public:
    TQ_TYPE_NAME("LoadingAds")

    static constexpr float kShowAdAfter = 2.0f;
    static constexpr float kCloseAfter = 2.0f;
    static constexpr float kDeferredClose = 0.1f;

    tq::Ref<AdsManager> handler;
    bool IsTimeScaled = false;  // true when the continuation stops game time
    // The continuation of the interstitial step; set by ShowInt, kept after use.
    static std::function<void()> Notify;

    void OnEnabled() override;
    void ShowInt();
    void ShowNextScreen();
    void DisableLoading();

    static void Bind(tq::ClassBinder<LoadingAds>& b);

private:
    AdsManager* Handler();
};
