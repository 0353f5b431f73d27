#pragma once
// The slot machine mini-game (scene "SlotMachine"): three reels pulled for a coin fee. A pull is a
// sure win with chanceRatio percent: then a slot type is chosen by the chance pick and every reel
// is steered to stop on it; otherwise the reels stop at random and pay only when they match. Three
// equal positions open a popup with that slot type's coin or diamond reward. The machine keeps its
// own purse ("totalCoin", "totalDiamond"). Totals, count-up, double, the rewarded-ad hook, the
// profile bar and leaving are the mini-game frame's (minigames/common).
//
// Reel geometry: a reel strip stands at local y = -150 x p at position p (0 to 6); a step moves it
// one position down (y - 150), the step from position 6 back to 0 (y + 900). Position p shows slot
// type p, so the steering lands on the chosen type only with exactly seven slot types: the content
// check reports a machine with another count.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "minigames/common/controller_frame.h"
#include "minigames/common/mini_game_frame.h"
#include "minigames/common/mini_game_profile_bar.h"

namespace SlotMachine {

class Column;

class MiniGameController : public tq::Component {
public:
    TQ_TYPE_NAME("SlotMachine.MiniGameController")

    // Positions of a reel strip, one per slot type.
    static constexpr int kSlotTypeCount = 7;
    static constexpr int kReelCount = 3;

    enum class RewardEnum { None = 0, Coin = 1, Diamond = 2 };
    friend std::vector<std::string> EnumNamesOf(RewardEnum*) { return {"None", "Coin", "Diamond"}; }

    // One slot type (symbol) and its reward.
    struct MultiDimensionalArray {
        TQ_TYPE_NAME("SlotMachine.MultiDimensionalArray")
        RewardEnum rewardCategory = RewardEnum::None;
        int rewardValue = 0;
        int rewardChance = 0;  // cumulative threshold against a draw 0..99
        std::string slotIcon;
        static void Bind(tq::ClassBinder<MultiDimensionalArray>& b) {
            b.Field("rewardCategory", &MultiDimensionalArray::rewardCategory);
            b.Field("rewardValue", &MultiDimensionalArray::rewardValue);
            b.Field("rewardChance", &MultiDimensionalArray::rewardChance);
            b.Field("slotIcon", &MultiDimensionalArray::slotIcon);
        }
    };

    // One pay-table row.
    struct RewarTable {
        TQ_TYPE_NAME("SlotMachine.RewarTable")
        std::vector<tq::Ref<tq::Image>> rewardImages;  // the symbol three times
        tq::Ref<tq::Text> rewardText;
        tq::Ref<tq::Image> rewardCurrencyIcon;
        static void Bind(tq::ClassBinder<RewarTable>& b) {
            b.Field("rewardImages", &RewarTable::rewardImages);
            b.Field("rewardText", &RewarTable::rewardText);
            b.Field("rewardCurrencyIcon", &RewarTable::rewardCurrencyIcon);
        }
    };

    static tq::Ref<MiniGameController> _ins;
    static MiniGameController* ins();

    // ---- the frame: the machine's own purse (coinString, currentCoin, previousCoin,
    // currentCoinsText and the same for diamonds), rewardMultiplier and popupPanel, bound as this
    // controller's fields; the count-up updates a label only while its total changes
    static constexpr const MiniGameFrame::Currency* kTotals[] = {&MiniGameFrame::Coin, &MiniGameFrame::Diamond};
    static constexpr MiniGameFrame::FrameSetup kFrame{kTotals, {MiniGameFrame::Clock::Real, true}, /*confetti=*/false};
    MiniGameFrame::ControllerFrame frame{kFrame};

    // ---- the machine
    std::vector<MultiDimensionalArray> SlotTypes;
    bool showRewardListTable = false;
    tq::Ref<tq::SceneObject> rewardTablePanel;
    std::vector<RewarTable> RewardListTable;
    int pullCost = 0;
    int chanceRatio = 0;
    std::vector<tq::Ref<Column>> rows;
    std::string rewardIconGold, rewardIconDiamond;
    tq::Ref<tq::Text> priceText;
    tq::Ref<tq::Text> rewardTextPopup;
    tq::Ref<tq::Image> rewardImagePopup;
    tq::Ref<tq::Button> pullButton, pullHandle;
    int nextSlotIndex = 0;
    bool nextSlotSelected = false;
    bool rewardSelected = false;
    bool gameStarted = false;
    static constexpr float seconds = 0.5f;  // popup delay, real time

    int NextSlotIndex() const { return nextSlotIndex; }
    bool NextSlotSelected() const { return nextSlotSelected; }

    void OnCreate() override;
    void Update() override;

    void CheckResults();
    void SelectReward();
    void SpinSlots();
    void ActivatePullButtons();
    void RewardTableSettings();
    tq::Routine RewardPopup(int rewardIndex);
    void ClaimReward();
    void GiveReward();
    void UnloadMiniGame();
    void UnloadMiniGameWithAd();
    tq::Routine UnloadActiveScene();

    // ---- the frame's operations
    void GetPlayerProgress() { frame.GetPlayerProgress(*this); }
    void UpdatePlayerProgress() { frame.UpdateTotals(*this); }  // stores the totals and starts the count-up routine
    void DoubleReward() {
        frame.DoubleReward(engine(), [this] { ClaimReward(); });
    }
    void CallRewardedAd() { frame.CallRewardedAd(engine()); }

    static void Bind(tq::ClassBinder<MiniGameController>& b);
};

// One reel.
class Column : public tq::Component {
public:
    TQ_TYPE_NAME("SlotMachine.Column")

    static inline float yValuePerRow = 150;

    std::vector<tq::Ref<tq::Image>> rowImages;  // top to bottom; image i shows slot type i
    int currentSlot = 0;
    int minShiftCount = 0, maxShiftCount = 0;
    int cellCount = 0;
    int randomValue = 0;
    int randomShiftCount = 0;
    float timeInternal = 0.1f;
    bool columnStopped = true;

    bool ColumnStopped() const { return columnStopped; }

    void OnFirstFrame() override;
    void StartRotating();
    tq::Routine RotateRoutine();
    // One step down the strip from local y: position 6 goes back to 0.
    static float StepY(float y);
    // The position a strip's local y stands at: -round(y / 150), halves to the even neighbour.
    static int SlotAt(float y);

    static void Bind(tq::ClassBinder<Column>& b) {
        b.Field("rowImages", &Column::rowImages);
        b.Field("currentSlot", &Column::currentSlot);
        b.Field("minShiftCount", &Column::minShiftCount);
        b.Field("maxShiftCount", &Column::maxShiftCount);
        b.Field("cellCount", &Column::cellCount);
        b.Field("randomValue", &Column::randomValue);
        b.Field("randomShiftCount", &Column::randomShiftCount);
        b.Field("timeInternal", &Column::timeInternal);
        b.Field("columnStopped", &Column::columnStopped);
        b.Property("ColumnStopped", &Column::ColumnStopped);
        b.Operation("StartRotating", &Column::StartRotating);
    }
};

// The profile bar's categories; a bar category matches a controller category of the same name.
enum class ProfileRewardEnum {
    None = 0,
    Coin = 1,
    Diamond = 2,
    Energy = 3,
    Life = 4,
    Gem1 = 5,
    Gem2 = 6,
    Gem3 = 7,
    Gem4 = 8,
    Money = 9
};
inline std::vector<std::string> EnumNamesOf(ProfileRewardEnum*) {
    return {"None", "Coin", "Diamond", "Energy", "Life", "Gem1", "Gem2", "Gem3", "Gem4", "Money"};
}

// The profile bar: shows only the currencies the machine's slot types can pay.
class UIProfileController : public tq::Component {
public:
    TQ_TYPE_NAME("SlotMachine.UIProfileController")
    using Bar = MiniGameFrame::ProfileBar<ProfileRewardEnum, "SlotMachine.MultiDimensional">;
    using RewardEnum = Bar::RewardEnum;

    Bar bar;  // UIProfileElements

    void OnFirstFrame() override { SetActiveElements(); }
    void SetActiveElements();
    void FindThatElement(RewardEnum type) { bar.FindThatElement(type); }

    static void Bind(tq::ClassBinder<UIProfileController>& b) { Bar::Bind(b, &UIProfileController::bar, true); }
};

}  // namespace SlotMachine
