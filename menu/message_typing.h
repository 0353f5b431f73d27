#pragma once
// The reward prompt: one message panel shared by every menu offer, with a message text and a
// watch-ad button. An offer puts its message in and names itself in rewardItem; the watch-ad button
// then requests a rewarded ad whose reward goes to that offer's callback:
//   "UnlockAllLvls" -> LevelSelectionManager::UnlockAllLevelsOnAds
//   "UnlockAllCars" -> VehicleSelection::UnlockAllVehiclesOnAds
//   "RemoveAds"     -> UiPanelManager::AfterRemoveAdsRewarded_Ad
//   "giveCoins"     -> MessageTyping::GiveCoinsReward
//   "storePack"     -> StoreHandler::GiveRewardAfterCompleteAds
//   "RewardBaseCar" -> VehicleSelection::AfterCarUnclockedbyRewarded_Ad
// rewardItem is unset at creation and the empty string after Close; a message shown while it is the
// empty string hides the watch-ad button, one shown while it is unset leaves the button as it is.
#include <functional>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "services/ads_manager.h"

class MessageTyping : public tq::Component {
public:
    TQ_TYPE_NAME("MessageTyping")

    tq::Ref<tq::Canvas> panel;
    tq::Ref<tq::Text> TypingText;
    tq::Ref<tq::SceneObject> watchAdBtn;
    tq::Ref<AdsManager> adHandler;  // the ad manager, found when first needed; may be absent
    std::optional<std::string> rewardItem;

    static tq::Ref<MessageTyping> Instance;
    // The shared instance, searched for in the loaded scenes when the slot is empty.
    static MessageTyping* GetInstance();

    void OnCreate() override;

    void StartWriting(std::string msg);
    void Close();
    void ShowRewardedAds();
    void GiveCoinsReward();
    void clear();

    // The reward callback of an offer, or none for an item that is not an offer.
    static std::function<void()> RewardCallbackFor(const std::string& item);

    // rewardItem as scripts read and write it: an unset item reads as the empty string.
    std::string RewardItemText() const { return rewardItem.value_or(""); }
    void SetRewardItemText(std::string item) { rewardItem = std::move(item); }
    bool RewardItemSet() const { return rewardItem.has_value(); }

    static void Bind(tq::ClassBinder<MessageTyping>& b) {
        b.OnePerObject();
        b.Field("panel", &MessageTyping::panel);
        b.Field("TypingText", &MessageTyping::TypingText);
        b.Field("watchAdBtn", &MessageTyping::watchAdBtn);
        b.Property("rewardItem", &MessageTyping::RewardItemText, &MessageTyping::SetRewardItemText);
        b.Property("rewardItemSet", &MessageTyping::RewardItemSet);
        b.Operation("StartWriting", &MessageTyping::StartWriting);
        b.Operation("Close", &MessageTyping::Close);
        b.Operation("ShowRewardedAds", &MessageTyping::ShowRewardedAds);
        b.Operation("GiveCoinsReward", &MessageTyping::GiveCoinsReward);
        b.Operation("clear", &MessageTyping::clear);
    }

private:
    AdsManager* Ads();
};

// Shows msg in the reward prompt, or logs an error when the scene has none.
void ShowPromptMessage(tq::Engine& engine, const std::string& msg);
// The reward prompt for an offer: names the offer and, when watchAd, turns the watch-ad button on.
// Null (with an error logged) when the scene has no prompt.
MessageTyping* PreparePrompt(tq::Engine& engine, const std::string& item, bool watchAd);
