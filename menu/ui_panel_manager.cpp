/*
 * Drives the menu by showing one entry of uiPanels at a time and hanging the side effects of
 * navigation on that switch. OnCreate hides the panels and OnFirstFrame opens the main one; from
 * there OpenUiNextPanel and OpenUiPreviousPanel keep currentPanel and previousPanel in step.
 * Choosing a mode leads, through an interstitial if there is an ad manager, to VehicleSelection,
 * which calls back into OpenUiNextPanel for the later panels. Coin changes go through the data
 * manager, and the coin text is redrawn from its balance.
 */
#include "menu/ui_panel_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/data_manager.h"
#include "app/number_text.h"
#include "engine/engine.h"
#include "menu/message_typing.h"
#include "menu/vehicle_selection.h"

tq::Ref<UiPanelManager> UiPanelManager::Instance;

UiPanelManager* UiPanelManager::GetInstance() {
    if (!Instance) Instance = tq::Engine::Current().FindComponent<UiPanelManager>(true);
    return Instance.get();
}

// Looks the manager up again while the reference is empty, and logs an error if there is still
// none. Callers must test the result for null.
DataManager* UiPanelManager::Data() {
    if (!dataManager) dataManager = DataManager::GetInstance();
    if (!dataManager) engine().log().Error("UiPanelManager: no DataManager is loaded");
    return dataManager.get();
}

// Covers both an index out of range and an empty slot, so a non-null result can be used directly.
// The what argument only names the calling method in the log.
tq::Canvas* UiPanelManager::Panel(int index, const char* what) const {
    if (index < 0 || index >= static_cast<int>(uiPanels.size()) || !uiPanels[static_cast<std::size_t>(index)]) {
        engine().log().Error(std::string("UiPanelManager.") + what + ": no panel " + std::to_string(index) + " in uiPanels (" +
                             std::to_string(uiPanels.size()) + " panels)");
        return nullptr;
    }
    return uiPanels[static_cast<std::size_t>(index)].get();
}

void UiPanelManager::OnCreate() {
    Instance = this;
    adshandler = engine().FindComponent<AdsManager>();
    // Starts with nothing showing, so that the panel opened in OnFirstFrame is the only one on
    // screen.
    for (auto& p : uiPanels) tq::HidePanel(p.get());
}

void UiPanelManager::OnFirstFrame() {
    if (!Instance) Instance = this;
    if (DataManager* data = Data()) {
        UpdateCoinText();
        // The flag keeps a repeated call from adding a second subscription, since only one token
        // is kept for removal.
        if (!coinSubscribed_) {
            // The callback holds its own reference and tests it before use, instead of capturing a
            // bare this pointer.
            coinToken_ = data->coinUpdateDelegate.Add([self = tq::Ref<UiPanelManager>(this)] {
                if (self) self->UpdateCoinText();
            });
            coinSubscribed_ = true;
        }
    }
    if (AdsManager* ads = adshandler.get()) {
        ads->LoadAd_BannerLeft();
        ads->LoadAd_BannerRight();
        ads->HidAd_BannerMediumView();
    }
    OpenUiNextPanel(1);
    // The effect follows the player's stored choice and is switched off when no data manager was
    // found.
    if (beautify) beautify->SetEnabled(dataManager && dataManager->BeautifyCheck);
}

// Takes the coin callback off the delegate. Clearing the flag lets OnFirstFrame subscribe again if
// it runs later.
void UiPanelManager::OnDisabled() {
    if (coinSubscribed_ && dataManager) dataManager->coinUpdateDelegate.Remove(coinToken_);
    coinSubscribed_ = false;
}

// Switches to panel n and then runs the steps tied to the main and loading panels. A bad index is
// logged and leaves the current panel showing.
void UiPanelManager::OpenUiNextPanel(int n) {
    tq::Canvas* next = Panel(n, "OpenUiNextPanel");
    if (next == nullptr) return;
    // Null when currentPanel is out of range or its slot is empty; then there is nothing to hide
    // and only the new panel is switched on.
    tq::Canvas* current = currentPanel >= 0 && currentPanel < static_cast<int>(uiPanels.size())
                              ? uiPanels[static_cast<std::size_t>(currentPanel)].get()
                              : nullptr;
    // The old panel goes off before the new one comes on. When n is already the current panel both
    // are the same canvas, and the reverse order would leave it hidden.
    if (current != nullptr) current->object().SetActiveFlag(false);
    next->object().SetActiveFlag(true);
    if (current != nullptr) current->SetEnabled(false);
    next->SetEnabled(true);
    previousPanel = currentPanel;
    currentPanel = n;

    // Going to the main panel puts the stored car back on show, whichever car was last looked at
    // in the garage.
    if (n == 1) {
        if (!vehicle) vehicle = VehicleSelection::GetInstance();
        if (vehicle) vehicle->SetFirstCar();
    }
    // The last index is the loading panel: with 7 panels it is 6. The scene load is handed to the
    // interstitial as its callback, or scheduled by name when there is no ad manager. That name
    // must match the one given in Bind.
    if (n == static_cast<int>(uiPanels.size()) - 1) {
        if (AdsManager* ads = adshandler.get()) {
            ads->ShowInt([self = tq::Ref<UiPanelManager>(this)] {
                if (self) self->LoadGamePlayScene();
            }, false);
        } else {
            CallLater("LoadGamePlayScene", 2);
        }
    }
}

// Goes back one panel, then assumes the one before it has the next lower index. If 3 was opened
// from 2, the first call shows 2 and sets previousPanel to 1, the next shows 1 and sets it to 0,
// and the next shows 0 and sets it to -1, after which calls only log a warning. The steps
// OpenUiNextPanel runs for the main and loading panels are not run here.
void UiPanelManager::OpenUiPreviousPanel() {
    if (previousPanel < 0) {
        engine().log().Warning("UiPanelManager: no panel before panel " + std::to_string(currentPanel) + "; staying on it");
        return;
    }
    tq::Canvas* back = Panel(previousPanel, "OpenUiPreviousPanel");
    if (back == nullptr) return;
    tq::Canvas* current = currentPanel >= 0 && currentPanel < static_cast<int>(uiPanels.size())
                              ? uiPanels[static_cast<std::size_t>(currentPanel)].get()
                              : nullptr;
    if (current != nullptr) current->object().SetActiveFlag(false);
    back->object().SetActiveFlag(true);
    if (current != nullptr) current->SetEnabled(false);
    back->SetEnabled(true);
    currentPanel = previousPanel;
    previousPanel = currentPanel - 1;
}

void UiPanelManager::BackFunctionWithAd() { OpenUiPreviousPanel(); }

void UiPanelManager::LoadGamePlayScene() { engine().LoadScene(2); }

void UiPanelManager::OpenExitPanel() { OpenUiNextPanel(0); }

// Opens the exit confirmation together with the medium banner; NoExit undoes both.
void UiPanelManager::AfterInterstitial() {
    OpenUiNextPanel(0);
    if (adshandler) adshandler->ShowAd_BannerMediumView();
}

void UiPanelManager::ExitGame() { engine().Quit(); }

void UiPanelManager::NoExit() {
    OpenUiPreviousPanel();
    if (adshandler) adshandler->HidAd_BannerMediumView();
}

// Settings lie over the current panel, so this leaves currentPanel and previousPanel alone and the
// back chain is the same after closing.
void UiPanelManager::OpenSettingPanel() {
    if (tq::Canvas* p = Panel(5, "OpenSettingPanel")) tq::ShowPanel(p);
    if (adshandler) adshandler->ShowAd_BannerMediumView();
}

void UiPanelManager::CloseSettingPanel() {
    if (tq::Canvas* p = Panel(5, "CloseSettingPanel")) tq::HidePanel(p);
    if (adshandler) adshandler->HidAd_BannerMediumView();
}

namespace {
// The daily reward's own panel canvas (its "rewardPanel"), found through the registry so that the
// menu works with or without the daily reward in the scene.
tq::Canvas* DailyRewardPanel(tq::Engine& engine) {
    // The type and its field are looked up by name, so this depends on the strings "RewardTimer"
    // and "rewardPanel" matching what that component registers. A miss at any step gives null.
    const tq::TypeInfo* type = tq::Registry::Find("RewardTimer");
    if (type == nullptr) return nullptr;
    auto found = engine.FindComponents(*type, true);
    if (found.empty()) return nullptr;
    const tq::FieldInfo* field = type->FindField("rewardPanel");
    if (field == nullptr) return nullptr;
    const tq::Value v = field->get(found.front());
    // The cast gives null if the field holds an object that is not a canvas.
    return v.IsObject() ? dynamic_cast<tq::Canvas*>(v.AsObject()) : nullptr;
}
}  // namespace

void UiPanelManager::OpenDailyRewardPanel() {
    if (tq::Canvas* p = DailyRewardPanel(engine())) {
        p->SetEnabled(true);
    } else {
        engine().log().Warning("UiPanelManager: no daily reward panel in the scene");
    }
}

// Does nothing when there is no daily reward panel; only opening logs a warning.
void UiPanelManager::CloseDailyRewardPanel() {
    if (tq::Canvas* p = DailyRewardPanel(engine())) p->SetEnabled(false);
}

// Turns one highlight on without touching the others, so SelectMode clears them all first. An
// empty slot is skipped without a message.
void UiPanelManager::ShowHighlight(int mode) {
    if (mode < 0 || mode >= static_cast<int>(modeSelectedEffect.size())) {
        engine().log().Warning("UiPanelManager: no highlight for mode " + std::to_string(mode));
        return;
    }
    if (auto& h = modeSelectedEffect[static_cast<std::size_t>(mode)]) h->object().SetActiveFlag(true);
}

void UiPanelManager::ModeSelection() {
    OpenUiNextPanel(2);
    if (DataManager* data = Data()) ShowHighlight(data->SelectedMode());
}

// Stores the mode, moves the highlight and goes on to the garage, after the interstitial if there
// is an ad manager and at once if not.
void UiPanelManager::SelectMode(int modeIndex) {
    DataManager* data = Data();
    if (data == nullptr) return;
    data->SetSelectedMode(modeIndex);
    for (auto& h : modeSelectedEffect)
        if (h) h->object().SetActiveFlag(false);
    // Reads the mode back from the data manager, so the highlight shows what is held there and not
    // merely what was asked for.
    ShowHighlight(data->SelectedMode());
    if (AdsManager* ads = adshandler.get()) {
        ads->ShowInt([self = tq::Ref<UiPanelManager>(this)] {
            if (self) self->AfterModeSelection();
        }, false);
    } else {
        AfterModeSelection();
    }
    // Mode 2 is logged as "2_Mode_Selected".
    if (adshandler) adshandler->Log_Analytics_Event(std::to_string(modeIndex) + "_Mode_Selected");
}

// OpenGarege prepares the car on show and itself calls OpenUiNextPanel(3), so no panel is switched
// here.
void UiPanelManager::AfterModeSelection() {
    if (VehicleSelection* garage = VehicleSelection::GetInstance()) {
        garage->OpenGarege();
    } else {
        engine().log().Error("UiPanelManager: no VehicleSelection in the scene; the garage cannot open");
    }
}

// Runs the stored mode through SelectMode, with the same highlight, interstitial and garage steps
// as a fresh choice.
void UiPanelManager::DirectModePlay() {
    if (DataManager* data = Data()) SelectMode(data->SelectedMode());
}

// Balances near the limits are held there rather than wrapping round.
void UiPanelManager::AddCoins(int n) {
    if (DataManager* data = Data()) {
        data->SetCoins(NumberText::SaturatingAdd(data->Coins(), n));
        // Redrawn directly, so the text is right even when the coin delegate is not subscribed.
        UpdateCoinText();
    }
}

void UiPanelManager::RemoveCoins(int n) {
    if (DataManager* data = Data()) {
        // The 64-bit difference is clamped before it is narrowed. The lower limit is INT32_MIN and
        // not 0: taking 300 from 250 passes -50 on, so a caller that must not overdraw compares
        // first, as BuyCurrentVehicle does.
        data->SetCoins(
            static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{data->Coins()} - n, INT32_MIN, INT32_MAX)));
        UpdateCoinText();
    }
}

// Tests dataManager itself instead of calling Data(), so a refresh without a manager is a quiet
// no-op and logs no error.
void UiPanelManager::UpdateCoinText() {
    if (coinsUiText && dataManager) coinsUiText->SetText(std::to_string(dataManager->Coins()));
}

void UiPanelManager::ShowAdToRemoveAds() {
    if (!AdPurchaseStatus::isAdsAvailable()) {
        ShowPromptMessage(engine(), "Ops! You Have Already Removeed All ADs.");
        return;
    }
    DataManager* data = Data();
    // Without a data manager the count is taken as 0 and the full number is asked for. With 5
    // needed and 2 counted the prompt says 3.
    const int counted = data != nullptr ? data->AdsCountForRemoveAds() : 0;
    if (MessageTyping* prompt = PreparePrompt(engine(), "RemoveAds", true))
        prompt->StartWriting("Watch " + std::to_string(std::int64_t{noOfAdsToRemoveAds} - counted) + " Video ADs To Remove ADs.");
}

// Records the purchase state first, then hides the banners that may already be on screen.
void UiPanelManager::AfterRemoveAdsRewarded_Ad() {
    AdPurchaseStatus::SetAdsStatus(1);
    // OnCreate looks for the ad manager only once, so it is searched for again here if that found
    // nothing.
    if (!adshandler) adshandler = engine().FindComponent<AdsManager>();
    if (AdsManager* ads = adshandler.get()) {
        ads->HidAd_BannerLeftView();
        ads->HidAd_BannerMediumView();
        ads->HidAd_BannerRightView();
    }
}

// Makes the offer only when an ad manager exists to play the video; otherwise the prompt carries
// an apology.
void UiPanelManager::ShowRewardForCoins() {
    if (adshandler) {
        if (MessageTyping* prompt = PreparePrompt(engine(), "giveCoins", true))
            prompt->StartWriting("Watch Video To Get 100 Coins. THANKS!");
    } else if (MessageTyping* prompt = PreparePrompt(engine(), "", false)) {
        prompt->StartWriting("Sorry! SomeThing Wrong or Internet Problem. \n Try Later");
    }
}

void UiPanelManager::MoreGames() {
    if (moreGamesLink.empty()) {
        engine().log().Warning("UiPanelManager: moreGamesLink is not set");
        return;
    }
    engine().device().OpenLink(moreGamesLink);
}

// Percent-encodes each byte of the identifier outside the URL unreserved set, so that it stays one
// query value. "com.app" is unchanged, while a space becomes %20. The page address itself is
// joined on as it stands.
std::string UiPanelManager::StorePageUrl(const std::string& storePageLink, const std::string& packageId) {
    std::string encoded;
    // Unsigned, so that a byte of 0x80 or more formats as two hex digits; a negative char would be
    // widened to eight.
    for (unsigned char c : packageId) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                                c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminating null.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            encoded += buf;
        }
    }
    return storePageLink + encoded;
}

void UiPanelManager::RateUs() { engine().device().OpenLink(StorePageUrl(storePageLink, engine().device().packageId)); }

// The event is dropped without a message when there is no ad manager.
void UiPanelManager::AnalyticsLog(std::string log) {
    if (adshandler) adshandler->Log_Analytics_Event(log);
}

// These names are used at run time: OpenUiNextPanel schedules "LoadGamePlayScene" by its string,
// so renaming an operation means changing such strings too. adshandler is not bound; OnCreate
// fills it.
void UiPanelManager::Bind(tq::ClassBinder<UiPanelManager>& b) {
    b.OnePerObject();
    b.Field("uiPanels", &UiPanelManager::uiPanels);
    b.Field("modeSelectedEffect", &UiPanelManager::modeSelectedEffect);
    b.Field("coinsUiText", &UiPanelManager::coinsUiText);
    b.Field("unlockAllLvlsBtn", &UiPanelManager::unlockAllLvlsBtn);
    b.Field("unlockAllVehiclesBtn", &UiPanelManager::unlockAllVehiclesBtn);
    b.Field("noOfAdsToRemoveAds", &UiPanelManager::noOfAdsToRemoveAds);
    b.Field("currentPanel", &UiPanelManager::currentPanel);
    b.Field("previousPanel", &UiPanelManager::previousPanel);
    b.Field("dataManager", &UiPanelManager::dataManager);
    b.Field("beautify", &UiPanelManager::beautify);
    b.Field("vehicle", &UiPanelManager::vehicle);
    b.Field("moreGamesLink", &UiPanelManager::moreGamesLink);
    b.Field("storePageLink", &UiPanelManager::storePageLink);
    b.Operation("OpenUiNextPanel", &UiPanelManager::OpenUiNextPanel);
    b.Operation("OpenUiPreviousPanel", &UiPanelManager::OpenUiPreviousPanel);
    b.Operation("BackFunctionWithAd", &UiPanelManager::BackFunctionWithAd);
    b.Operation("LoadGamePlayScene", &UiPanelManager::LoadGamePlayScene);
    b.Operation("OpenExitPanel", &UiPanelManager::OpenExitPanel);
    b.Operation("AfterInterstitial", &UiPanelManager::AfterInterstitial);
    b.Operation("ExitGame", &UiPanelManager::ExitGame);
    b.Operation("NoExit", &UiPanelManager::NoExit);
    b.Operation("OpenSettingPanel", &UiPanelManager::OpenSettingPanel);
    b.Operation("CloseSettingPanel", &UiPanelManager::CloseSettingPanel);
    b.Operation("OpenDailyRewardPanel", &UiPanelManager::OpenDailyRewardPanel);
    b.Operation("CloseDailyRewardPanel", &UiPanelManager::CloseDailyRewardPanel);
    b.Operation("ModeSelection", &UiPanelManager::ModeSelection);
    b.Operation("SelectMode", &UiPanelManager::SelectMode);
    b.Operation("AfterModeSelection", &UiPanelManager::AfterModeSelection);
    b.Operation("DirectModePlay", &UiPanelManager::DirectModePlay);
    b.Operation("AddCoins", &UiPanelManager::AddCoins);
    b.Operation("RemoveCoins", &UiPanelManager::RemoveCoins);
    b.Operation("UpdateCoinText", &UiPanelManager::UpdateCoinText);
    b.Operation("ShowAdToRemoveAds", &UiPanelManager::ShowAdToRemoveAds);
    b.Operation("AfterRemoveAdsRewarded_Ad", &UiPanelManager::AfterRemoveAdsRewarded_Ad);
    b.Operation("ShowRewardForCoins", &UiPanelManager::ShowRewardForCoins);
    b.Operation("MoreGames", &UiPanelManager::MoreGames);
    b.Operation("RateUs", &UiPanelManager::RateUs);
    b.Operation("AnalyticsLog", &UiPanelManager::AnalyticsLog);
}

TQ_REGISTER(UiPanelManager);
