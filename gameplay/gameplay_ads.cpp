#include "gameplay/gameplay_ads.h"

// No ad manager type is linked into the game yet: the gameplay scene runs without ads.
namespace GameplayAds {

Handle Find() { return {}; }

void LoadAd_BannerLeft(const Handle&) {}
void LoadAd_BannerRight(const Handle&) {}
void ShowAd_BannerMediumView(const Handle&) {}
void HidAd_BannerMediumView(const Handle&) {}
void LoadInterstitialAd(const Handle&) {}
void ShowInt(const Handle&, std::function<void()> after) {
    if (after) after();
}
void ShowBothRADs(const Handle&, std::function<void()>) {}
void Log_Analytics_Event(const Handle&, const std::string&) {}

}  // namespace GameplayAds
