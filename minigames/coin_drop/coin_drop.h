#pragma once
// The coin drop: a pachinko board with five reward slots at the bottom. A coin slides to and fro
// along the top; a drop (for dropCost gold) makes its 2D body dynamic so it falls through the
// board's pins, and the slot trigger it enters ("Slot01" to "Slot05" for slots 0 to 4) decides the
// reward, offered in a popup. The claim pays it into the shared stored totals (twice after a double
// request), and a new coin starts sliding. The board must lead every coin into a slot.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/physics2d.h"
#include "engine/render.h"
#include "engine/routine.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "minigames/common/controller_frame.h"
#include "minigames/common/mini_game_frame.h"
#include "minigames/common/mini_game_profile_bar.h"

namespace DropGame {

class MiniGameController : public tq::Component {
public:
    TQ_TYPE_NAME("DropGame.MiniGameController")

    enum class RewardEnum { None = 0, Gold = 1, Energy = 2, Gem1 = 3, Gem2 = 4, Gem3 = 5, Gem4 = 6, Money = 7 };

    // One slot's reward, slot 0 to slot 4 from the first slot tag to the fifth.
    struct MultiDimensionalArray {
        TQ_TYPE_NAME("DropGame.MultiDimensionalArray")
        RewardEnum rewardType = RewardEnum::None;
        tq::Ref<tq::SceneObject> rewardTemplate;  // the prize above the slot; carries a Reward
        std::string icon;
        std::string confetiIcon;
        int rewardAmount = 0;
        static void Bind(tq::ClassBinder<MultiDimensionalArray>& b) {
            b.Field("rewardType", &MultiDimensionalArray::rewardType);
            b.Field("rewardTemplate", &MultiDimensionalArray::rewardTemplate);
            b.Field("icon", &MultiDimensionalArray::icon);
            b.Field("confetiIcon", &MultiDimensionalArray::confetiIcon);
            b.Field("rewardAmount", &MultiDimensionalArray::rewardAmount);
        }
    };

    static constexpr int kSlots = 5;
    // The slot a tag names (0 to 4), or -1 for any other tag.
    static int SlotOfTag(const std::string& tag);

    static tq::Ref<MiniGameController> _ins;
    static MiniGameController* ins();

    // ---- the frame: the totals, rewardMultiplier, popupPanel and confetiEffect, bound as this
    // controller's fields
    static constexpr const MiniGameFrame::Currency* kTotals[] = {&MiniGameFrame::Gold, &MiniGameFrame::Energy, &MiniGameFrame::Money,
                                                                 &MiniGameFrame::Gem1, &MiniGameFrame::Gem2, &MiniGameFrame::Gem3,
                                                                 &MiniGameFrame::Gem4};
    static constexpr MiniGameFrame::FrameSetup kFrame{kTotals};
    MiniGameFrame::ControllerFrame frame{kFrame};
    tq::Ref<tq::Text> dropCostText;

    // ---- the board
    std::vector<MultiDimensionalArray> RewardSlots;
    std::vector<tq::Ref<tq::SceneObject>> rewardSpawnPosition;
    tq::Ref<tq::SceneObject> coinObjectTemplate;
    int minXLimit = 0, maxXLimit = 0;
    int dropCost = 0;
    tq::Ref<tq::SceneObject> coinContainer;
    tq::Ref<tq::Image> rewardIcon;
    tq::Ref<tq::Text> rewardAmount;
    tq::Ref<tq::Button> dropButton;
    int collectedRewardIndex = 0;
    float coinSpeedTime = 0;  // real seconds between two sliding steps; 0: one step per frame
    float waitTime = 0.1f;    // real seconds between two prize placements
    bool isDrop = false;
    std::string moveDirection = "Left";  // "Left" moves towards positive x
    tq::Vec3 coinStartPosition{0, 780, 0};
    tq::Ref<tq::SceneObject> coinObject;

    int CollectedRewardIndex() const { return collectedRewardIndex; }
    void SetCollectedRewardIndex(int i) { collectedRewardIndex = i; }

    void OnCreate() override;
    void OnFirstFrame() override;

    void DropCoin();
    void ClaimDropCost();
    tq::Routine SpawnRewards();
    tq::Routine MoveCoin();
    void RewardResults();
    void ClaimReward();
    void ResetGame();

    // ---- the frame's operations
    void GetPlayerProgress() { frame.GetPlayerProgress(*this); }
    void UpdateRewardsAmount() { frame.UpdateTotals(*this); }  // stores the totals and starts the count-up routine
    void DoubleReward() {
        frame.DoubleReward(engine(), [this] { ClaimReward(); });
    }
    void CallRewardedAd() { frame.CallRewardedAd(engine()); }

    static void Bind(tq::ClassBinder<MiniGameController>& b);

private:
    void SpawnCoin();
    void SetRewardFly(bool on);
};

inline std::vector<std::string> EnumNamesOf(MiniGameController::RewardEnum*) {
    return {"None", "Gold", "Energy", "Gem1", "Gem2", "Gem3", "Gem4", "Money"};
}

// The prize shown above a slot.
class Reward : public tq::Component {
public:
    TQ_TYPE_NAME("DropGame.Reward")
    tq::Ref<tq::Text> rewardAmountText;
    static void Bind(tq::ClassBinder<Reward>& b) { b.Field("rewardAmountText", &Reward::rewardAmountText); }
};

// On the coin: reports the first slot it enters.
class CoinObject : public tq::Component {
public:
    TQ_TYPE_NAME("DropGame.CoinObject")
    bool collisitonDetected = false;

    void OnTouchBegin2D(tq::Shape2D& other) override;
    void SetRewardIndex(int index);

    static void Bind(tq::ClassBinder<CoinObject>& b) {
        b.Field("collisitonDetected", &CoinObject::collisitonDetected);
        b.Operation("SetRewardIndex", &CoinObject::SetRewardIndex);
    }
};

// The profile bar; its enumeration equals the controller's.
class UIProfileController : public tq::Component {
public:
    TQ_TYPE_NAME("DropGame.UIProfileController")
    using Bar = MiniGameFrame::ProfileBar<MiniGameController::RewardEnum, "DropGame.UIProfileController.MultiDimensional">;
    using RewardEnum = Bar::RewardEnum;

    Bar bar;  // UIProfileElements

    void OnFirstFrame() override { SetActiveElements(); }
    void SetActiveElements();
    void FindThatElement(RewardEnum type) { bar.FindThatElement(type); }

    static void Bind(tq::ClassBinder<UIProfileController>& b) { Bar::Bind(b, &UIProfileController::bar, false); }
};

}  // namespace DropGame
