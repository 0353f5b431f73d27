#include "services/ads_manager.h"

#include "engine/engine.h"

TQ_REGISTER(AdsManager);

AdsManager::RewardAfterAd AdsManager::notifyReward;

void AdsManager::Awake() {}
void AdsManager::Start() {}
void AdsManager::OnDestroy() {}
void AdsManager::ShowBothRADs(RewardAfterAd) {}
void AdsManager::ShowInt(FuncAfterInterstitial afterLoading, bool) {
    if (afterLoading) afterLoading();
}
void AdsManager::LoadInterstitialAd() {}
void AdsManager::ShowInterstitialAd() {}
void AdsManager::LoadAd_BannerLeft() {}
void AdsManager::LoadAd_BannerRight() {}
void AdsManager::LoadAd_BannerMedium() {}
void AdsManager::ShowAd_BannerLeftView() {}
void AdsManager::ShowAd_BannerRightView() {}
void AdsManager::ShowAd_BannerMediumView() {}
void AdsManager::HidAd_BannerLeftView() {}
void AdsManager::HidAd_BannerRightView() {}
void AdsManager::HidAd_BannerMediumView() {}
void AdsManager::Log_Analytics_Event(std::string) {}
bool AdsManager::IsRewardedAdReady() const { return false; }
bool AdsManager::IsRewardedInterstitialAdReady() const { return false; }
void AdsManager::ShowRad() {}
void AdsManager::showIRAD() {}
void AdsManager::GoToGame() {}
void AdsManager::TurnOffLoading() {}
void AdsManager::rAdNotAvailableToastoff() {}
void AdsManager::InitServices() {}
void AdsManager::InitializeRemoteConfig() {}
void AdsManager::FetchDataAsync() {}
void AdsManager::FetchComplete(const tq::remote::FetchTask&) {}
void AdsManager::EnableAutoFetch() {}
void AdsManager::InitAdNetwork() {}
void AdsManager::LoadAd() {}
void AdsManager::LoadRAD() {}
void AdsManager::LoadRIAD() {}
void AdsManager::DestroyRAD() {}
void AdsManager::DestroyRIAD() {}
void AdsManager::ShowRAD(RewardAfterAd) {}
void AdsManager::ShowRIAD(RewardAfterAd) {}
void AdsManager::CallOnSceneChange(tq::Scene*, tq::Scene*) {}
void AdsManager::LoadRewardedAd() {}
void AdsManager::ShowRewardedAd() {}
void AdsManager::LoadNonRewardedAd() {}
void AdsManager::ShowNonRewardedAd() {}
void AdsManager::OnVideoInitializationComplete() {}
void AdsManager::OnVideoInitializationFailed(const std::string&, const std::string&) {}
void AdsManager::OnVideoAdLoaded(const std::string&) {}
void AdsManager::OnVideoFailedToLoad(const std::string&, const std::string&, const std::string&) {}
void AdsManager::OnVideoShowFailure(const std::string&, const std::string&, const std::string&) {}
void AdsManager::OnVideoShowStart(const std::string&) {}
void AdsManager::OnVideoShowClick(const std::string&) {}
void AdsManager::OnVideoShowComplete(const std::string&, tq::ads::VideoCompletionState) {}
