// The reward prompt's watch-ad button rule and the menu's answers when no ad manager is loaded.
#include <gtest/gtest.h>

#include "app/data_manager.h"
#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "menu/message_typing.h"
#include "menu/ui_panel_manager.h"

using namespace tq;

namespace {

// Runs the menu without an ad manager and checks what the player is told and which buttons are
// left. The panel manager and the prompt share one object, which stays inactive until the panels,
// texts and watch-ad button are assigned; then one frame starts them. Offers go through the panel
// manager to the prompt, and the tests read the outcome from its text, its button and its panel.
struct NoAdsMenu : ::testing::Test {
    Engine engine;
    Scene& scene = engine.CreateScene("Menu", 1);
    DataManager* data = engine.CreateObject("Data")->CreateComponent<DataManager>();
    SceneObject* managers = engine.CreateObject("Managers");
    UiPanelManager* panels = nullptr;
    MessageTyping* prompt = nullptr;

    void SetUp() override {
        managers->SetActiveFlag(false);
        panels = managers->CreateComponent<UiPanelManager>();
        for (int i = 0; i < 7; ++i) panels->uiPanels.emplace_back(engine.CreateObject("Panel" + std::to_string(i))->CreateComponent<Canvas>());
        panels->coinsUiText = engine.CreateObject("Coins")->CreateComponent<Text>();
        prompt = managers->CreateComponent<MessageTyping>();
        SceneObject* box = engine.CreateObject("Prompt");
        prompt->panel = box->CreateComponent<Canvas>();
        prompt->TypingText = engine.CreateObject("Message", &box->transform())->CreateComponent<Text>();
        prompt->watchAdBtn = engine.CreateObject("WatchAd", &box->transform());
        managers->SetActiveFlag(true);
        engine.Frame(1.0 / 60);
    }
    bool WatchAdShown() const { return prompt->watchAdBtn->activeOwn(); }
    std::string Message() const { return prompt->TypingText->text; }
};

TEST_F(NoAdsMenu, TheWatchAdButtonHidesOnlyForAnEmptyRewardItem) {
    EXPECT_FALSE(WatchAdShown());
    EXPECT_FALSE(IsPanelShown(prompt->panel.get()));
    // Switched on by hand, so the next check can tell a button left alone from one that was
    // hidden.
    prompt->watchAdBtn->SetActiveFlag(true);
    prompt->StartWriting("unset item");  // unset: the button stays as it is
    EXPECT_TRUE(WatchAdShown());
    EXPECT_TRUE(IsPanelShown(prompt->panel.get()));
    prompt->Close();
    EXPECT_FALSE(IsPanelShown(prompt->panel.get()));
    EXPECT_EQ(Message(), "");
    // Close leaves the reward item set but empty, so this time StartWriting has to hide the button
    // that was just switched on.
    prompt->watchAdBtn->SetActiveFlag(true);
    prompt->StartWriting("Sorry! Not Enough Coins. \n Try Later");
    EXPECT_FALSE(WatchAdShown());
    EXPECT_EQ(Message(), "Sorry! Not Enough Coins. \n Try Later");
}

TEST_F(NoAdsMenu, OffersAnswerWithTheApology) {
    panels->ShowRewardForCoins();
    EXPECT_EQ(Message(), "Sorry! SomeThing Wrong or Internet Problem. \n Try Later");
    EXPECT_EQ(prompt->RewardItemText(), "");
    // The text alone can't tell an empty item from one never set; the separate flag does, and the
    // button rule depends on it.
    EXPECT_TRUE(prompt->RewardItemSet());
    EXPECT_FALSE(WatchAdShown());

    panels->ShowAdToRemoveAds();
    EXPECT_TRUE(WatchAdShown());
    // The offer to remove ads does show the button, but using it ends in the same apology and adds
    // no coins.
    prompt->ShowRewardedAds();
    EXPECT_EQ(Message(), "Sorry! SomeThing Wrong or Internet Problem. \n Try Later");
    EXPECT_EQ(data->Coins(), 0);
}

TEST_F(NoAdsMenu, TheLoadingPanelLoadsTheGameplayTwoSecondsLater) {
    bool loaded = false;
    // The loader only raises a flag, so the test sees when scene 2 is asked for without building
    // it.
    engine.RegisterScene(2, "Gameplay", [&loaded](Scene&, std::string&) {
        loaded = true;
        return true;
    });
    panels->OpenUiNextPanel(6);
    EXPECT_TRUE(IsPanelShown(panels->uiPanels[6].get()));
    // 1.9 s and then 0.2 s more bracket the two-second delay: nothing is loaded before it, and the
    // scene is by 2.1 s.
    engine.RunFor(1.9, 1.0 / 60);
    EXPECT_FALSE(loaded);
    engine.RunFor(0.2, 1.0 / 60);
    EXPECT_TRUE(loaded);
}

}  // namespace
