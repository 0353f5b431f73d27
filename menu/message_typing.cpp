/*
 * Carries a menu offer from its message to its reward. PreparePrompt stores the offer's name in
 * rewardItem, StartWriting opens the panel with the text, and ShowRewardedAds turns the stored
 * name into a callback for the ad manager. The name has to be stored before StartWriting, which
 * reads it to decide whether the watch-ad button goes away. It then lasts until Close empties it,
 * so a message shown in between still belongs to that offer.
 */
#include "menu/message_typing.h"

#include "app/data_manager.h"
#include "app/number_text.h"
#include "engine/engine.h"
#include "menu/level_selection_manager.h"
#include "menu/store_handler.h"
#include "menu/ui_panel_manager.h"
#include "menu/vehicle_selection.h"

tq::Ref<MessageTyping> MessageTyping::Instance;

MessageTyping* MessageTyping::GetInstance() {
    if (!Instance) Instance = tq::Engine::Current().FindComponent<MessageTyping>(true);
    return Instance.get();
}

// Leaves rewardItem alone, so whether the watch-ad button survives this message depends on the
// offer stored before it.
void ShowPromptMessage(tq::Engine& engine, const std::string& msg) {
    if (MessageTyping* prompt = MessageTyping::GetInstance()) {
        prompt->StartWriting(msg);
    } else {
        engine.log().Error("No reward prompt (MessageTyping) in the scene to show: " + msg);
    }
}

MessageTyping* PreparePrompt(tq::Engine& engine, const std::string& item, bool watchAd) {
    MessageTyping* prompt = MessageTyping::GetInstance();
    if (prompt == nullptr) {
        engine.log().Error("No reward prompt (MessageTyping) in the scene for the offer \"" + item + "\"");
        return nullptr;
    }
    prompt->rewardItem = item;
    // With watchAd false the button keeps its present state; it is not switched off here.
    if (watchAd && prompt->watchAdBtn) prompt->watchAdBtn->SetActiveFlag(true);
    return prompt;
}

void MessageTyping::OnCreate() {
    Instance = this;
    if (watchAdBtn) watchAdBtn->SetActiveFlag(false);
    tq::HidePanel(panel.get());
}

AdsManager* MessageTyping::Ads() {
    if (!adHandler) adHandler = engine().FindComponent<AdsManager>();
    return adHandler.get();
}

void MessageTyping::StartWriting(std::string msg) {
    AdsManager* ads = Ads();
    // An unset item fails the first test, so the button is hidden just for the empty string that
    // Close leaves behind.
    if (rewardItem && rewardItem->empty() && watchAdBtn) watchAdBtn->SetActiveFlag(false);
    clear();
    tq::ShowPanel(panel.get());
    if (TypingText) TypingText->SetText(std::move(msg));
    if (ads != nullptr) ads->ShowAd_BannerMediumView();
}

void MessageTyping::Close() {
    tq::HidePanel(panel.get());
    rewardItem = "";
    clear();
    // Reads adHandler directly instead of searching: StartWriting has already looked the manager
    // up before asking for the banner, so an empty slot here leaves no banner of this prompt to
    // hide.
    if (AdsManager* ads = adHandler.get()) ads->HidAd_BannerMediumView();
}

std::function<void()> MessageTyping::RewardCallbackFor(const std::string& item) {
    // Each callback looks its receiver up when the reward arrives, so a receiver that went with its
    // scene in the meantime is simply skipped.
    if (item == "UnlockAllLvls")
        return [] {
            if (auto* l = LevelSelectionManager::GetInstance()) l->UnlockAllLevelsOnAds();
        };
    if (item == "UnlockAllCars")
        return [] {
            if (auto* v = VehicleSelection::GetInstance()) v->UnlockAllVehiclesOnAds();
        };
    if (item == "RemoveAds")
        return [] {
            if (auto* p = UiPanelManager::GetInstance()) p->AfterRemoveAdsRewarded_Ad();
        };
    if (item == "giveCoins")
        return [] {
            if (auto* m = MessageTyping::GetInstance()) m->GiveCoinsReward();
        };
    if (item == "storePack")
        return [] {
            if (auto* s = StoreHandler::GetInstance()) s->GiveRewardAfterCompleteAds();
        };
    if (item == "RewardBaseCar")
        return [] {
            if (auto* v = VehicleSelection::GetInstance()) v->AfterCarUnclockedbyRewarded_Ad();
        };
    return nullptr;
}

void MessageTyping::ShowRewardedAds() {
    AdsManager* ads = Ads();
    if (ads == nullptr) {
        StartWriting("Sorry! SomeThing Wrong or Internet Problem. \n Try Later");
        return;
    }
    auto callback = RewardCallbackFor(RewardItemText());
    // An empty or unknown item has no callback, and no ad is requested that could pay nothing.
    if (!callback) return;
    ads->ShowBothRADs(std::move(callback));
}

void MessageTyping::GiveCoinsReward() {
    // The panel manager is preferred; without one the coins go straight to the data manager, where
    // the sum is held at the integer limit.
    if (UiPanelManager* panels = UiPanelManager::GetInstance()) {
        panels->AddCoins(100);
    } else if (DataManager* data = DataManager::GetInstance()) {
        data->SetCoins(NumberText::SaturatingAdd(data->Coins(), 100));
    }
    // rewardItem still names the offer at this point, so StartWriting would leave the button
    // visible under the congratulations.
    if (watchAdBtn) watchAdBtn->SetActiveFlag(false);
    StartWriting("Congratulations! You Have Got 100 Coins.");
}

void MessageTyping::clear() {
    if (TypingText) TypingText->SetText("");
}

TQ_REGISTER(MessageTyping);
