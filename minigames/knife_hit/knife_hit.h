#pragma once
// The knife hit: a wheel of reward pieces turning at 330 degrees per second while a knife waits
// below it. A throw (for playCost gold) sends the knife straight up; it sticks in the first piece
// its trigger touches and turns with the wheel, the wheel brakes in nine steps of 0.3 s (real time)
// and the piece holding the knife is offered in a popup 0.1 s later. The claim pays it into the
// shared stored totals (twice after a double request), and a new knife waits for the next throw.
//
// Scene layout the game expects: pieceTemplate carries a Piece, and its colliders sit on children
// of the piece (the knife takes the touched collider's parent as its new parent); knifeTemplate
// carries a Knife, a trigger collider and a kinematic body so its contacts are reported.
#include <string>
#include <vector>

#include "engine/animation_states.h"
#include "engine/component.h"
#include "engine/physics2d.h"
#include "engine/render.h"
#include "engine/routine.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "minigames/common/controller_frame.h"
#include "minigames/common/mini_game_frame.h"
#include "minigames/common/mini_game_profile_bar.h"
#include "minigames/common/wheel_pieces.h"

namespace HitReward {

class MiniGameController : public tq::Component {
public:
    TQ_TYPE_NAME("HitReward.MiniGameController")

    enum class RewardEnum { None = 0, Gold = 1, Energy = 2, Life = 3, Gem1 = 4, Gem2 = 5, Gem3 = 6, Gem4 = 7, Money = 8 };

    // One piece of the wheel, in wheel order (eight pieces, 45 degrees apart).
    struct MultiDimensionalArray {
        TQ_TYPE_NAME("HitReward.MultiDimensionalArray")
        RewardEnum rewardCategory = RewardEnum::None;
        tq::Color backgroundColor{1, 1, 1, 1};
        std::string backgroundSprite;
        std::string rewardIcon;  // filled at start from rewardCategoryIcons
        int rewardAmount = 0;
        std::string confetiIcon;
        static void Bind(tq::ClassBinder<MultiDimensionalArray>& b) {
            b.Field("rewardCategory", &MultiDimensionalArray::rewardCategory);
            b.Field("backgroundColor", &MultiDimensionalArray::backgroundColor);
            b.Field("backgroundSprite", &MultiDimensionalArray::backgroundSprite);
            b.Field("rewardIcon", &MultiDimensionalArray::rewardIcon);
            b.Field("rewardAmount", &MultiDimensionalArray::rewardAmount);
            b.Field("confetiIcon", &MultiDimensionalArray::confetiIcon);
        }
    };

    using CategoryIcons = MiniGameFrame::CategoryIcon<RewardEnum, "HitReward.CategoryIcons">;

    static tq::Ref<MiniGameController> _ins;
    static MiniGameController* ins();

    // ---- the frame: the totals, rewardMultiplier, popupPanel and confetiEffect, bound as this
    // controller's fields
    static constexpr MiniGameFrame::FrameSetup kFrame{MiniGameFrame::kGoldLifeMoneyGems};
    MiniGameFrame::ControllerFrame frame{kFrame};
    tq::Ref<tq::Text> turnCostText;

    // ---- the wheel and the knife
    std::vector<MultiDimensionalArray> Rewards;
    bool useCustomBackgrounds = false;
    std::vector<std::string> CustomBackgrounds;
    std::vector<CategoryIcons> rewardCategoryIcons;
    tq::Ref<tq::SceneObject> pieceTemplate;
    tq::Ref<tq::SceneObject> knifeTemplate;
    tq::Ref<tq::SceneObject> knifeContainer;
    tq::Ref<tq::SceneObject> wheelParent;
    int playCost = 0;
    tq::Ref<tq::Button> hitButton;
    tq::Ref<tq::Image> rewardImagePopup;
    tq::Ref<tq::Text> rewardTextPopup;
    tq::Ref<tq::SceneObject> WheelTable;
    tq::Ref<tq::AnimationStates> animationHit;
    tq::Ref<tq::SceneObject> knife;
    bool turnWheel = false;
    float turningSpeed = 330;  // degrees per second
    int rewardIndex = 0;

    static constexpr float kFullSpeed = 330;
    static constexpr float kBrakeStep = 40;
    static constexpr double kBrakeWait = 0.3;

    void OnCreate() override;

    void HitReward();
    void ClaimDropCost();
    void CreateWheel();
    void CreateKnife();
    tq::Routine TurnRoutine();
    void PlayHitAnim();
    tq::Routine SlowDown();
    void SlowDownWheel();
    void RewardResults();
    tq::Routine RewardPopup(int rewardIndex);
    void ClaimReward();
    void ResetGame();

    // ---- the frame's operations
    void GetPlayerProgress() { frame.GetPlayerProgress(*this); }
    void UpdateRewardAmount() { frame.UpdateTotals(*this); }  // stores the totals and starts the count-up routine
    void DoubleReward() {
        frame.DoubleReward(engine(), [this] { ClaimReward(); });
    }
    void CallRewardedAd() { frame.CallRewardedAd(engine()); }

    static void Bind(tq::ClassBinder<MiniGameController>& b);
};

inline std::vector<std::string> EnumNamesOf(MiniGameController::RewardEnum*) {
    return {"None", "Gold", "Energy", "Life", "Gem1", "Gem2", "Gem3", "Gem4", "Money"};
}

// One piece of the wheel, dressed from its reward entry.
class Piece : public MiniGameFrame::WheelPiece<Piece, MiniGameController::RewardEnum> {
public:
    TQ_TYPE_NAME("HitReward.Piece")

    void SetValues(int pieceNo);

    static void Bind(tq::ClassBinder<Piece>& b) { BindPiece(b); }
};

// The knife: flies straight up while `move` is set, and sticks in the first piece it touches.
class Knife : public tq::Component {
public:
    TQ_TYPE_NAME("HitReward.Knife")
    float speed = 0.4f;  // world units per step of 0.02 s (real time)
    bool move = true;

    void HitTarget();
    tq::Routine MoveRoutine();
    void OnTouchBegin2D(tq::Shape2D& other) override;

    static void Bind(tq::ClassBinder<Knife>& b) {
        b.Field("speed", &Knife::speed);
        b.Field("move", &Knife::move);
        b.Operation("HitTarget", &Knife::HitTarget);
    }
};

// The profile bar's categories; a bar category matches a controller category of the same name.
enum class ProfileRewardEnum { None = 0, Gold = 1, Energy = 2, Life = 3, Gem1 = 4, Gem2 = 5, Gem3 = 6, Gem4 = 7, Money = 8 };
inline std::vector<std::string> EnumNamesOf(ProfileRewardEnum*) {
    return {"None", "Gold", "Energy", "Life", "Gem1", "Gem2", "Gem3", "Gem4", "Money"};
}

// The profile bar: shows only the currencies the wheel can pay.
class UIProfileController : public tq::Component {
public:
    TQ_TYPE_NAME("HitReward.UIProfileController")
    using Bar = MiniGameFrame::ProfileBar<ProfileRewardEnum, "HitReward.UIProfileController.MultiDimensional">;
    using RewardEnum = Bar::RewardEnum;

    Bar bar;  // UIProfileElements

    void OnFirstFrame() override { SetActiveElements(); }
    void SetActiveElements();
    void FindThatElement(RewardEnum type) { bar.FindThatElement(type); }

    static void Bind(tq::ClassBinder<UIProfileController>& b) { Bar::Bind(b, &UIProfileController::bar, false); }
};

}  // namespace HitReward
