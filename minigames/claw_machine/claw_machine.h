#pragma once
// The claw machine: a glass box that 2D physics fills with prizes, thrown in one every 0.08 s of
// game time. The player steers the claw with two hold-to-move buttons and, for pullCost gold,
// pulls: the claw opens its arms while it goes down, closes them on the first contact of its
// trigger and rises back. Every prize resting inside the claw (the "clawInside" trigger, enabled
// once it is back up) counts as one unit of its kind; 1 s later a popup lists the units per kind.
// The claim pays them into the shared stored totals (twice after a double request), clears the box
// and throws in a new set. Everything here runs on game time: at time scale 0 the claw stands still.
//
// The board must give the claw something to meet on its way down (a floor under its whole range),
// or the descent never ends.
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

namespace ClawMachine {

class ClawController;

class MiniGameController : public tq::Component {
public:
    TQ_TYPE_NAME("ClawMachine.MiniGameController")

    enum class RewardEnum { None = 0, Gold = 1, Energy = 2, Gem1 = 3, Gem2 = 4, Gem3 = 5, Gem4 = 6, Life = 7, Star = 8 };

    // One kind of prize.
    struct MultiDimensionalArray {
        TQ_TYPE_NAME("ClawMachine.MultiDimensionalArray")
        RewardEnum rewardType = RewardEnum::None;
        tq::Ref<tq::SceneObject> rewardTemplate;  // carries a Reward, a 2D trigger and a 2D body
        std::string icon;
        int minCount = 0, maxCount = 0;  // prizes per set: minCount to maxCount - 1
        int rewardAmount = 0;            // units grabbed in the current pull
        static void Bind(tq::ClassBinder<MultiDimensionalArray>& b) {
            b.Field("rewardType", &MultiDimensionalArray::rewardType);
            b.Field("rewardTemplate", &MultiDimensionalArray::rewardTemplate);
            b.Field("icon", &MultiDimensionalArray::icon);
            b.Field("minCount", &MultiDimensionalArray::minCount);
            b.Field("maxCount", &MultiDimensionalArray::maxCount);
            b.Field("rewardAmount", &MultiDimensionalArray::rewardAmount);
        }
    };

    static tq::Ref<MiniGameController> _ins;
    static MiniGameController* ins();

    // ---- the frame: the totals, rewardMultiplier, popupPanel and confetiEffect, bound as this
    // controller's fields; the count-up runs on game time, like the machine
    static constexpr const MiniGameFrame::Currency* kTotals[] = {&MiniGameFrame::Gold, &MiniGameFrame::Energy, &MiniGameFrame::Life,
                                                                 &MiniGameFrame::Star, &MiniGameFrame::Gem1, &MiniGameFrame::Gem2,
                                                                 &MiniGameFrame::Gem3, &MiniGameFrame::Gem4};
    static constexpr MiniGameFrame::FrameSetup kFrame{kTotals, {MiniGameFrame::Clock::Game, false}};
    MiniGameFrame::ControllerFrame frame{kFrame};
    tq::Ref<tq::Text> pullCostText;

    // ---- the machine
    tq::Ref<ClawController> clawController;
    std::vector<MultiDimensionalArray> Rewards;
    int pullCost = 0;
    int jumpForce = 0;
    tq::Ref<tq::SceneObject> rewardsContainer;
    tq::Ref<tq::SceneObject> popupParent;
    tq::Ref<tq::SceneObject> popupRewardItem;
    tq::Ref<tq::SceneObject> spawnPositionL, spawnPositionR;
    float waitTime = 0.08f;  // game seconds between two thrown prizes
    tq::Vec3 jump{0, 0, 0};
    bool rewardsCollected = false;

    bool RewardsCollected() const { return rewardsCollected; }
    void SetRewardsCollected(bool v) { rewardsCollected = v; }

    void OnCreate() override;
    void OnFirstFrame() override;

    void PullReward();
    void ClaimPullCost();
    tq::Routine SpawnRewards();
    void RewardResults();
    void ClaimRewards();
    void ResetGame();
    // A prize held in the claw: one more unit of every kind of its type.
    void CountPrize(RewardEnum type);

    // ---- the frame's operations
    void GetPlayerProgress() { frame.GetPlayerProgress(*this); }
    void UpdateRewardsAmount() { frame.UpdateTotals(*this); }  // stores the totals and starts the count-up routine
    void DoubleReward() {
        frame.DoubleReward(engine(), [this] { ClaimRewards(); });
    }
    void CallRewardedAd() { frame.CallRewardedAd(engine()); }

    static void Bind(tq::ClassBinder<MiniGameController>& b);
};

inline std::vector<std::string> EnumNamesOf(MiniGameController::RewardEnum*) {
    return {"None", "Gold", "Energy", "Gem1", "Gem2", "Gem3", "Gem4", "Life", "Star"};
}

// The claw: steering, the descent until its trigger is touched, the arms, the way back up.
class ClawController : public tq::Component {
public:
    TQ_TYPE_NAME("ClawMachine.ClawController")

    tq::Ref<tq::SceneObject> pullButton;
    tq::Ref<tq::SceneObject> clawMoveButtonL, clawMoveButtonR;
    tq::Ref<tq::SceneObject> clawInside;  // the grip area: a 2D trigger tagged "clawInside", off while not up
    tq::Ref<tq::SceneObject> clawArmL, clawArmR;
    int xMinValue = 0, xMaxValue = 0;
    float startPositionY = 0;
    std::string moveDirection;
    bool isPull = false;
    bool isClawMoving = false;

    static constexpr float kStepX = 10;     // per frame while a move button is held
    static constexpr float kStepY = 7;      // per 0.01 s of game time going down or up
    static constexpr int kArmSteps = 45;    // one degree each, 0.01 s of game time apart
    static constexpr double kStepWait = 0.01;

    void OnFirstFrame() override;
    void Update() override;
    void OnTouchBegin2D(tq::Shape2D& other) override;

    void ControlButtons(std::string direction);
    void ControlButtonPointUp();
    void PullingReward();
    tq::Routine ClawVerticalMovement(bool isGoingDown);
    tq::Routine ClawArmsRoutine(bool isOpenning);
    void ClawControlButtonsSettings(bool isActive);
    void ActivateInSideCollider(bool isActive);
    void ClawPositionReset();

    static void Bind(tq::ClassBinder<ClawController>& b);
};

// On each prize: counted once while it lies in the claw once the claw is back up.
class Reward : public tq::Component {
public:
    TQ_TYPE_NAME("ClawMachine.Reward")
    MiniGameController::RewardEnum rewardType = MiniGameController::RewardEnum::None;
    bool collisitonDetected = false;

    void OnTouchBegin2D(tq::Shape2D& other) override { Count(other); }
    void OnTouchStay2D(tq::Shape2D& other) override { Count(other); }

    static void Bind(tq::ClassBinder<Reward>& b) {
        b.Field("rewardType", &Reward::rewardType);
        b.Field("collisitonDetected", &Reward::collisitonDetected);
    }

private:
    void Count(tq::Shape2D& other);
};

// One popup row: the icon and the units of one kind.
using PopupRewardItem = MiniGameFrame::PopupRewardItem<"ClawMachine.PopupRewardItem">;

// The profile bar: element i shows while kind i can be thrown in (maxCount above 0).
class UIProfileController : public tq::Component {
public:
    TQ_TYPE_NAME("ClawMachine.UIProfileController")
    std::vector<tq::Ref<tq::SceneObject>> UIProfileElements;

    void OnFirstFrame() override { SetActiveElements(); }
    void SetActiveElements();

    static void Bind(tq::ClassBinder<UIProfileController>& b) {
        b.Field("UIProfileElements", &UIProfileController::UIProfileElements);
        b.Operation("SetActiveElements", &UIProfileController::SetActiveElements);
    }
};

// A hold-to-move control: pressing calls onPress, releasing onRelease (the scene binds them
// to the claw's ControlButtons and ControlButtonPointUp). While the object's image does not catch
// touches, presses are ignored. Tap() is a short hold of tapSeconds of game time, for a click
// (the terminal view's buttons, which only click).
class HoldButton : public tq::Component, public tq::PointerHandler {
public:
    TQ_TYPE_NAME("ClawMachine.HoldButton")
    tq::UiEvent<> onPress;
    tq::UiEvent<> onRelease;
    float tapSeconds = 0.25f;

    void OnPress(tq::PointerEvent& e) override;
    void OnRelease(tq::PointerEvent& e) override;
    void Hold();
    void Release();
    void Tap();

    static void Bind(tq::ClassBinder<HoldButton>& b) {
        b.Field("onPress", &HoldButton::onPress);
        b.Field("onRelease", &HoldButton::onRelease);
        b.Field("tapSeconds", &HoldButton::tapSeconds);
        b.Operation("Hold", &HoldButton::Hold);
        b.Operation("Release", &HoldButton::Release);
        b.Operation("Tap", &HoldButton::Tap);
    }

private:
    bool CatchesTouches() const;
    tq::Routine ReleaseLater(double seconds);
    int tapRoutine_ = -1;
};

}  // namespace ClawMachine
