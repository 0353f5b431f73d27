#pragma once
// The treasure hunt: a board of closed boxes, each hiding one reward of the table at a shuffled
// position. One key opens one box and shows its reward at once; when the last key is used, the
// opened boxes are summed per currency and shown in a popup 2 s (real time) later. Claiming pays the
// sums into the shared stored totals (twice after a double request) and deals a new board. Every
// opened box is counted once per board: one opened while the results wait joins those results, one
// opened after the popup shows is summed in by results of its own (the popup rows made anew) or by
// the claim.
//
// Scene layout the controller expects: board position i is lootboxContainers[i]; the box copy is
// its first child; the container's parent has the opened-box marker as its second child. A control
// per position calls LootboxSelected(i). Keys are not bought: the scene gives keyCount, and AddKey
// adds keys while keys in hand plus boxes opened stay within the nine boxes.
#include <string>
#include <vector>

#include "engine/animation_states.h"
#include "engine/component.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/routine.h"
#include "engine/ui/text.h"
#include "minigames/common/controller_frame.h"
#include "minigames/common/mini_game_frame.h"
#include "minigames/common/mini_game_profile_bar.h"

namespace TreasureHunt {

class MiniGameController;

// One popup row: the icon and the summed amount of one currency.
using PopupRewardItem = MiniGameFrame::PopupRewardItem<"TreasureHunt.PopupRewardItem">;

// One box on the board.
class Lootbox : public tq::Component {
public:
    TQ_TYPE_NAME("TreasureHunt.Lootbox")
    tq::Ref<tq::Image> rewardImage;
    tq::Ref<tq::Text> rewardText;
    tq::Ref<tq::Image> background;

    static void Bind(tq::ClassBinder<Lootbox>& b) {
        b.Field("rewardImage", &Lootbox::rewardImage);
        b.Field("rewardText", &Lootbox::rewardText);
        b.Field("background", &Lootbox::background);
    }
};

class MiniGameController : public tq::Component {
public:
    TQ_TYPE_NAME("TreasureHunt.MiniGameController")

    enum class RewardEnum { None = 0, Gold = 1, Energy = 2, Life = 3, Gem1 = 4, Gem2 = 5, Gem3 = 6, Gem4 = 7, Money = 8 };

    // One box's reward; lootboxId is the board position that holds it (set by the shuffle).
    struct MultiDimensionalRewards {
        TQ_TYPE_NAME("TreasureHunt.MultiDimensionalRewards")
        RewardEnum rewardType = RewardEnum::None;
        std::string icon;
        std::string confetiIcon;  // kept for the scene; the claim's confetti keeps its own picture
        int rewardAmount = 0;
        int lootboxId = 0;
        static void Bind(tq::ClassBinder<MultiDimensionalRewards>& b) {
            b.Field("rewardType", &MultiDimensionalRewards::rewardType);
            b.Field("icon", &MultiDimensionalRewards::icon);
            b.Field("confetiIcon", &MultiDimensionalRewards::confetiIcon);
            b.Field("rewardAmount", &MultiDimensionalRewards::rewardAmount);
            b.Field("lootboxId", &MultiDimensionalRewards::lootboxId);
        }
    };

    static tq::Ref<MiniGameController> _ins;
    static MiniGameController* ins();

    // ---- the frame: the totals, rewardMultiplier, popupPanel and confetiEffect, bound as this
    // controller's fields
    static constexpr MiniGameFrame::FrameSetup kFrame{MiniGameFrame::kGoldLifeMoneyGems};
    MiniGameFrame::ControllerFrame frame{kFrame};

    // ---- the board
    std::vector<MultiDimensionalRewards> LootboxRewards;
    tq::Ref<tq::SceneObject> lootboxTemplate;
    std::vector<tq::Ref<tq::SceneObject>> lootboxContainers;
    int keyCount = 0;
    tq::Ref<tq::SceneObject> popupParent;
    tq::Ref<tq::SceneObject> popupRewardItem;
    int popupRowsMade = 0;  // rows of the popup being made, each placed under the one before
    tq::Ref<tq::SceneObject> keyObject;
    tq::Ref<tq::SceneObject> noMoreKeyLabel, noMoreKeyText;
    tq::Ref<tq::Text> keyCountText;

    // The shuffle's own generator, class-wide; seeded from the engine's generator whenever a
    // controller is created, so an engine seed reproduces the deals.
    static tq::RandomGenerator _random;

    std::vector<int> selectedRewardIds;  // entries opened on this board, in opening order
    std::vector<int> LootboxIndex;       // the shuffled assignment of rewards to positions
    int openedLootboxCount = 0;          // key uses on this board
    int collectedGold = 0, collectedEnergy = 0, collectedGem1 = 0, collectedGem2 = 0, collectedGem3 = 0, collectedGem4 = 0;
    int collectedLife = 0, collectedMoney = 0;
    int goldIndex = 0, energyIndex = 0, gem1Index = 0, gem2Index = 0, gem3Index = 0, gem4Index = 0, moneyIndex = 0, lifeIndex = 0;

    void OnCreate() override;
    void OnFirstFrame() override;

    void LootboxSelected(int index);
    void AddKey();
    void SpawnLootboxes();
    void SetLootboxIndexes();
    void SetRewardPositions();
    tq::Routine RewardResults();
    tq::Routine SetAnimationFalse();
    void CreateRewardItem(int index, int count);
    void ClaimRewards();
    void ResetGame();
    void UnloadMiniGame();
    void UnloadMiniGameWithAd();

    // ---- the frame's operations
    void GetPlayerProgress() { frame.GetPlayerProgress(*this); }
    void UpdateRewardsAmount() { frame.UpdateTotals(*this); }  // stores the totals and starts the count-up routine
    void DoubleReward() {
        frame.DoubleReward(engine(), [this] { ClaimRewards(); });
    }
    void CallRewardedAd() { frame.CallRewardedAd(engine()); }

    // Fisher-Yates, front to back, on the class-wide generator.
    template <typename T>
    static void Shuffle(std::vector<T>& array) {
        const int n = static_cast<int>(array.size());
        for (int i = 0; i + 1 < n; ++i) {
            const int j = i + _random.Range(0, n - i);
            std::swap(array[static_cast<std::size_t>(i)], array[static_cast<std::size_t>(j)]);
        }
    }

    static std::string RewardName(RewardEnum type);

    static void Bind(tq::ClassBinder<MiniGameController>& b);

private:
    void ShowKeyCount();
    tq::SceneObject* Marker(int position) const;  // the opened-box marker of a board position
    // Adds the boxes opened since the last sum to the collected sums; each box is summed once.
    void SumOpenedBoxes();
    void MakePopupRows();

    // The results step under way, if any (-1 when none): boxes opened while it waits join it.
    int resultsRoutine_ = -1;
    std::size_t summedRewards_ = 0;  // entries of selectedRewardIds already in the collected sums
};

inline std::vector<std::string> EnumNamesOf(MiniGameController::RewardEnum*) {
    return {"None", "Gold", "Energy", "Life", "Gem1", "Gem2", "Gem3", "Gem4", "Money"};
}

// The profile bar's categories; a bar category matches a controller category of the same name.
enum class ProfileRewardEnum { None = 0, Gold = 1, Energy = 2, Life = 3, Gem1 = 4, Gem2 = 5, Gem3 = 6, Gem4 = 7, Money = 8 };
inline std::vector<std::string> EnumNamesOf(ProfileRewardEnum*) {
    return {"None", "Gold", "Energy", "Life", "Gem1", "Gem2", "Gem3", "Gem4", "Money"};
}

// The profile bar: shows only the currencies the reward table can pay.
class UIProfileController : public tq::Component {
public:
    TQ_TYPE_NAME("TreasureHunt.UIProfileController")
    using Bar = MiniGameFrame::ProfileBar<ProfileRewardEnum, "TreasureHunt.UIProfileController.MultiDimensional">;
    using RewardEnum = Bar::RewardEnum;

    Bar bar;  // UIProfileElements

    void OnFirstFrame() override { SetActiveElements(); }
    void SetActiveElements();
    void FindThatElement(RewardEnum type) { bar.FindThatElement(type); }

    static void Bind(tq::ClassBinder<UIProfileController>& b) { Bar::Bind(b, &UIProfileController::bar, false); }
};

}  // namespace TreasureHunt
