/*
 * Runs the rounds of the coin drop as a chain of calls. On the first frame a routine places the
 * prizes one by one, then enables the drop button and starts the sliding loop. A drop charges the
 * fee, ends that loop through isDrop and hands the coin to physics. The coin then stores its slot
 * in collectedRewardIndex and opens the popup, and the claim pays the entry at that index before a
 * new coin starts sliding. A content check at the end reports boards that lack what this chain
 * needs.
 */
#include "minigames/coin_drop/coin_drop.h"

#include <cmath>
#include <functional>

#include "engine/animation_states.h"
#include "engine/engine.h"
#include "engine/scene_file.h"

namespace DropGame {

TQ_REGISTER(MiniGameController);
TQ_REGISTER(Reward);
TQ_REGISTER(CoinObject);
TQ_REGISTER(UIProfileController);

tq::Ref<MiniGameController> MiniGameController::_ins;

namespace {

// A tag's position here is the index into RewardSlots and rewardSpawnPosition, so the order
// decides what each slot pays: "Slot03" gives 2, the third entry.
const char* const kSlotTags[MiniGameController::kSlots] = {"Slot01", "Slot02", "Slot03", "Slot04", "Slot05"};

}  // namespace

int MiniGameController::SlotOfTag(const std::string& tag) {
    for (int i = 0; i < kSlots; ++i)
        if (tag == kSlotTags[i]) return i;
    return -1;
}

MiniGameController* MiniGameController::ins() { return MiniGameFrame::InstanceOf(_ins); }

// The coin is placed here but stands still until SpawnRewards has finished and started MoveCoin.
void MiniGameController::OnCreate() {
    MiniGameFrame::TakeInstanceSlot(_ins, this);
    MiniGameFrame::SetLabel(dropCostText, std::to_string(dropCost));
    SpawnCoin();
    GetPlayerProgress();
}

void MiniGameController::OnFirstFrame() { StartRoutine(SpawnRewards()); }

void MiniGameController::SpawnCoin() {
    if (!coinObjectTemplate || !coinContainer) {
        engine().log().Error("DropGame: no coin template or coin container to place a coin in");
        return;
    }
    tq::SceneObject* coin = engine().CopyObject(*coinObjectTemplate, tq::Vec3(0, 0, 0), coinContainer->transform().rotation(),
                                                &coinContainer->transform());
    // The start position is relative to the container, so it is set as a local position once the
    // copy has its parent.
    coin->transform().SetLocalPosition(coinStartPosition);
    coinObject = coin;
}

// Places the prizes with a pause after each, also after a slot that failed: five slots at 0.1 s
// keep the button waiting about 0.5 s.
tq::Routine MiniGameController::SpawnRewards() {
    for (std::size_t r = 0; r < RewardSlots.size(); ++r) {
        const tq::Ref<tq::SceneObject>* place = MiniGameFrame::EntryAt(rewardSpawnPosition, static_cast<int>(r));
        const tq::Ref<tq::SceneObject>& prizeTemplate = RewardSlots[r].rewardTemplate;
        if (place != nullptr && *place && prizeTemplate) {
            tq::SceneObject* prize =
                engine().CopyObject(*prizeTemplate, tq::Vec3(0, 0, 0), tq::Quat(1, 0, 0, 0), &(*place)->transform());
            prize->transform().SetLocalPosition(tq::Vec3(0, 0, 0));
            if (auto* reward = prize->ComponentOn<Reward>())
                MiniGameFrame::SetLabel(reward->rewardAmountText, std::to_string(RewardSlots[r].rewardAmount));
        } else {
            engine().log().Error("DropGame: slot " + std::to_string(r) + " has no prize template or no place for its prize");
        }
        co_await tq::WaitForRealSeconds(waitTime);
    }
    if (dropButton) dropButton->SetInteractable(true);
    StartRoutine(MoveCoin());
}

tq::Routine MiniGameController::MoveCoin() {
    // A value left true would end the loop before its first step.
    isDrop = false;
    while (!isDrop) {
        if (coinObject) {
            tq::Transform& t = coinObject->transform();
            tq::Vec3 p = t.localPosition();
            // The nearest whole number, a half going to the even neighbour.
            const double x = std::nearbyint(static_cast<double>(p.x));
            // Any other text in moveDirection matches neither branch, and the coin stands still.
            // The direction is kept between rounds.
            if (moveDirection == "Left") {
                // The limit is tested before the step. With maxXLimit 300, a coin at 290 moves to
                // 300, spends the next pass only turning round, then goes back to 290. The
                // rounding makes 299.6 count as 300; unrounded it would step on to 309.6.
                if (x < maxXLimit) p.x += 10;
                else moveDirection = "Right";
            } else if (moveDirection == "Right") {
                if (x > minXLimit) p.x -= 10;
                else moveDirection = "Left";
            }
            t.SetLocalPosition(p);
        }
        // Every pass must wait, even without a coin, or the loop would never give control back to
        // the engine.
        if (coinSpeedTime > 0)
            co_await tq::WaitForRealSeconds(coinSpeedTime);
        else co_await tq::NextFrame();
    }
}

void MiniGameController::DropCoin() {
    if (!frame.CanPay(engine(), dropCost)) return;
    // Disabled before the charge, so that a second press of the button cannot pay for the same
    // coin again.
    if (dropButton) dropButton->SetInteractable(false);
    // MoveCoin tests this when its wait ends and leaves without another step, so it no longer
    // overwrites the position that physics now drives.
    isDrop = true;
    ClaimDropCost();
    if (coinObject)
        if (auto* body = coinObject->ComponentBelow<tq::Body2D>(true)) body->bodyType = tq::BodyType2D::Dynamic;
}

// Makes no check of its own: DropCoin asks CanPay first. Only the total in memory and its label
// change here.
void MiniGameController::ClaimDropCost() {
    frame.Charge(dropCost);
    frame.ShowMain();  // stored with the next claim's count-up
}

// Acts on the place at collectedRewardIndex, so the index must stay the same between the call that
// sets the flag and the one that clears it.
void MiniGameController::SetRewardFly(bool on) {
    const tq::Ref<tq::SceneObject>* place = MiniGameFrame::EntryAt(rewardSpawnPosition, collectedRewardIndex);
    if (place == nullptr || !*place) return;
    if (auto* anim = (*place)->ComponentBelow<tq::AnimationStates>(true)) anim->SetFlag("isRewardFly", on);
}

// Needs collectedRewardIndex set beforehand. Without an entry at that index the popup still opens,
// with its earlier icon and amount. The amount shown is the one before the multiplier.
void MiniGameController::RewardResults() {
    SetRewardFly(true);
    if (const MultiDimensionalArray* entry = MiniGameFrame::EntryAt(RewardSlots, collectedRewardIndex)) {
        if (rewardIcon) rewardIcon->sprite = entry->icon;
        MiniGameFrame::SetLabel(rewardAmount, std::to_string(entry->rewardAmount));
    }
    MiniGameFrame::ShowObject(frame.popupPanel, true);
}

void MiniGameController::ClaimReward() {
    SetRewardFly(false);
    const MultiDimensionalArray* entry = MiniGameFrame::EntryAt(RewardSlots, collectedRewardIndex);
    // Pay has to come before FinishClaim, which puts the multiplier back to 1: 50 units after a
    // double request pay 100. A missing entry or total pays nothing, but the claim still ends and
    // the next round starts.
    if (entry == nullptr || !frame.Pay(entry->rewardType, entry->rewardAmount))
        engine().log().Warning(std::string(MiniGameFrame::kNoCategoryForReward) + std::to_string(collectedRewardIndex));
    frame.FinishClaim(*this, entry != nullptr ? &entry->confetiIcon : nullptr);
    ResetGame();
}

// Only the coin is replaced; the prizes above the slots stay. The new copy starts from the
// template's body type and collisitonDetected, so neither has to be set back by hand.
void MiniGameController::ResetGame() {
    MiniGameFrame::ShowObject(frame.popupPanel, false);
    isDrop = false;
    if (coinObject) engine().Destroy(coinObject.get());
    // SpawnCoin can return without a coin, so the reference is emptied first; MoveCoin skips its
    // step while it is empty.
    coinObject.Reset();
    SpawnCoin();
    StartRoutine(MoveCoin());
    if (dropButton) dropButton->SetInteractable(true);
}

void MiniGameController::Bind(tq::ClassBinder<MiniGameController>& b) {
    b.OnePerObject();
    MiniGameFrame::ControllerFrame::Bind(b, &MiniGameController::frame, kFrame);
    b.Field("dropCostText", &MiniGameController::dropCostText);
    b.Field("RewardSlots", &MiniGameController::RewardSlots);
    b.Field("rewardSpawnPosition", &MiniGameController::rewardSpawnPosition);
    b.Field("coinObjectTemplate", &MiniGameController::coinObjectTemplate);
    b.Field("minXLimit", &MiniGameController::minXLimit);
    b.Field("maxXLimit", &MiniGameController::maxXLimit);
    b.Field("dropCost", &MiniGameController::dropCost);
    b.Field("coinContainer", &MiniGameController::coinContainer);
    b.Field("rewardIcon", &MiniGameController::rewardIcon);
    b.Field("rewardAmount", &MiniGameController::rewardAmount);
    b.Field("dropButton", &MiniGameController::dropButton);
    // This property and the field below it reach the same integer under two names.
    b.Property("CollectedRewardIndex", &MiniGameController::CollectedRewardIndex, &MiniGameController::SetCollectedRewardIndex);
    b.Field("collectedRewardIndex", &MiniGameController::collectedRewardIndex);
    b.Field("coinSpeedTime", &MiniGameController::coinSpeedTime);
    b.Field("waitTime", &MiniGameController::waitTime);
    b.Field("isDrop", &MiniGameController::isDrop);
    b.Field("moveDirection", &MiniGameController::moveDirection);
    b.Field("coinStartPosition", &MiniGameController::coinStartPosition);
    b.Field("coinObject", &MiniGameController::coinObject);
    b.Operation("DropCoin", &MiniGameController::DropCoin);
    b.Operation("ClaimDropCost", &MiniGameController::ClaimDropCost);
    b.Operation("RewardResults", &MiniGameController::RewardResults);
    b.Operation("ClaimReward", &MiniGameController::ClaimReward);
    b.Operation("ResetGame", &MiniGameController::ResetGame);
    b.Operation("DoubleReward", &MiniGameController::DoubleReward);
    b.Operation("CallRewardedAd", &MiniGameController::CallRewardedAd);
    b.Operation("GetPlayerProgress", &MiniGameController::GetPlayerProgress);
    b.Operation("UpdateRewardsAmount", &MiniGameController::UpdateRewardsAmount);
}

// Only the first slot counts. Objects with other tags, such as pins, leave the flag clear, so the
// coin goes on looking.
void CoinObject::OnTouchBegin2D(tq::Shape2D& other) {
    if (collisitonDetected) return;
    const int slot = MiniGameController::SlotOfTag(other.object().tag);
    if (slot >= 0) SetRewardIndex(slot);
}

void CoinObject::SetRewardIndex(int index) {
    collisitonDetected = true;
    MiniGameController* game = MiniGameController::ins();
    if (game == nullptr) return;
    // The index is stored first because RewardResults reads it to choose the prize and the popup's
    // content.
    game->SetCollectedRewardIndex(index);
    game->RewardResults();
}

void UIProfileController::SetActiveElements() {
    if (MiniGameController* game = MiniGameController::ins())
        bar.SetActiveElements(game->RewardSlots, &MiniGameController::MultiDimensionalArray::rewardType);
}

namespace {

// Visits the object itself, then its children depth first.
void ForEachObject(const tq::SceneObject& g, const std::function<void(const tq::SceneObject&)>& f) {
    f(g);
    for (const auto& c : g.children()) ForEachObject(*c, f);
}

// The game waits for the coin to enter a slot: the board must hold the five slot tags, each on an
// object with a 2D collider whose contact with the coin is a trigger contact.
void CheckBoard(const tq::Component& c, std::vector<tq::ContentProblem>& problems) {
    const auto& game = static_cast<const MiniGameController&>(c);
    // One touchOnly shape on either side is enough, so a coin with such a shape also makes solid
    // slot colliders acceptable.
    bool coinTrigger = false;
    if (!game.coinObjectTemplate || game.coinObjectTemplate->ComponentOn<CoinObject>() == nullptr ||
        game.coinObjectTemplate->ComponentBelow<tq::Body2D>(true) == nullptr) {
        problems.push_back({"coinObjectTemplate", "the coin template needs a DropGame.CoinObject and a Body2D to fall with"});
    } else {
        for (const auto* col : game.coinObjectTemplate->ComponentsBelow<tq::Shape2D>(true))
            coinTrigger = coinTrigger || col->touchOnly;
    }
    if (game.RewardSlots.size() != MiniGameController::kSlots)
        problems.push_back({"RewardSlots", std::to_string(game.RewardSlots.size()) + " slot rewards; the board has five slots"});
    if (game.rewardSpawnPosition.size() < game.RewardSlots.size())
        problems.push_back({"rewardSpawnPosition", std::to_string(game.rewardSpawnPosition.size()) + " prize places for " +
                                                       std::to_string(game.RewardSlots.size()) + " slots"});
    bool found[MiniGameController::kSlots] = {};
    if (tq::Scene* scene = game.object().scene())
        for (const auto& root : scene->roots())
            ForEachObject(*root, [&](const tq::SceneObject& o) {
                const int slot = MiniGameController::SlotOfTag(o.tag);
                if (slot < 0) return;
                // The shape must sit on the tagged object itself, because the coin reads the tag
                // from the object of the shape it touched.
                for (const auto* col : o.ComponentsOn<tq::Shape2D>())
                    if (col->touchOnly || coinTrigger) found[slot] = true;
            });
    // Collects the absent tags into one message, for example "Slot02, Slot04". Without a scene all
    // five are listed.
    std::string missing;
    for (int i = 0; i < MiniGameController::kSlots; ++i)
        if (!found[i]) missing += std::string(missing.empty() ? "" : ", ") + kSlotTags[i];
    if (!missing.empty())
        problems.push_back({"", "the board has no slot trigger tagged " + missing +
                                    ": a coin falling there is never paid (each slot tag needs an object with a 2D trigger collider)"});
}

// Exists for its initialiser, which registers the check at program start.
[[maybe_unused]] const bool kBoardChecked = tq::RegisterContentValidator(MiniGameController::TypeName(), CheckBoard);

}  // namespace

}  // namespace DropGame
