/*
 * Thin forwarding layer between menu code and AdsManager: Find hands the manager out as a plain
 * component pointer, and each other call casts it back and passes its arguments on. Callers can
 * thus hold and pass the manager without including its header.
 */
#include "menu/menu_ads.h"

#include "engine/engine.h"
#include "services/ads_manager.h"

namespace MenuAds {

namespace {
AdsManager* As(tq::Component* ads) { return dynamic_cast<AdsManager*>(ads); }
}  // namespace

tq::Component* Find() { return tq::FindObjectOfType<AdsManager>(); }

// With a null pointer, or a component that is not an AdsManager, afterLoading is dropped without
// being run, so a caller without a manager must carry on by itself.
void ShowInt(tq::Component* ads, Callback afterLoading, bool isTimeScaled) {
    if (AdsManager* m = As(ads)) m->ShowInt(std::move(afterLoading), isTimeScaled);
}
void ShowBothRADs(tq::Component* ads, Callback reward) {
    if (AdsManager* m = As(ads)) m->ShowBothRADs(std::move(reward));
}
void Log_Analytics_Event(tq::Component* ads, const std::string& name) {
    if (AdsManager* m = As(ads)) m->Log_Analytics_Event(name);
}
void LoadAd_BannerLeft(tq::Component* ads) {
    if (AdsManager* m = As(ads)) m->LoadAd_BannerLeft();
}
void LoadAd_BannerRight(tq::Component* ads) {
    if (AdsManager* m = As(ads)) m->LoadAd_BannerRight();
}
void ShowAd_BannerMediumView(tq::Component* ads) {
    if (AdsManager* m = As(ads)) m->ShowAd_BannerMediumView();
}
void HidAd_BannerMediumView(tq::Component* ads) {
    if (AdsManager* m = As(ads)) m->HidAd_BannerMediumView();
}
void HidAd_BannerLeftView(tq::Component* ads) {
    if (AdsManager* m = As(ads)) m->HidAd_BannerLeftView();
}
void HidAd_BannerRightView(tq::Component* ads) {
    if (AdsManager* m = As(ads)) m->HidAd_BannerRightView();
}

}  // namespace MenuAds
