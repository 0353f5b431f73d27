#pragma once
// The menu's way to the one ad manager. Menu components find the manager by a scene search and
// skip every ad step when there is none; these calls do nothing for a null manager.
#include <functional>
#include <string>

namespace tq {
class Component;
}

namespace MenuAds {

using Callback = std::function<void()>;

// The ad manager of the loaded scenes, or null when there is none.
tq::Component* Find();

// Shows the loading screen and an interstitial behind it, then runs afterLoading (always, ad or not).
void ShowInt(tq::Component* ads, Callback afterLoading, bool isTimeScaled);
// Shows a rewarded ad; reward runs only when the player earned it.
void ShowBothRADs(tq::Component* ads, Callback reward);
void Log_Analytics_Event(tq::Component* ads, const std::string& name);
void LoadAd_BannerLeft(tq::Component* ads);
void LoadAd_BannerRight(tq::Component* ads);
void ShowAd_BannerMediumView(tq::Component* ads);
void HidAd_BannerMediumView(tq::Component* ads);
void HidAd_BannerLeftView(tq::Component* ads);
void HidAd_BannerRightView(tq::Component* ads);

}  // namespace MenuAds
