#pragma once
// The gameplay scene's link to the ad manager: the few ad operations the gameplay flow uses, each a
// no-op without a manager. The manager is found by a scene search and may be absent.
#include <functional>
#include <string>

#include "engine/component.h"

namespace GameplayAds {

using Handle = tq::Ref<tq::Component>;

// The ad manager of the loaded scenes, or an empty handle.
Handle Find();

void LoadAd_BannerLeft(const Handle& ads);
void LoadAd_BannerRight(const Handle& ads);
void ShowAd_BannerMediumView(const Handle& ads);
void HidAd_BannerMediumView(const Handle& ads);
void LoadInterstitialAd(const Handle& ads);
// The interstitial step in game time; `after` always runs once, ad or not.
void ShowInt(const Handle& ads, std::function<void()> after);
// A rewarded ad; `reward` runs only when the player earned it.
void ShowBothRADs(const Handle& ads, std::function<void()> reward);
void Log_Analytics_Event(const Handle& ads, const std::string& name);

}  // namespace GameplayAds
