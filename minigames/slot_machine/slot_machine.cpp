/*
 * Plays a pull of the reels and pays for three equal symbols. CheckResults decides whether the
 * pull is steered, and SpinSlots charges for it and starts the reels; each Column then steps in
 * its own routine, reading nextSlotSelected and nextSlotIndex from the controller. Update polls
 * the reels and, once all rest, compares their currentSlot values, which leads either to the popup
 * and GiveReward or straight back to enabled buttons. The steering fields must therefore be set
 * before the reels start, and a reel must record its position before it reports itself stopped.
 */
#include "minigames/slot_machine/slot_machine.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/scene_file.h"

namespace SlotMachine {

TQ_REGISTER(MiniGameController);
TQ_REGISTER(Column);
TQ_REGISTER(UIProfileController);

namespace {
constexpr const char* kSceneName = "SlotMachine";

// The steering counts whole cycles of seven positions, so a machine with another number of slot
// types would pay a type the reels do not show; the reel watch needs all three reels.
const bool kContentRule = tq::RegisterContentValidator(
    "SlotMachine.MiniGameController", [](const tq::Component& c, std::vector<tq::ContentProblem>& problems) {
        // The rule is registered under this class's name, which is what the cast relies on.
        // Problems are collected in the list, so one check can report several.
        const auto& m = static_cast<const MiniGameController&>(c);
        if (m.SlotTypes.size() != static_cast<std::size_t>(MiniGameController::kSlotTypeCount))
            problems.push_back({"SlotTypes", "the reels have " + std::to_string(MiniGameController::kSlotTypeCount) +
                                                 " positions, so the machine needs exactly " +
                                                 std::to_string(MiniGameController::kSlotTypeCount) + " slot types; found " +
                                                 std::to_string(m.SlotTypes.size())});
        if (m.rows.size() != static_cast<std::size_t>(MiniGameController::kReelCount))
            problems.push_back({"rows", "the machine needs exactly " + std::to_string(MiniGameController::kReelCount) +
                                            " reels; found " + std::to_string(m.rows.size())});
        for (std::size_t i = 0; i < m.rows.size(); ++i)
            if (!m.rows[i]) problems.push_back({"rows", "reel " + std::to_string(i) + " is not set"});
    });
}  // namespace

tq::Ref<MiniGameController> MiniGameController::_ins;

MiniGameController* MiniGameController::ins() { return MiniGameFrame::InstanceOf(_ins); }

void MiniGameController::OnCreate() {
    MiniGameFrame::TakeInstanceSlot(_ins, this);
    frame.Main().previous = frame.Main().total;
    frame.ShowMain();
    if (priceText) priceText->SetText(std::to_string(pullCost));
    GetPlayerProgress();
    if (showRewardListTable) RewardTableSettings();
}

void MiniGameController::CheckResults() {
    // The buttons stay off until ActivatePullButtons, which runs after a losing spin or once a
    // reward has been given.
    if (pullHandle) pullHandle->SetInteractable(false);
    if (pullButton) pullButton->SetInteractable(false);
    rewardSelected = false;
    const int r = engine().random().Range(0, 100);
    // The draw is 0 to 99, so a chanceRatio of 30 steers on 0 to 29, 100 steers every pull and 0
    // none.
    if (r < chanceRatio) {
        engine().log().Info("Give certanly a reward and select reward type acording to percentage from reward list.");
        nextSlotSelected = true;
        SelectReward();
    } else {
        engine().log().Info("Here there is a still a change to give reward but it is not certain.");
        nextSlotSelected = false;
        SpinSlots();
    }
}

void MiniGameController::SelectReward() {
    // The index has to be chosen before SpinSlots, since each reel takes its target from it when
    // its routine begins.
    nextSlotIndex = MiniGameFrame::PickByChance(
        SlotTypes, [](const MultiDimensionalArray& s) { return s.rewardChance; }, MiniGameFrame::DrawChance(engine()),
        nextSlotIndex);
    SpinSlots();
}

void MiniGameController::SpinSlots() {
    if (!frame.CanPay(engine(), pullCost)) return;
    // Checked before the fee is taken, so a pull while a reel still turns costs nothing.
    for (const auto& reel : rows)
        if (reel && !reel->ColumnStopped()) return;
    frame.Main().total -= pullCost;  // previous stays where the last count-up left it
    UpdatePlayerProgress();
    gameStarted = true;
    for (int i = 0; i < kReelCount; ++i)
        if (const tq::Ref<Column>* reel = MiniGameFrame::EntryAt(rows, i); reel != nullptr && *reel) (*reel)->StartRotating();
}

void MiniGameController::Update() {
    if (!gameStarted) return;
    if (rows.size() < static_cast<std::size_t>(kReelCount)) return;
    for (int i = 0; i < kReelCount; ++i)
        if (!rows[static_cast<std::size_t>(i)] || !rows[static_cast<std::size_t>(i)]->ColumnStopped()) return;
    // Cleared before the result is handled, so a spin is judged once although Update keeps
    // running.
    gameStarted = false;
    const int a = rows[0]->currentSlot, b = rows[1]->currentSlot, c = rows[2]->currentSlot;
    if (a == b && b == c) {
        // An unsteered spin can match too, while nextSlotIndex still holds an older value; taking
        // the index from the reels makes the popup and GiveReward use the symbol shown.
        nextSlotIndex = a;
        StartRoutine(RewardPopup(nextSlotIndex));
    } else {
        ActivatePullButtons();
    }
}

void MiniGameController::ActivatePullButtons() {
    if (pullHandle) pullHandle->SetInteractable(true);
    if (pullButton) pullButton->SetInteractable(true);
}

void MiniGameController::RewardTableSettings() {
    if (rewardTablePanel) rewardTablePanel->SetActiveFlag(true);
    for (std::size_t i = 0; i < SlotTypes.size(); ++i) {
        RewarTable* row = MiniGameFrame::EntryAt(RewardListTable, static_cast<int>(i));
        if (row == nullptr) break;  // fewer rows than slot types: the rest have no row to fill
        const MultiDimensionalArray& type = SlotTypes[i];
        for (const auto& image : row->rewardImages)
            if (image) image->sprite = type.slotIcon;
        if (row->rewardText) row->rewardText->SetText("=" + std::to_string(type.rewardValue));
        // A category other than Diamond or Coin leaves the row's icon unchanged.
        if (row->rewardCurrencyIcon) {
            if (type.rewardCategory == RewardEnum::Diamond) row->rewardCurrencyIcon->sprite = rewardIconDiamond;
            else if (type.rewardCategory == RewardEnum::Coin) row->rewardCurrencyIcon->sprite = rewardIconGold;
        }
    }
}

tq::Routine MiniGameController::RewardPopup(int /*rewardIndex*/) {
    // The parameter is ignored; after the wait the type is read from nextSlotIndex, the same field
    // GiveReward pays by.
    co_await tq::WaitForRealSeconds(seconds);
    if (const MultiDimensionalArray* type = MiniGameFrame::EntryAt(SlotTypes, nextSlotIndex)) {
        if (rewardImagePopup) {
            if (type->rewardCategory == RewardEnum::Diamond) rewardImagePopup->sprite = rewardIconDiamond;
            else if (type->rewardCategory == RewardEnum::Coin) rewardImagePopup->sprite = rewardIconGold;
        }
        if (rewardTextPopup) rewardTextPopup->SetText(std::to_string(type->rewardValue));
    }
    if (frame.popupPanel) frame.popupPanel->SetActiveFlag(true);
}

void MiniGameController::ClaimReward() {
    if (frame.popupPanel) frame.popupPanel->SetActiveFlag(false);
    GiveReward();
}

void MiniGameController::GiveReward() {
    const MultiDimensionalArray* type = MiniGameFrame::EntryAt(SlotTypes, nextSlotIndex);
    // A missing slot type or a reward that Pay refuses only logs a warning; the claim still
    // finishes and the buttons come back, so the machine stays playable.
    if (type == nullptr || !frame.Pay(type->rewardCategory, type->rewardValue))
        engine().log().Warning(MiniGameFrame::kNoCategoryForSlot + std::to_string(nextSlotIndex));
    frame.FinishClaim(*this);  // the machine has no confetti
    ActivatePullButtons();
}

void MiniGameController::UnloadMiniGame() { StartRoutine(UnloadActiveScene()); }
void MiniGameController::UnloadMiniGameWithAd() { StartRoutine(UnloadActiveScene()); }

tq::Routine MiniGameController::UnloadActiveScene() {
    MiniGameFrame::LeaveOptions options;
    options.logFirst = "Unloading Scene";
    return MiniGameFrame::LeaveRoutine(engine(), kSceneName, options);
}

void MiniGameController::Bind(tq::ClassBinder<MiniGameController>& b) {
    b.OnePerObject();
    b.Field("SlotTypes", &MiniGameController::SlotTypes);
    b.Field("showRewardListTable", &MiniGameController::showRewardListTable);
    b.Field("rewardTablePanel", &MiniGameController::rewardTablePanel);
    b.Field("RewardListTable", &MiniGameController::RewardListTable);
    b.Field("pullCost", &MiniGameController::pullCost);
    b.Field("chanceRatio", &MiniGameController::chanceRatio);
    b.Field("rows", &MiniGameController::rows);
    b.Field("rewardIconGold", &MiniGameController::rewardIconGold);
    b.Field("rewardIconDiamond", &MiniGameController::rewardIconDiamond);
    b.Field("priceText", &MiniGameController::priceText);
    b.Field("rewardTextPopup", &MiniGameController::rewardTextPopup);
    b.Field("rewardImagePopup", &MiniGameController::rewardImagePopup);
    b.Field("pullButton", &MiniGameController::pullButton);
    b.Field("pullHandle", &MiniGameController::pullHandle);
    MiniGameFrame::ControllerFrame::Bind(b, &MiniGameController::frame, kFrame);
    b.Field("nextSlotIndex", &MiniGameController::nextSlotIndex);
    b.Field("nextSlotSelected", &MiniGameController::nextSlotSelected);
    b.Field("rewardSelected", &MiniGameController::rewardSelected);
    b.Field("gameStarted", &MiniGameController::gameStarted);
    b.Property("NextSlotIndex", &MiniGameController::NextSlotIndex);
    b.Property("NextSlotSelected", &MiniGameController::NextSlotSelected);
    b.Operation("CheckResults", &MiniGameController::CheckResults);
    b.Operation("SelectReward", &MiniGameController::SelectReward);
    b.Operation("SpinSlots", &MiniGameController::SpinSlots);
    b.Operation("ActivatePullButtons", &MiniGameController::ActivatePullButtons);
    b.Operation("RewardTableSettings", &MiniGameController::RewardTableSettings);
    b.Operation("ClaimReward", &MiniGameController::ClaimReward);
    b.Operation("GiveReward", &MiniGameController::GiveReward);
    b.Operation("DoubleReward", &MiniGameController::DoubleReward);
    b.Operation("CallRewardedAd", &MiniGameController::CallRewardedAd);
    b.Operation("UnloadMiniGame", &MiniGameController::UnloadMiniGame);
    b.Operation("UnloadMiniGameWithAd", &MiniGameController::UnloadMiniGameWithAd);
    b.Operation("GetPlayerProgress", &MiniGameController::GetPlayerProgress);
    b.Operation("UpdatePlayerProgress", &MiniGameController::UpdatePlayerProgress);
}

// ---- reels

void Column::OnFirstFrame() {
    MiniGameController* m = MiniGameController::ins();
    if (m == nullptr) return;
    // Image i must carry slot type i, because Update and GiveReward treat a reel's position as an
    // index into SlotTypes. A reel with fewer images than types fills those it has.
    for (std::size_t i = 0; i < m->SlotTypes.size(); ++i) {
        const tq::Ref<tq::Image>* image = MiniGameFrame::EntryAt(rowImages, static_cast<int>(i));
        if (image == nullptr) break;
        if (*image) (*image)->sprite = m->SlotTypes[i].slotIcon;
    }
}

void Column::StartRotating() {
    cellCount = 0;
    // Used only for the whole laps of a steered spin; an unsteered one draws its own step count in
    // RotateRoutine.
    randomShiftCount = engine().random().Range(minShiftCount, maxShiftCount);
    // Cleared here and not in the routine, so the next Update cannot take the spin for finished
    // before the reel has moved.
    columnStopped = false;
    timeInternal = 0.1f;
    StartRoutine(RotateRoutine());
}

// With 150 per row, -300 becomes -450 and -900 becomes 0. The test is exact, so the strip must
// stand on whole multiples of the row height: started at -10 it would reach -910, which is not 6
// rows, and run on downwards.
float Column::StepY(float y) { return std::abs(y / yValuePerRow) == 6 ? y + 6 * yValuePerRow : y - yValuePerRow; }

// Positions count downwards, so the sign is turned: -450 / 150 is -3, which gives position 3.
int Column::SlotAt(float y) { return -static_cast<int>(std::nearbyint(y / yValuePerRow)); }

tq::Routine Column::RotateRoutine() {
    MiniGameController* m = MiniGameController::ins();
    const int n = m != nullptr ? static_cast<int>(m->SlotTypes.size()) : 0;
    if (m != nullptr && m->NextSlotSelected() && n > 0) {
        // Adding n keeps the distance positive: from position 5 to type 2 with n = 7 it is 2 - 5 +
        // 7 = 4, stepping through 6, 0, 1 and 2. If the reel already stands on the target, it
        // makes a full lap.
        cellCount = m->NextSlotIndex() - currentSlot + n;
        // Integer division keeps only whole laps, which do not change where the reel lands: a
        // randomShiftCount of 30 gives 7 * (30 / 7) = 28, so 4 + 28 = 32 steps. The n > 0 test
        // above keeps the division defined.
        randomValue = cellCount + n * (randomShiftCount / n);
    } else {
        randomValue = engine().random().Range(minShiftCount, maxShiftCount);
    }
    for (int step = 0; step < randomValue; ++step) {
        const tq::Vec3 p = transform().localPosition();
        transform().SetLocalPosition(tq::Vec3(p.x, StepY(p.y), 0));
        co_await tq::WaitForRealSeconds(timeInternal);
    }
    // Read back from the strip, not from the step count. The next steered spin measures from
    // currentSlot, so it has to agree with where the strip stands, also before the first spin.
    currentSlot = SlotAt(transform().localPosition().y);
    columnStopped = true;
}

// ---- profile bar

void UIProfileController::SetActiveElements() {
    // With no controller present the bar is not touched; otherwise it gets the slot types and the
    // field that holds their category.
    if (MiniGameController* game = MiniGameController::ins())
        bar.SetActiveElements(game->SlotTypes, &MiniGameController::MultiDimensionalArray::rewardCategory);
}

}  // namespace SlotMachine
