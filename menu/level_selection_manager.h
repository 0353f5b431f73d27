#pragma once
// Level selection (menu panel 4): opens the level list of the selected mode, goes on to the loading
// panel, and offers to open all levels of the mode for a number of rewarded ads, counted per mode.
#include <vector>

#include "engine/component.h"

class DataManager;
class ListManager;
class UiPanelManager;

class LevelSelectionManager : public tq::Component {
public:
    TQ_TYPE_NAME("LevelSelectionManager")

    tq::Ref<tq::SceneObject> parentLevels;  // root of the level list; hidden at creation
    tq::Ref<tq::SceneObject> unlockLvlsPanel;
    std::vector<int> modeLevels;  // levels of each mode; 0: the mode has no level list
    int noOfAdsToUnlockLvls = 0;
    bool useRewardedVideo = true;
    tq::Ref<UiPanelManager> uiPanelManager;  // found at the first frame; not scene data
    tq::Ref<DataManager> dataManager;
    tq::Ref<ListManager> listManager;

    static tq::Ref<LevelSelectionManager> Instance;
    // The shared instance, searched for in the loaded scenes when the slot is empty.
    static LevelSelectionManager* GetInstance();

    void OnCreate() override;
    void OnFirstFrame() override;

    void OpenLevelSelection();
    void NextPanel();
    void Back();
    void BuyAllLevels();
    void UnlockAllLevelsOnAds();

    // The number of levels of a mode; 0 (with a warning) for a mode the list does not name.
    int LevelsOfMode(int mode) const;

    static void Bind(tq::ClassBinder<LevelSelectionManager>& b);

private:
    DataManager* Data();
    UiPanelManager* Panels();
};
