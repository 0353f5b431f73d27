/*
 * Builds the wheel's pieces, spins the wheel and pays for the piece it rests on. TurnWheel takes
 * the fee and fixes the target angle up front; TurnRoutine only animates towards it and reduces it
 * to startAngle, which GiveAwardByAngle turns into the rewardIndex that RewardPopup and
 * ClaimReward use. Piece order therefore ties together PiecesOfWheel, sectorsAngles and the cases
 * of PieceForAngle. PieceObject, Stopper and UIProfileController reach the controller's table
 * through the shared instance, which OnCreate fills.
 */
#include "minigames/prize_wheel/prize_wheel.h"

#include <cmath>

#include "engine/engine.h"

namespace FortuneWheel {

TQ_REGISTER(MiniGameController);
TQ_REGISTER(PieceObject);
TQ_REGISTER(Stopper);
TQ_REGISTER(UIProfileController);

namespace {
constexpr const char* kSceneName = "LuckyWheel";
constexpr const char* kAreaTag = "    ";
constexpr const char* kPinTag = "PinPoint";
}  // namespace

tq::Ref<MiniGameController> MiniGameController::_ins;

MiniGameController* MiniGameController::ins() { return MiniGameFrame::InstanceOf(_ins); }

void MiniGameController::OnCreate() {
    // The slot is taken first because PieceObject::SetValues finds the wheel's table through
    // ins(); without it a piece would log an error and stay undressed.
    MiniGameFrame::TakeInstanceSlot(_ins, this);
    frame.Main().previous = frame.Main().total;
    frame.ShowMain();
    if (turnCostText) turnCostText->SetText(std::to_string(turnCost));
    GetPlayerProgress();
    CreateWheel();
}

void MiniGameController::CreateWheel() {
    if (!pieceTemplate || !wheelParent) {
        engine().log().Error("FortuneWheel.MiniGameController on " + object().Path() +
                             ": pieceTemplate or wheelParent is not set; no wheel built");
        return;
    }
    MiniGameFrame::LayOutWheelPieces<PieceObject>(*pieceTemplate, *wheelParent, PiecesOfWheel.size());
}

void PieceObject::SetValues(int pieceNo) {
    // Stored before the lookup, as Stopper later uses index to find the same entry. With no
    // controller or no such entry the piece is left undressed.
    index = pieceNo;
    MiniGameController* c = MiniGameController::ins();
    MiniGameController::PieceFeatures* entry = c != nullptr ? MiniGameFrame::EntryAt(c->PiecesOfWheel, pieceNo) : nullptr;
    if (entry == nullptr) {
        engine().log().Error("FortuneWheel.PieceObject: no piece " + std::to_string(pieceNo) + " in the wheel's table");
        return;
    }
    MiniGameFrame::DressWheelPiece(*this, *entry, pieceNo, c->useCustomBackgrounds, c->CustomBackgrounds, c->categoryIcons);
}

void MiniGameController::TurnWheel() {
    if (turnButton) turnButton->SetInteractable(false);
    if (!frame.CanPay(engine(), turnCost)) return;
    if (isStarted) return;  // one spin at a time (a press from code while the wheel turns)
    frame.Charge(turnCost);
    UpdateRewardAmount();
    randomChange = engine().random().Range(0, 3);
    currentLerpRotationTime = 0;
    if (firstSpin) {
        // Piece 6 belongs to rest angle 0, the default startAngle, so the header begins with it;
        // from then on Stopper changes it as pieces pass.
        if (const PieceFeatures* e = MiniGameFrame::EntryAt(PiecesOfWheel, 6)) {
            if (rewardImageHeader) rewardImageHeader->sprite = e->rewardIcon;
            if (rewardTextHeader) rewardTextHeader->SetText(std::to_string(e->rewardAmount));
        }
        if (rewardImageHeader) rewardImageHeader->object().SetActiveFlag(true);
        if (rewardTextHeader) rewardTextHeader->object().SetActiveFlag(true);
        firstSpin = false;
    }
    const int turns = engine().random().Range(5, 8);
    // Either way the result is an index into sectorsAngles, but GetRewardIndex counts over
    // PiecesOfWheel, so the two tables need the same order and length.
    const int result =
        controlResultReward ? GetRewardIndex() : engine().random().Range(0, static_cast<int>(sectorsAngles.size()));
    const float* angle = MiniGameFrame::EntryAt(sectorsAngles, result);
    // The whole turns vanish again in the fmod at the end of the spin. With result 1 and 5 turns
    // this is -135 - 1800 = -1935, and fmod(-1935, 360) gives -135 back. An index beyond
    // sectorsAngles falls back to 0, the angle of piece 6.
    finalAngle = (angle != nullptr ? *angle : 0.0f) - 360.0f * static_cast<float>(turns);
    isStarted = true;
    StartRoutine(TurnRoutine());
}

void MiniGameController::ClaimTurnCost() {
    frame.Main().total -= turnCost;
    UpdateRewardAmount();
}

// Picks the first piece whose cumulative threshold reaches the draw, so thresholds must rise in
// wheel order. With 10, 30, 100 a draw of 10 gives piece 0 and 11 gives piece 1. The loop does not
// break; rewardSelected keeps later pieces from replacing the first. If no threshold reaches the
// draw, the index of the previous pick is returned.
int MiniGameController::GetRewardIndex() {
    const int r = MiniGameFrame::DrawChance(engine());
    for (std::size_t i = 0; i < PiecesOfWheel.size(); ++i) {
        if (PiecesOfWheel[i].rewardChance >= r && !rewardSelected) {
            selectedRewardIndex = static_cast<int>(i);
            rewardSelected = true;
        }
    }
    rewardSelected = false;
    return selectedRewardIndex;
}

// Both curves run from 0 at a = 0 to 1 at a = 1. Halfway, the quintic gives 0.125 * (0.5 * (3 -
// 15) + 10) = 0.5, while the quadratic is already at 1 - 0.25 = 0.75.
float MiniGameController::Ease(int choice, float a) {
    if (choice == 1 || choice == 2) return a * a * a * (a * (6 * a - 15) + 10);
    return 1 - (1 - a) * (1 - a);
}

tq::Routine MiniGameController::TurnRoutine() {
    for (;;) {
        if (!isStarted) co_return;
        // A duration of zero or less counts as a completed spin, which avoids the division and
        // puts the wheel at finalAngle at once.
        const float a = maxLerpRotationTime > 0 ? currentLerpRotationTime / maxLerpRotationTime : 1.0f;
        float e = Ease(randomChange, a);
        e = e < 0 ? 0 : (e > 1 ? 1 : e);
        if (wheelParent) wheelParent->transform().SetRotationAngles(tq::Vec3(0, 0, startAngle + (finalAngle - startAngle) * e));
        currentLerpRotationTime += 2 * engine().time().RealFrameTime();
        if (currentLerpRotationTime > maxLerpRotationTime) {
            currentLerpRotationTime = maxLerpRotationTime;
            isStarted = false;
            // fmod keeps the sign, so the negative targets end up above -360 and at most 0, the
            // form PieceForAngle expects. This must precede GiveAwardByAngle, which reads
            // startAngle, and it is also where the next spin begins.
            startAngle = std::fmod(finalAngle, 360.0f);
            GiveAwardByAngle();
        }
        co_await tq::WaitForRealSeconds(0.005);
    }
}

// The cast drops the fraction, so -135.9 still counts as -135. Piece 6 has two cases because its
// -360 comes out of fmod as 0.
int MiniGameController::PieceForAngle(float angle) {
    switch (static_cast<int>(angle)) {
        case -90: return 0;
        case -135: return 1;
        case -180: return 2;
        case -225: return 3;
        case -270: return 4;
        case -315: return 5;
        case -360:
        case 0: return 6;
        case -45: return 7;
        default: return -1;
    }
}

void MiniGameController::GiveAwardByAngle() {
    const int piece = PieceForAngle(startAngle);
    if (piece < 0) {
        engine().log().Info(MiniGameFrame::kNoRewardForAngle);
        return;
    }
    rewardIndex = piece;
    StartRoutine(RewardPopup(rewardIndex));
}

tq::Routine MiniGameController::RewardPopup(int index) {
    co_await tq::WaitForRealSeconds(0.1);
    if (const PieceFeatures* e = MiniGameFrame::EntryAt(PiecesOfWheel, index)) {
        if (rewardImagePopup) rewardImagePopup->sprite = e->rewardIcon;
        if (rewardTextPopup) rewardTextPopup->SetText(std::to_string(e->rewardAmount));
    }
    if (frame.popupPanel) frame.popupPanel->SetActiveFlag(true);
}

void MiniGameController::ClaimReward() {
    const PieceFeatures* e = MiniGameFrame::EntryAt(PiecesOfWheel, rewardIndex);
    if (frame.popupPanel) frame.popupPanel->SetActiveFlag(false);
    // A missing entry and a reward that Pay refuses end in the same log line; the button and
    // FinishClaim still follow, so the game goes on.
    if (e == nullptr || !frame.Pay(e->rewardCategory, e->rewardAmount)) engine().log().Info(MiniGameFrame::kNoRewardForAngle);
    if (turnButton) turnButton->SetInteractable(true);
    frame.FinishClaim(*this, e != nullptr ? &e->confetiIcon : nullptr);
}

void MiniGameController::UnloadMiniGame() { StartRoutine(UnloadActiveScene()); }
void MiniGameController::UnloadMiniGameWithAd() { StartRoutine(UnloadActiveScene()); }

tq::Routine MiniGameController::UnloadActiveScene() { return MiniGameFrame::LeaveRoutine(engine(), kSceneName); }

void MiniGameController::Bind(tq::ClassBinder<MiniGameController>& b) {
    b.OnePerObject();
    MiniGameFrame::ControllerFrame::Bind(b, &MiniGameController::frame, kFrame);
    b.Field("turnCostText", &MiniGameController::turnCostText);
    b.Field("PiecesOfWheel", &MiniGameController::PiecesOfWheel);
    b.Field("wheelParent", &MiniGameController::wheelParent);
    b.Field("pieceTemplate", &MiniGameController::pieceTemplate);
    b.Field("CustomBackgrounds", &MiniGameController::CustomBackgrounds);
    b.Field("categoryIcons", &MiniGameController::categoryIcons);
    b.Field("turnCost", &MiniGameController::turnCost);
    b.Field("controlResultReward", &MiniGameController::controlResultReward);
    b.Field("useCustomBackgrounds", &MiniGameController::useCustomBackgrounds);
    b.Field("turnButton", &MiniGameController::turnButton);
    b.Field("rewardImageHeader", &MiniGameController::rewardImageHeader);
    b.Field("rewardTextHeader", &MiniGameController::rewardTextHeader);
    b.Field("rewardImagePopup", &MiniGameController::rewardImagePopup);
    b.Field("rewardTextPopup", &MiniGameController::rewardTextPopup);
    // PieceForAngle has its own fixed cases, so an angle put here whose whole degrees are not
    // among them ends the spin without a popup.
    b.Field("sectorsAngles", &MiniGameController::sectorsAngles);
    b.Field("startAngle", &MiniGameController::startAngle);
    b.Field("finalAngle", &MiniGameController::finalAngle);
    b.Field("currentLerpRotationTime", &MiniGameController::currentLerpRotationTime);
    b.Field("maxLerpRotationTime", &MiniGameController::maxLerpRotationTime);
    b.Field("randomChange", &MiniGameController::randomChange);
    b.Field("rewardIndex", &MiniGameController::rewardIndex);
    b.Field("selectedRewardIndex", &MiniGameController::selectedRewardIndex);
    b.Field("rewardSelected", &MiniGameController::rewardSelected);
    b.Field("isStarted", &MiniGameController::isStarted);
    b.Field("firstSpin", &MiniGameController::firstSpin);
    b.Operation("TurnWheel", &MiniGameController::TurnWheel);
    b.Operation("ClaimTurnCost", &MiniGameController::ClaimTurnCost);
    b.Operation("GiveAwardByAngle", &MiniGameController::GiveAwardByAngle);
    b.Operation("CreateWheel", &MiniGameController::CreateWheel);
    b.Operation("ClaimReward", &MiniGameController::ClaimReward);
    b.Operation("DoubleReward", &MiniGameController::DoubleReward);
    b.Operation("CallRewardedAd", &MiniGameController::CallRewardedAd);
    b.Operation("UnloadMiniGame", &MiniGameController::UnloadMiniGame);
    b.Operation("UnloadMiniGameWithAd", &MiniGameController::UnloadMiniGameWithAd);
    b.Operation("GetPlayerProgress", &MiniGameController::GetPlayerProgress);
    b.Operation("UpdateRewardAmount", &MiniGameController::UpdateRewardAmount);
}

// ---- pointer

void Stopper::OnFirstFrame() { anim = ComponentOn<tq::AnimationStates>(); }

void Stopper::OnTouchBegin2D(tq::Shape2D& other) {
    if (other.tag() != kAreaTag) return;
    // The flag goes up before the piece lookup, so the pointer reacts to an area even when no
    // piece is found; leaving a pin takes it down again.
    if (anim) anim->SetFlag("isPlay", true);
    tq::SceneObject* parent = other.object().parent();
    auto* piece = parent != nullptr ? parent->ComponentOn<PieceObject>() : nullptr;
    MiniGameController* c = MiniGameController::ins();
    if (piece == nullptr || c == nullptr) return;
    if (const auto* e = MiniGameFrame::EntryAt(c->PiecesOfWheel, piece->index)) {
        if (c->rewardImageHeader) c->rewardImageHeader->sprite = e->rewardIcon;
        if (c->rewardTextHeader) c->rewardTextHeader->SetText(std::to_string(e->rewardAmount));
    }
}

void Stopper::OnTouchEnd2D(tq::Shape2D& other) {
    if (other.tag() == kPinTag && anim) anim->SetFlag("isPlay", false);
}

// ---- profile bar

void UIProfileController::SetActiveElements() {
    // Without a controller the bar is left as it is. The member pointer tells the bar which field
    // of an entry holds the category.
    if (MiniGameController* game = MiniGameController::ins())
        bar.SetActiveElements(game->PiecesOfWheel, &MiniGameController::PieceFeatures::rewardCategory);
}

}  // namespace FortuneWheel
