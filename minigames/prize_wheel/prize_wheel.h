#pragma once
// The prize wheel mini-game (scene "LuckyWheel"): an eight-piece wheel spun for a gold fee. The
// wheel turns five to seven full turns on an easing curve in 2.5 s of real time and stops with one
// piece under the pointer; that piece's reward is offered in a popup, to be claimed once or doubled.
// The result is drawn uniformly over the pieces, or by the chance pick over the pieces' cumulative
// thresholds when controlResultReward is set. Totals, count-up, claim, double, the rewarded-ad
// hook, the profile bar and leaving are the mini-game frame's (minigames/common).
//
// Components: MiniGameController (the game), PieceObject (one per piece, copied from a template at
// start), Stopper (the pointer: shows the piece passing it in the header), UIProfileController
// (the profile bar).
#include <string>
#include <vector>

#include "engine/animation_states.h"
#include "engine/component.h"
#include "engine/physics2d.h"
#include "engine/render.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "minigames/common/controller_frame.h"
#include "minigames/common/mini_game_frame.h"
#include "minigames/common/mini_game_profile_bar.h"
#include "minigames/common/wheel_pieces.h"

namespace FortuneWheel {

class MiniGameController : public tq::Component {
public:
    TQ_TYPE_NAME("FortuneWheel.MiniGameController")

    enum class RewardEnum { None = 0, Gold = 1, Life = 2, Energy = 3, Gem1 = 4, Gem2 = 5, Gem3 = 6, Gem4 = 7, Money = 8 };
    friend std::vector<std::string> EnumNamesOf(RewardEnum*) {
        return {"None", "Gold", "Life", "Energy", "Gem1", "Gem2", "Gem3", "Gem4", "Money"};
    }

    // One piece of the wheel, in wheel order.
    struct PieceFeatures {
        TQ_TYPE_NAME("FortuneWheel.PieceFeatures")
        RewardEnum rewardCategory = RewardEnum::None;
        tq::Color backgroundColor{1, 1, 1, 1};
        std::string backgroundSprite;
        std::string rewardIcon;  // filled at start from categoryIcons
        int rewardAmount = 0;
        int rewardChance = 0;  // cumulative threshold against a draw 0..99
        std::string confetiIcon;
        static void Bind(tq::ClassBinder<PieceFeatures>& b) {
            b.Field("rewardCategory", &PieceFeatures::rewardCategory);
            b.Field("backgroundColor", &PieceFeatures::backgroundColor);
            b.Field("backgroundSprite", &PieceFeatures::backgroundSprite);
            b.Field("rewardIcon", &PieceFeatures::rewardIcon);
            b.Field("rewardAmount", &PieceFeatures::rewardAmount);
            b.Field("rewardChance", &PieceFeatures::rewardChance);
            b.Field("confetiIcon", &PieceFeatures::confetiIcon);
        }
    };

    using CategoryIcons = MiniGameFrame::CategoryIcon<RewardEnum, "FortuneWheel.CategoryIcons">;

    // ---- shared instance
    static tq::Ref<MiniGameController> _ins;
    static MiniGameController* ins();

    // ---- the frame: the totals, rewardMultiplier, popupPanel and confetiEffect, bound as this
    // controller's fields
    static constexpr MiniGameFrame::FrameSetup kFrame{MiniGameFrame::kGoldLifeMoneyGems};
    MiniGameFrame::ControllerFrame frame{kFrame};
    tq::Ref<tq::Text> turnCostText;

    // ---- the wheel
    std::vector<PieceFeatures> PiecesOfWheel;
    tq::Ref<tq::SceneObject> wheelParent;
    tq::Ref<tq::SceneObject> pieceTemplate;
    std::vector<std::string> CustomBackgrounds;
    std::vector<CategoryIcons> categoryIcons;
    int turnCost = 0;
    bool controlResultReward = false;
    bool useCustomBackgrounds = false;
    tq::Ref<tq::Button> turnButton;
    tq::Ref<tq::Image> rewardImageHeader;
    tq::Ref<tq::Text> rewardTextHeader;
    tq::Ref<tq::Image> rewardImagePopup;
    tq::Ref<tq::Text> rewardTextPopup;
    std::vector<float> sectorsAngles{-90, -135, -180, -225, -270, -315, -360, -45};
    float startAngle = 0;
    float finalAngle = 0;
    float currentLerpRotationTime = 0;
    float maxLerpRotationTime = 5;
    int randomChange = 0;
    int rewardIndex = 0;
    int selectedRewardIndex = 0;
    bool rewardSelected = false;
    bool isStarted = false;
    bool firstSpin = true;

    void OnCreate() override;

    void TurnWheel();
    void ClaimTurnCost();
    int GetRewardIndex();
    void GiveAwardByAngle();
    void CreateWheel();
    void ClaimReward();
    void UnloadMiniGame();
    void UnloadMiniGameWithAd();

    // ---- the frame's operations
    void GetPlayerProgress() { frame.GetPlayerProgress(*this); }
    void UpdateRewardAmount() { frame.UpdateTotals(*this); }  // stores the totals and starts the count-up routine
    void DoubleReward() {
        frame.DoubleReward(engine(), [this] { ClaimReward(); });
    }
    void CallRewardedAd() { frame.CallRewardedAd(engine()); }

    tq::Routine TurnRoutine();
    tq::Routine RewardPopup(int rewardIndex);
    tq::Routine UnloadActiveScene();

    // The piece won for a rest angle (truncated to whole degrees); -1 when the angle is not a rest angle.
    static int PieceForAngle(float angle);
    // The eased share of the spin for the spin clock's share a: smoother step for choices 1 and 2,
    // a fast start and slow end for choice 0.
    static float Ease(int randomChange, float a);
    static void Bind(tq::ClassBinder<MiniGameController>& b);
};

class PieceObject : public MiniGameFrame::WheelPiece<PieceObject, MiniGameController::RewardEnum> {
public:
    TQ_TYPE_NAME("FortuneWheel.PieceObject")

    // Dresses this piece as entry pieceNo of the controller's table.
    void SetValues(int pieceNo);

    static void Bind(tq::ClassBinder<PieceObject>& b) { BindPiece(b); }
};

// The pointer. Its trigger meets the pieces' areas (tag "    ", children of a piece) and pins
// (tag "PinPoint").
class Stopper : public tq::Component {
public:
    TQ_TYPE_NAME("FortuneWheel.Stopper")
    tq::Ref<tq::AnimationStates> anim;

    void OnFirstFrame() override;
    void OnTouchBegin2D(tq::Shape2D& other) override;
    void OnTouchEnd2D(tq::Shape2D& other) override;

    static void Bind(tq::ClassBinder<Stopper>& b) { b.Field("anim", &Stopper::anim); }
};

// The profile bar's categories; a bar category matches a controller category of the same name.
enum class ProfileRewardEnum { None = 0, Gold = 1, Energy = 2, Life = 3, Gem1 = 4, Gem2 = 5, Gem3 = 6, Gem4 = 7, Money = 8 };
inline std::vector<std::string> EnumNamesOf(ProfileRewardEnum*) {
    return {"None", "Gold", "Energy", "Life", "Gem1", "Gem2", "Gem3", "Gem4", "Money"};
}

// The profile bar: shows only the currencies the wheel's table can pay.
class UIProfileController : public tq::Component {
public:
    TQ_TYPE_NAME("FortuneWheel.UIProfileController")
    using Bar = MiniGameFrame::ProfileBar<ProfileRewardEnum, "FortuneWheel.MultiDimensional">;
    using RewardEnum = Bar::RewardEnum;

    Bar bar;  // UIProfileElements

    void OnFirstFrame() override { SetActiveElements(); }
    void SetActiveElements();
    void FindThatElement(RewardEnum type) { bar.FindThatElement(type); }

    static void Bind(tq::ClassBinder<UIProfileController>& b) { Bar::Bind(b, &UIProfileController::bar, true); }
};

}  // namespace FortuneWheel
