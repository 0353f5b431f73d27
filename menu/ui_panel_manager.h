#pragma once
// Runs the menu scene: switches the full-screen menu panels by index with a linear back chain, leads
// from the main panel through mode selection, the garage and level selection to the loading panel
// that starts the gameplay scene, keeps the coin counter on screen, makes the remove-ads and
// free-coins offers through the reward prompt, and opens settings, the daily reward, rate and more
// games.
//
// Panels: 0 exit confirmation, 1 main, 2 mode selection, 3 garage, 4 level selection, 5 settings
// (shown over the current panel), and last the loading panel, whose opening starts the gameplay
// scene.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/post_effect.h"
#include "services/ads_manager.h"

class DataManager;
class VehicleSelection;

class UiPanelManager : public tq::Component {
public:
    TQ_TYPE_NAME("UiPanelManager")

    std::vector<tq::Ref<tq::Canvas>> uiPanels;
    std::vector<tq::Ref<tq::Image>> modeSelectedEffect;  // one highlight per mode
    tq::Ref<tq::Text> coinsUiText;
    tq::Ref<tq::SceneObject> unlockAllLvlsBtn;
    tq::Ref<tq::SceneObject> unlockAllVehiclesBtn;
    int noOfAdsToRemoveAds = 0;
    int currentPanel = 1;
    int previousPanel = 0;
    tq::Ref<AdsManager> adshandler;  // the ad manager; may be absent
    tq::Ref<DataManager> dataManager;
    tq::Ref<tq::PostProcessEffect> beautify;
    tq::Ref<VehicleSelection> vehicle;
    std::string moreGamesLink;
    // The app store's details-page address; Rate Us appends the app's own package identifier.
    std::string storePageLink = "https://apps.example/details?id=";

    static tq::Ref<UiPanelManager> Instance;
    // The shared instance, searched for in the loaded scenes when the slot is empty.
    static UiPanelManager* GetInstance();

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDisabled() override;

    void OpenUiNextPanel(int n);
    void OpenUiPreviousPanel();
    void BackFunctionWithAd();
    void LoadGamePlayScene();
    void OpenExitPanel();
    void AfterInterstitial();
    void ExitGame();
    void NoExit();
    void OpenSettingPanel();
    void CloseSettingPanel();
    void OpenDailyRewardPanel();
    void CloseDailyRewardPanel();

    void ModeSelection();
    void SelectMode(int modeIndex);
    void AfterModeSelection();
    void DirectModePlay();

    void AddCoins(int n);
    void RemoveCoins(int n);
    void UpdateCoinText();

    void ShowAdToRemoveAds();
    void AfterRemoveAdsRewarded_Ad();
    void ShowRewardForCoins();

    void MoreGames();
    void RateUs();
    void AnalyticsLog(std::string log);

    // The app store's details page of this app: the package identifier as the id query value.
    static std::string StorePageUrl(const std::string& storePageLink, const std::string& packageId);

    static void Bind(tq::ClassBinder<UiPanelManager>& b);

private:
    tq::Canvas* Panel(int index, const char* what) const;
    void ShowHighlight(int mode);
    DataManager* Data();
    bool coinSubscribed_ = false;
    tq::Event<>::Token coinToken_ = 0;
};
