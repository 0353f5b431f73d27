/*
 * Runs the level screen and its offer to unlock the levels of the selected mode by watching ads.
 * Opening, going on and going back are handed to the panel manager, while going back also empties
 * the button pool and brings the garage back. The offer has two halves: BuyAllLevels shows how
 * many videos remain, and UnlockAllLevelsOnAds counts one more and opens the levels once the
 * required number is reached. Both measure against LevelsOfMode, which the level list also uses
 * for its length.
 */
#include "menu/level_selection_manager.h"

#include <cstdint>

#include "app/data_manager.h"
#include "app/number_text.h"
#include "engine/engine.h"
#include "engine/save_transaction.h"
#include "menu/list_manager.h"
#include "menu/message_typing.h"
#include "menu/ui_panel_manager.h"
#include "menu/vehicle_selection.h"

tq::Ref<LevelSelectionManager> LevelSelectionManager::Instance;

LevelSelectionManager* LevelSelectionManager::GetInstance() {
    if (!Instance) Instance = tq::Engine::Current().FindComponent<LevelSelectionManager>(true);
    return Instance.get();
}

void LevelSelectionManager::OnCreate() {
    if (parentLevels) parentLevels->SetActiveFlag(false);
    Instance = this;
}

void LevelSelectionManager::OnFirstFrame() {
    uiPanelManager = UiPanelManager::GetInstance();
    dataManager = DataManager::GetInstance();
}

// The lookup is repeated on each call while the reference is empty, so a manager that appears
// after the first frame is still found. Callers must handle null.
DataManager* LevelSelectionManager::Data() {
    if (!dataManager) dataManager = DataManager::GetInstance();
    if (!dataManager) engine().log().Error("LevelSelectionManager: no DataManager is loaded");
    return dataManager.get();
}

UiPanelManager* LevelSelectionManager::Panels() {
    if (!uiPanelManager) uiPanelManager = UiPanelManager::GetInstance();
    if (!uiPanelManager) engine().log().Error("LevelSelectionManager: no UiPanelManager in the scene");
    return uiPanelManager.get();
}

int LevelSelectionManager::LevelsOfMode(int mode) const {
    if (mode < 0 || mode >= static_cast<int>(modeLevels.size())) {
        engine().log().Warning("LevelSelectionManager: modeLevels has no entry for mode " + std::to_string(mode) +
                               "; the mode has no level list");
        // A length of 0 makes the level list build no buttons.
        return 0;
    }
    return modeLevels[static_cast<std::size_t>(mode)];
}

void LevelSelectionManager::OpenLevelSelection() {
    if (parentLevels) parentLevels->SetActiveFlag(true);
    if (unlockLvlsPanel) unlockLvlsPanel->SetActiveFlag(false);
    if (UiPanelManager* panels = Panels()) panels->OpenUiNextPanel(4);
}

// Opens the last entry of uiPanels, whatever its length: with six panels that is index 5. A panel
// appended to that list becomes the one opened here.
void LevelSelectionManager::NextPanel() {
    if (UiPanelManager* panels = Panels()) panels->OpenUiNextPanel(static_cast<int>(panels->uiPanels.size()) - 1);
}

// The pool is destroyed before the panel changes, so the next opening builds a new one for the
// mode selected then. Each step stands alone and is skipped when its manager is absent.
void LevelSelectionManager::Back() {
    if (ListManager* list = ListManager::GetInstance()) list->Reset();
    if (VehicleSelection* garage = VehicleSelection::GetInstance(); garage != nullptr && garage->garage)
        garage->garage->SetActiveFlag(true);
    if (UiPanelManager* panels = Panels()) panels->OpenUiPreviousPanel();
}

void LevelSelectionManager::BuyAllLevels() {
    DataManager* data = Data();
    if (data == nullptr) return;
    // The stored count is also the highest open index, so a count equal to the number of levels
    // already opens every level of the mode.
    if (data->UnlockedLevels() >= LevelsOfMode(data->SelectedMode())) {
        ShowPromptMessage(engine(), "Ops! You Have Already Unlocked All Levels.");
        return;
    }
    // The prompt may be null, and the count is written only for the rewarded-video variant. The
    // subtraction is done in 64 bits, so an extreme stored count cannot overflow it: 5 needed and
    // 2 counted gives 3.
    MessageTyping* prompt = PreparePrompt(engine(), "UnlockAllLvls", useRewardedVideo);
    if (prompt != nullptr && useRewardedVideo)
        prompt->StartWriting("Watch " + std::to_string(std::int64_t{noOfAdsToUnlockLvls} - data->AdsCountForUnlockLevels()) +
                             " Videos To Unlock All Levels.");
}

void LevelSelectionManager::UnlockAllLevelsOnAds() {
    DataManager* data = Data();
    if (data == nullptr) return;
    const tq::SaveTransaction tx(engine().SharedStore());  // the ad counted and the levels it unlocks are stored together
    // Saturating, so a count already at the largest int stays there and still passes the test
    // below instead of wrapping to a negative number.
    const int count = NumberText::SaturatingAdd(data->AdsCountForUnlockLevels(), 1);
    data->SetAdsCountForUnlockLevels(count);
    if (count >= noOfAdsToUnlockLvls) {
        listManager = ListManager::GetInstance();
        // Stores the number of levels, one more than the last index: with 10 levels, 10 is stored
        // and index 9 passes the lock test.
        data->SetUnlockedLevels(LevelsOfMode(data->SelectedMode()));
        // Must follow the new unlock count, because it refreshes the pooled buttons through
        // UpdateContent, which reads that count to drop the locks.
        if (listManager) listManager->ReorderItemsByPos(0.01f);
        ShowPromptMessage(engine(), "Congratulations! You Have Unlocked All Levels.");
        if (UiPanelManager* panels = Panels(); panels != nullptr && panels->unlockAllLvlsBtn) panels->unlockAllLvlsBtn->SetActiveFlag(false);
        return;
    }
    // Reached while ads are still missing: with 3 needed and 1 stored before, the count is now 2
    // and the text names 1 remaining.
    MessageTyping* prompt = PreparePrompt(engine(), "UnlockAllLvls", useRewardedVideo);
    if (prompt != nullptr && useRewardedVideo)
        prompt->StartWriting("Remaining  " + std::to_string(std::int64_t{noOfAdsToUnlockLvls} - count) +
                             " Videos To Unlock All Levels.");
}

// The strings are separate from the C++ names, so renaming a member does not rename what is
// registered here.
void LevelSelectionManager::Bind(tq::ClassBinder<LevelSelectionManager>& b) {
    b.OnePerObject();
    b.Field("parentLevels", &LevelSelectionManager::parentLevels);
    b.Field("unlockLvlsPanel", &LevelSelectionManager::unlockLvlsPanel);
    b.Field("modeLevels", &LevelSelectionManager::modeLevels);
    b.Field("noOfAdsToUnlockLvls", &LevelSelectionManager::noOfAdsToUnlockLvls);
    b.Field("useRewardedVideo", &LevelSelectionManager::useRewardedVideo);
    b.Field("dataManager", &LevelSelectionManager::dataManager);
    b.Field("listManager", &LevelSelectionManager::listManager);
    b.Operation("OpenLevelSelection", &LevelSelectionManager::OpenLevelSelection);
    b.Operation("NextPanel", &LevelSelectionManager::NextPanel);
    b.Operation("Back", &LevelSelectionManager::Back);
    b.Operation("BuyAllLevels", &LevelSelectionManager::BuyAllLevels);
    b.Operation("UnlockAllLevelsOnAds", &LevelSelectionManager::UnlockAllLevelsOnAds);
}

TQ_REGISTER(LevelSelectionManager);
