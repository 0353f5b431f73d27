#pragma once
// Loads the ad network's app-open ad and shows it when the player comes back to the app, but not
// when the return is the end of one of the game's own full-screen ads (AdShowing). A loaded ad may
// be shown on return for 4 hours.
#include <memory>
#include <string>

#include "engine/component.h"

class AdsManager;
namespace tq::ads {
class AppOpenAd;
}

class AppOpenAdController : public tq::Component {
public:
    TQ_TYPE_NAME("AppOpenAdController")

    static constexpr double kExpirySeconds = 4 * 3600;

    static tq::Ref<AppOpenAdController> Instance;

    std::string _adUnitId;  // scene data: the app-open unit of this build
    std::shared_ptr<tq::ads::AppOpenAd> appOpenAd;
    double _expireTime = 0;  // device local clock, seconds
    tq::Ref<AdsManager> handler;
    // The next return to the app ends one of the game's own full-screen ads.
    bool AdShowing = false;

    // Held, showable and younger than 4 hours.
    bool IsAdAvailable() const;

    void OnCreate() override;
    void OnAppPause(bool paused) override;
    void LoadAppOpenAd();
    void ShowAppOpenAd();

    static void Bind(tq::ClassBinder<AppOpenAdController>& b);

private:
    AdsManager* Handler();
    void RegisterEventHandlers(const std::shared_ptr<tq::ads::AppOpenAd>& ad);
};
