/*
 * Turns a reward wheel, throws a knife at it and pays the entry of the piece where the knife
 * sticks. OnCreate builds the wheel and the first knife, and HitReward charges and launches it.
 * The knife's touch callback hangs it under the piece and starts the braking, which ends in the
 * popup; ClaimReward then pays and prepares the next round. The routines meet through turnWheel
 * and turningSpeed: TurnRoutine turns the wheel by whatever speed SlowDown leaves. Pieces, knife
 * and profile bar reach the controller through ins(), so its OnCreate has to come first. A content
 * validator checks the templates this chain relies on.
 */
#include "minigames/knife_hit/knife_hit.h"

#include "engine/engine.h"
#include "engine/scene_file.h"

namespace HitReward {

TQ_REGISTER(MiniGameController);
TQ_REGISTER(Piece);
TQ_REGISTER(Knife);
TQ_REGISTER(UIProfileController);

tq::Ref<MiniGameController> MiniGameController::_ins;

MiniGameController* MiniGameController::ins() { return MiniGameFrame::InstanceOf(_ins); }

void MiniGameController::OnCreate() {
    // The slot has to be filled before CreateWheel below: Piece::SetValues finds its entry through
    // ins(), and without a controller it stops after storing the index and leaves the piece
    // undressed.
    MiniGameFrame::TakeInstanceSlot(_ins, this);
    frame.Main().previous = frame.Main().total;
    frame.ShowMain();
    MiniGameFrame::SetLabel(turnCostText, std::to_string(playCost));
    if (WheelTable) animationHit = WheelTable->ComponentOn<tq::AnimationStates>();
    GetPlayerProgress();
    CreateWheel();
}

void MiniGameController::CreateWheel() {
    if (!pieceTemplate || !wheelParent) {
        engine().log().Error("HitReward: the wheel needs a piece template and a wheel to hold the pieces");
    } else {
        // Eight entries close the circle, 8 x 45 = 360 degrees; a ninth would lie exactly on top
        // of the first.
        MiniGameFrame::LayOutWheelPieces<Piece>(*pieceTemplate, *wheelParent, Rewards.size());
    }
    StartRoutine(TurnRoutine());
    CreateKnife();
}

void Piece::SetValues(int pieceNo) {
    MiniGameController* game = MiniGameController::ins();
    // Stored before the checks, because RewardResults reads it to learn which entry was hit. A
    // number with no entry in Rewards leaves the piece with its template's look.
    index = pieceNo;
    if (game == nullptr) return;
    MiniGameController::MultiDimensionalArray* entry = MiniGameFrame::EntryAt(game->Rewards, pieceNo);
    if (entry == nullptr) return;
    MiniGameFrame::DressWheelPiece(*this, *entry, pieceNo, game->useCustomBackgrounds, game->CustomBackgrounds,
                                   game->rewardCategoryIcons);
}

void MiniGameController::CreateKnife() {
    if (!knifeTemplate || !knifeContainer) {
        engine().log().Error("HitReward: no knife template or knife container to place a knife in");
        return;
    }
    tq::SceneObject* k =
        engine().CopyObject(*knifeTemplate, tq::Vec3(0, 0, 0), tq::Quat(1, 0, 0, 0), &knifeContainer->transform());
    k->transform().SetLocalPosition(tq::Vec3(0, 0, 0));
    // Kept for the rest of the round: HitReward launches this object, RewardResults looks upward
    // from it for the piece, and ResetGame destroys it.
    knife = k;
}

tq::Routine MiniGameController::TurnRoutine() {
    // Both values are set here, not by the callers, since the last round's braking left the flag
    // false and the speed at or below zero.
    turnWheel = true;
    turningSpeed = kFullSpeed;
    while (turnWheel) {
        // The speed is read afresh on each pass, which is how SlowDown brakes the wheel from
        // outside. At 330 degrees per second a frame of 0.02 s turns it by 6.6 degrees.
        if (wheelParent) wheelParent->transform().Rotate(tq::Vec3(0, 0, turningSpeed * engine().time().RealFrameTime()));
        co_await tq::WaitForRealSeconds(0.01);
    }
}

void MiniGameController::HitReward() {
    if (hitButton) hitButton->SetInteractable(false);
    if (!frame.CanPay(engine(), playCost)) return;
    // The cost leaves the total at the throw, once CanPay has agreed, and not when the knife
    // lands.
    ClaimDropCost();
    if (knife)
        if (auto* k = knife->ComponentOn<Knife>()) k->HitTarget();
}

void MiniGameController::ClaimDropCost() {
    frame.Charge(playCost);
    frame.ShowMain();  // stored with the next claim's count-up
}

void MiniGameController::PlayHitAnim() {
    if (animationHit) animationHit->SetFlag("isKnifeHit", true);
}

void MiniGameController::SlowDownWheel() { StartRoutine(SlowDown()); }

tq::Routine MiniGameController::SlowDown() {
    while (turningSpeed > 0) {
        // From 330 the speed falls through 290, 250, 210, 170, 130, 90, 50 and 10 to -30, where
        // the loop ends: nine waits, 2.7 s in all.
        turningSpeed -= kBrakeStep;
        co_await tq::WaitForRealSeconds(kBrakeWait);
    }
    engine().log().Info("Stopped...");
    // Ends TurnRoutine at its next check. This has to happen before ResetGame starts another one,
    // or two loops would turn the same wheel and double its speed.
    turnWheel = false;
    if (animationHit) animationHit->SetFlag("isKnifeHit", false);
    RewardResults();
}

void MiniGameController::RewardResults() {
    // Works because the knife's touch callback made the knife a child of the touched collider's
    // parent; a knife still under its container normally has no Piece above it.
    Piece* piece = knife ? knife->ComponentAbove<Piece>() : nullptr;
    if (piece == nullptr) {
        // Only a scene whose pieces carry no colliders of their own gets here.
        engine().log().Error("HitReward: the knife is not stuck in a piece; no reward to show");
        return;
    }
    // Remembered for ClaimReward, which runs later from the popup and looks the entry up again by
    // this index.
    rewardIndex = piece->index;
    StartRoutine(RewardPopup(rewardIndex));
}

tq::Routine MiniGameController::RewardPopup(int index) {
    co_await tq::WaitForRealSeconds(0.1);
    // Without an entry the picture and amount stay as they were, but the popup still opens, so the
    // round can be claimed and reset.
    if (const MultiDimensionalArray* entry = MiniGameFrame::EntryAt(Rewards, index)) {
        if (rewardImagePopup) rewardImagePopup->sprite = entry->rewardIcon;
        MiniGameFrame::SetLabel(rewardTextPopup, std::to_string(entry->rewardAmount));
    }
    MiniGameFrame::ShowObject(frame.popupPanel, true);
}

void MiniGameController::ClaimReward() {
    const MultiDimensionalArray* entry = MiniGameFrame::EntryAt(Rewards, rewardIndex);
    MiniGameFrame::ShowObject(frame.popupPanel, false);
    if (entry == nullptr || !frame.Pay(entry->rewardCategory, entry->rewardAmount))
        engine().log().Info(MiniGameFrame::kNoRewardForAngle);
    if (hitButton) hitButton->SetInteractable(true);
    // Runs even when nothing was paid, with a null icon if there is no entry; ResetGame follows in
    // either case, so a failed payment does not hold up the next throw.
    frame.FinishClaim(*this, entry != nullptr ? &entry->confetiIcon : nullptr);
    ResetGame();
}

void MiniGameController::ResetGame() {
    MiniGameFrame::ShowObject(frame.popupPanel, false);
    if (knife) engine().Destroy(knife.get());
    // Emptied before CreateKnife, which may return early when a template or container is absent;
    // HitReward then finds no knife to launch.
    knife.Reset();
    StartRoutine(TurnRoutine());
    CreateKnife();
}

void MiniGameController::Bind(tq::ClassBinder<MiniGameController>& b) {
    // Fields and operations are registered under these strings, which scene data uses, so a
    // renamed member must keep its string here. The round's working state (knife, turnWheel,
    // turningSpeed, rewardIndex) is registered along with the settings.
    b.OnePerObject();
    MiniGameFrame::ControllerFrame::Bind(b, &MiniGameController::frame, kFrame);
    b.Field("turnCostText", &MiniGameController::turnCostText);
    b.Field("Rewards", &MiniGameController::Rewards);
    b.Field("useCustomBackgrounds", &MiniGameController::useCustomBackgrounds);
    b.Field("CustomBackgrounds", &MiniGameController::CustomBackgrounds);
    b.Field("rewardCategoryIcons", &MiniGameController::rewardCategoryIcons);
    b.Field("pieceTemplate", &MiniGameController::pieceTemplate);
    b.Field("knifeTemplate", &MiniGameController::knifeTemplate);
    b.Field("knifeContainer", &MiniGameController::knifeContainer);
    b.Field("wheelParent", &MiniGameController::wheelParent);
    b.Field("playCost", &MiniGameController::playCost);
    b.Field("hitButton", &MiniGameController::hitButton);
    b.Field("rewardImagePopup", &MiniGameController::rewardImagePopup);
    b.Field("rewardTextPopup", &MiniGameController::rewardTextPopup);
    b.Field("WheelTable", &MiniGameController::WheelTable);
    b.Field("animationHit", &MiniGameController::animationHit);
    b.Field("knife", &MiniGameController::knife);
    b.Field("turnWheel", &MiniGameController::turnWheel);
    b.Field("turningSpeed", &MiniGameController::turningSpeed);
    b.Field("rewardIndex", &MiniGameController::rewardIndex);
    b.Operation("HitReward", &MiniGameController::HitReward);
    b.Operation("ClaimDropCost", &MiniGameController::ClaimDropCost);
    b.Operation("CreateWheel", &MiniGameController::CreateWheel);
    b.Operation("CreateKnife", &MiniGameController::CreateKnife);
    b.Operation("PlayHitAnim", &MiniGameController::PlayHitAnim);
    b.Operation("SlowDownWheel", &MiniGameController::SlowDownWheel);
    b.Operation("RewardResults", &MiniGameController::RewardResults);
    b.Operation("ClaimReward", &MiniGameController::ClaimReward);
    b.Operation("ResetGame", &MiniGameController::ResetGame);
    b.Operation("DoubleReward", &MiniGameController::DoubleReward);
    b.Operation("CallRewardedAd", &MiniGameController::CallRewardedAd);
    b.Operation("GetPlayerProgress", &MiniGameController::GetPlayerProgress);
    b.Operation("UpdateRewardAmount", &MiniGameController::UpdateRewardAmount);
}

void Knife::HitTarget() { StartRoutine(MoveRoutine()); }

tq::Routine Knife::MoveRoutine() {
    while (move) {
        // World position, not local, so the path is vertical however the container is turned. At
        // the default 0.4 per 0.02 s the knife rises about 20 units per second.
        tq::Vec3 p = transform().position();
        p.y += speed;
        transform().SetPosition(p);
        co_await tq::WaitForRealSeconds(0.02);
    }
}

void Knife::OnTouchBegin2D(tq::Shape2D& other) {
    engine().log().Info("OnTriiger Enter  " + other.object().name);
    // After the first hit the knife rides on the wheel and may touch other colliders; those
    // touches must not move it to another piece or start a second braking.
    if (!move) return;
    MiniGameController* game = MiniGameController::ins();
    if (game != nullptr) game->PlayHitAnim();
    // Stuck in the piece: it turns with the wheel and is drawn under the piece's other children.
    transform().SetParent(other.object().parent() != nullptr ? &other.object().parent()->transform() : nullptr, true);
    transform().SetIndexInParent(0);
    // Ends MoveRoutine at its next check; otherwise the knife would go on climbing while the wheel
    // carries it round.
    move = false;
    if (game != nullptr) game->SlowDownWheel();
}

void UIProfileController::SetActiveElements() {
    // Reads the categories from the controller's Rewards, so the bar follows the wheel's contents;
    // with no controller the bar is left as it is.
    if (MiniGameController* game = MiniGameController::ins())
        bar.SetActiveElements(game->Rewards, &MiniGameController::MultiDimensionalArray::rewardCategory);
}

namespace {

bool HasMovingBody(const tq::SceneObject& o) {
    // The nearest body going upward decides. A static body on the object itself gives false even
    // if an ancestor has a moving one, and no body at all gives false too.
    for (const tq::SceneObject* g = &o; g != nullptr; g = g->parent())
        if (auto* rb = g->ComponentOn<tq::Body2D>()) return rb->bodyType != tq::BodyType2D::Static;
    return false;
}

// The throw can only end where the knife's trigger reports a piece's collider, and the reward is
// the Piece that owns that collider's parent.
void CheckWheel(const tq::Component& c, std::vector<tq::ContentProblem>& problems) {
    // The cast relies on the registration below, which ties this check to MiniGameController's
    // type name.
    const auto& game = static_cast<const MiniGameController&>(c);
    if (!game.pieceTemplate) {
        problems.push_back({"pieceTemplate", "no piece template to build the wheel from"});
    } else {
        bool colliderOnChild = false;
        // A collider on the piece itself does not count: its parent would be the wheel, the knife
        // would be hung there, and the upward search in RewardResults would miss the piece.
        for (const auto& child : game.pieceTemplate->children())
            colliderOnChild = colliderOnChild || child->ComponentOn<tq::Shape2D>() != nullptr;
        if (game.pieceTemplate->ComponentOn<Piece>() == nullptr || !colliderOnChild)
            problems.push_back({"pieceTemplate", "the piece template needs a HitReward.Piece and a 2D collider on a child, "
                                                 "so that a stuck knife finds its piece"});
    }
    if (!game.knifeTemplate) {
        problems.push_back({"knifeTemplate", "no knife template to throw"});
    } else {
        // One shape is examined, the one ComponentBelow returns; it must be touch-only and have a
        // non-static body on itself or above.
        const auto* trigger = game.knifeTemplate->ComponentBelow<tq::Shape2D>(true);
        if (game.knifeTemplate->ComponentOn<Knife>() == nullptr || trigger == nullptr || !trigger->touchOnly ||
            !HasMovingBody(trigger->object()))
            problems.push_back({"knifeTemplate",
                                "the knife template needs a HitReward.Knife, a 2D trigger and a kinematic "
                                "Body2D, or its hits are never reported"});
    }
    if (!game.knifeContainer) problems.push_back({"knifeContainer", "no place for the knife"});
    if (!game.wheelParent) problems.push_back({"wheelParent", "no wheel to hold the pieces"});
}

// The constant exists for its initialiser, which registers the check during static initialisation;
// nothing reads the value.
[[maybe_unused]] const bool kWheelChecked = tq::RegisterContentValidator(MiniGameController::TypeName(), CheckWheel);

}  // namespace

}  // namespace HitReward
