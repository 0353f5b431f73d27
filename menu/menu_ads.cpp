#include "menu/menu_ads.h"

// No ad manager is built into the game yet: the menu runs its no-ads path throughout.
namespace MenuAds {

tq::Component* Find() { return nullptr; }

void ShowInt(tq::Component* ads, Callback afterLoading, bool) {
    if (ads == nullptr) return;
    if (afterLoading) afterLoading();
}
void ShowBothRADs(tq::Component*, Callback) {}
void Log_Analytics_Event(tq::Component*, const std::string&) {}
void LoadAd_BannerLeft(tq::Component*) {}
void LoadAd_BannerRight(tq::Component*) {}
void ShowAd_BannerMediumView(tq::Component*) {}
void HidAd_BannerMediumView(tq::Component*) {}
void HidAd_BannerLeftView(tq::Component*) {}
void HidAd_BannerRightView(tq::Component*) {}

}  // namespace MenuAds
