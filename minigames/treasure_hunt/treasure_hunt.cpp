/*
 * Runs a board on which keys open boxes, from the deal to the payout. The first frame puts one box
 * copy on the board per reward entry and shuffles the entries over the positions; LootboxSelected
 * then finds the entry by its position and records it. RewardResults, started by the last key,
 * sums the recorded entries and builds the popup; ClaimRewards pays the same sums and deals again
 * through ResetGame. These steps share selectedRewardIds and the mark summedRewards_, which have
 * to be cleared together, after the sums are paid. The profile bar reads the reward table through
 * the controller's instance slot.
 */
#include "minigames/treasure_hunt/treasure_hunt.h"

#include "engine/engine.h"
#include "engine/scene_file.h"
#include "engine/ui/canvas.h"

namespace TreasureHunt {

TQ_REGISTER(PopupRewardItem);
TQ_REGISTER(Lootbox);
TQ_REGISTER(MiniGameController);
TQ_REGISTER(UIProfileController);

tq::Ref<MiniGameController> MiniGameController::_ins;
tq::RandomGenerator MiniGameController::_random;

namespace {

constexpr int kBoxes = 9;  // keys in hand plus boxes opened never exceed the board's nine boxes

// ResetGame destroys the old box and copies a new one into the same container within one call, so
// a child marked for destruction can still be listed ahead of the live one. Returns nullptr when
// the object has no children or all of them are marked.
tq::SceneObject* FirstLiveChild(const tq::SceneObject& o) {
    for (const auto& c : o.children())
        if (!c->IsDestroyPending()) return c.get();
    return nullptr;
}

}  // namespace

MiniGameController* MiniGameController::ins() { return MiniGameFrame::InstanceOf(_ins); }

std::string MiniGameController::RewardName(RewardEnum type) {
    // The null pointer only selects the EnumNamesOf overload for this enum; its value is not used.
    const auto names = EnumNamesOf(static_cast<RewardEnum*>(nullptr));
    const int v = static_cast<int>(type);
    // A value outside the name list comes back as its number, so 12 gives "12". The test for a
    // negative value has to precede the cast to size_t, which would turn it into a huge index.
    return v >= 0 && static_cast<std::size_t>(v) < names.size() ? names[static_cast<std::size_t>(v)] : std::to_string(v);
}

void MiniGameController::OnCreate() {
    MiniGameFrame::TakeInstanceSlot(_ins, this);
    // Seeding comes before the first shuffle, which waits for OnFirstFrame.
    _random.Seed(engine().random().Next());
    ShowKeyCount();
    GetPlayerProgress();
}

void MiniGameController::OnFirstFrame() {
    SpawnLootboxes();
    // The order of these two calls is free: the copies are all alike, and a box gets its icon and
    // amount only when it is opened.
    SetLootboxIndexes();
}

void MiniGameController::ShowKeyCount() { MiniGameFrame::SetLabel(keyCountText, std::to_string(keyCount)); }

// The loop runs over the rewards, not the containers, so box i goes to container i only while
// there is a reward i. A missing position is logged and skipped, and the remaining boxes are still
// dealt.
void MiniGameController::SpawnLootboxes() {
    if (!lootboxTemplate) {
        engine().log().Error("TreasureHunt: no lootbox template to deal the board with");
        return;
    }
    for (std::size_t i = 0; i < LootboxRewards.size(); ++i) {
        const tq::Ref<tq::SceneObject>* container = MiniGameFrame::EntryAt(lootboxContainers, static_cast<int>(i));
        if (container == nullptr || !*container) {
            engine().log().Error("TreasureHunt: reward " + std::to_string(i) + " has no board position to hold its box");
            continue;
        }
        tq::SceneObject* box =
            engine().CopyObject(*lootboxTemplate, tq::Vec3(0, 0, 0), transform().rotation(), &(*container)->transform());
        // Set in the container's own space, so the box sits on the container's origin.
        box->transform().SetLocalPosition(tq::Vec3(0, 0, 0));
    }
}

// Builds the identity list 0, 1, 2, ... with one position per reward, which the shuffle then only
// reorders. That is what keeps two rewards from sharing a position.
void MiniGameController::SetLootboxIndexes() {
    LootboxIndex.clear();
    for (std::size_t i = 0; i < LootboxRewards.size(); ++i) LootboxIndex.push_back(static_cast<int>(i));
    SetRewardPositions();
}

// Also called alone by ResetGame: shuffling the previous order again still leaves a permutation,
// so the list needs no rebuilding. With three rewards and a shuffled list of 2, 0, 1, entry 0 lies
// at position 2, entry 1 at position 0 and entry 2 at position 1.
void MiniGameController::SetRewardPositions() {
    Shuffle(LootboxIndex);
    for (std::size_t i = 0; i < LootboxRewards.size() && i < LootboxIndex.size(); ++i) LootboxRewards[i].lootboxId = LootboxIndex[i];
}

// The marker is looked up next to the container, not inside it, so emptying the container in
// ResetGame does not remove it. Returns nullptr when the position, its parent or the second child
// is missing; callers then go on without a marker.
tq::SceneObject* MiniGameController::Marker(int position) const {
    const tq::Ref<tq::SceneObject>* container = MiniGameFrame::EntryAt(lootboxContainers, position);
    if (container == nullptr || !*container) return nullptr;
    tq::SceneObject* parent = (*container)->parent();
    if (parent == nullptr || parent->children().size() < 2) return nullptr;
    return parent->children()[1].get();
}

void MiniGameController::LootboxSelected(int index) {
    // The opened-box marker covers an opened box: a touch on it does not reach the box again.
    if (tq::SceneObject* marker = Marker(index); marker != nullptr && marker->activeOwn()) return;
    tq::AnimationStates* keyAnim = keyObject ? keyObject->ComponentOn<tq::AnimationStates>() : nullptr;
    if (keyCount > 0) {
        if (keyAnim != nullptr) keyAnim->SetFlag("KeyUsed", true);
        ++openedLootboxCount;
        // The table keeps its order and only the lootboxId values are shuffled, so the touched
        // position has to be searched for among the entries.
        int found = -1;
        for (std::size_t i = 0; i < LootboxRewards.size(); ++i)
            if (LootboxRewards[i].lootboxId == index) {
                found = static_cast<int>(i);
                break;
            }
        if (found >= 0) {
            const MultiDimensionalRewards& entry = LootboxRewards[static_cast<std::size_t>(found)];
            engine().log().Info("Selected lootbox contains " + std::to_string(entry.rewardAmount) + " " +
                                RewardName(entry.rewardType));
            const tq::Ref<tq::SceneObject>* container = MiniGameFrame::EntryAt(lootboxContainers, index);
            // The box may be absent, for instance when the deal had no template. The opening is
            // still recorded and paid then; only the animation and the picture are left out.
            tq::SceneObject* box = container != nullptr && *container ? FirstLiveChild(**container) : nullptr;
            if (box != nullptr) {
                if (auto* anim = box->ComponentBelow<tq::AnimationStates>(true)) anim->Play("Loot Box Open");
                if (auto* lootbox = box->ComponentOn<Lootbox>()) {
                    if (lootbox->rewardImage) lootbox->rewardImage->sprite = entry.icon;
                    MiniGameFrame::SetLabel(lootbox->rewardText, std::to_string(entry.rewardAmount));
                }
            }
            // From here on the check at the top of this method turns away another touch on this
            // position, so one box cannot use up two keys.
            if (tq::SceneObject* marker = Marker(index)) marker->SetActiveFlag(true);
            // Stores the index of the table entry, not the board position, because SumOpenedBoxes
            // reads LootboxRewards with it.
            selectedRewardIds.push_back(found);
            --keyCount;
            ShowKeyCount();
            if (keyCount > 0) {
                engine().log().Info("Player can continue to open lootboxes");
            } else {
                // At most one results step waits at a time. If the last key is used at 0 s, AddKey
                // gives another at 1 s and that one is used at 1.5 s, no second step starts; the
                // first wakes at 2 s and sums both boxes.
                if (resultsRoutine_ < 0) resultsRoutine_ = StartRoutine(RewardResults());
                MiniGameFrame::ShowObject(noMoreKeyLabel, true);
                MiniGameFrame::ShowObject(noMoreKeyText, true);
            }
        }
    }
    StartRoutine(SetAnimationFalse());
}

tq::Routine MiniGameController::SetAnimationFalse() {
    co_await tq::WaitForRealSeconds(1);
    // The key object is looked up again after the wait instead of being carried across it, since
    // the scene may have changed within that second.
    if (keyObject)
        if (auto* anim = keyObject->ComponentOn<tq::AnimationStates>()) anim->SetFlag("KeyUsed", false);
}

void MiniGameController::AddKey() {
    // With 3 keys in hand and 5 boxes opened the total is 8, so one more key is given and the
    // total becomes 9. At 9 the call changes nothing.
    if (keyCount + openedLootboxCount > kBoxes - 1) return;
    ++keyCount;
    ShowKeyCount();
    MiniGameFrame::ShowObject(noMoreKeyText, false);
    if (keyCount + openedLootboxCount == kBoxes) MiniGameFrame::ShowObject(noMoreKeyLabel, false);
}

// The wait comes first, so LootboxSelected has stored the routine's handle before the line below
// sets it back to -1.
tq::Routine MiniGameController::RewardResults() {
    co_await tq::WaitForRealSeconds(2);
    // Cleared before summing, so that a last key used after this point starts a results step of
    // its own.
    resultsRoutine_ = -1;
    SumOpenedBoxes();
    MakePopupRows();
    MiniGameFrame::ShowObject(frame.popupPanel, true);
    openedLootboxCount = 0;
}

// summedRewards_ marks how far selectedRewardIds has been summed, and the loop resumes there. With
// five entries and a mark of 3, only entries 3 and 4 are added, so both RewardResults and
// ClaimRewards can call this without counting a box twice. A skipped entry moves the mark too and
// is not tried again.
void MiniGameController::SumOpenedBoxes() {
    for (; summedRewards_ < selectedRewardIds.size(); ++summedRewards_) {
        const int a = selectedRewardIds[summedRewards_];
        // selectedRewardIds is a bound field, so an index from outside may not fit the table; such
        // an entry is passed over.
        const MultiDimensionalRewards* entry = MiniGameFrame::EntryAt(LootboxRewards, a);
        if (entry == nullptr) continue;
        int* sum = nullptr;
        // Remembers the entry opened last for a currency. Its icon stands for the whole sum in the
        // popup, even if other entries of that currency have different icons.
        int* last = nullptr;
        switch (entry->rewardType) {
            case RewardEnum::Gold: sum = &collectedGold, last = &goldIndex; break;
            case RewardEnum::Energy: sum = &collectedEnergy, last = &energyIndex; break;
            case RewardEnum::Life: sum = &collectedLife, last = &lifeIndex; break;
            case RewardEnum::Gem1: sum = &collectedGem1, last = &gem1Index; break;
            case RewardEnum::Gem2: sum = &collectedGem2, last = &gem2Index; break;
            case RewardEnum::Gem3: sum = &collectedGem3, last = &gem3Index; break;
            case RewardEnum::Gem4: sum = &collectedGem4, last = &gem4Index; break;
            case RewardEnum::Money: sum = &collectedMoney, last = &moneyIndex; break;
            default: break;
        }
        if (sum == nullptr) {
            engine().log().Warning(std::string(MiniGameFrame::kNoCategoryForReward) + std::to_string(a));
            continue;
        }
        MiniGameFrame::PayReward(sum, entry->rewardAmount, 1);
        *last = a;
    }
}

// Rows come in the fixed order of the list below, not in opening order, and a currency with a sum
// of zero gets none. The sums must be up to date, so RewardResults calls SumOpenedBoxes first.
void MiniGameController::MakePopupRows() {
    // Rows of an earlier popup on this board give way to rows of the sums as they are now.
    MiniGameFrame::DestroyChildren(popupParent);
    // Restarting the count puts the first new row back at the top instead of below the places of
    // the destroyed ones.
    popupRowsMade = 0;
    const std::pair<int, int> rows[] = {{goldIndex, collectedGold}, {energyIndex, collectedEnergy}, {gem1Index, collectedGem1},
                                        {gem2Index, collectedGem2}, {gem3Index, collectedGem3},     {gem4Index, collectedGem4},
                                        {moneyIndex, collectedMoney}, {lifeIndex, collectedLife}};
    for (const auto& [index, sum] : rows)
        if (sum > 0) CreateRewardItem(index, sum);
}

// index picks the table entry that supplies the icon and count is the amount shown. An index
// outside the table leaves the template's icon in place, while the amount is still written.
void MiniGameController::CreateRewardItem(int index, int count) {
    if (!popupRewardItem || !popupParent) return;
    tq::SceneObject* row =
        engine().CopyObject(*popupRewardItem, tq::Vec3(0, 0, 0), transform().rotation(), &popupParent->transform());
    row->transform().SetLocalPosition(tq::Vec3(0, 0, 0));
    // One row a reward, each under the one made before it.
    if (auto* rect = row->ComponentOn<tq::LayoutRect>()) rect->anchorOffset.y -= rect->size.y * static_cast<float>(popupRowsMade);
    // Raised after the offset is taken: with rows 80 high, the first is moved by 0, the second by
    // 80 and the third by 160.
    ++popupRowsMade;
    if (auto* item = row->ComponentOn<PopupRewardItem>()) {
        if (const MultiDimensionalRewards* entry = MiniGameFrame::EntryAt(LootboxRewards, index); entry != nullptr && item->rewardIcon)
            item->rewardIcon->sprite = entry->icon;
        MiniGameFrame::SetLabel(item->rewardAmount, std::to_string(count));
    }
}

void MiniGameController::ClaimRewards() {
    SumOpenedBoxes();  // a box opened since the popup showed is paid with the rest
    // The amounts are copied into this list, so it has to be built after SumOpenedBoxes has run.
    const std::pair<const MiniGameFrame::Currency*, int> sums[] = {
        {&MiniGameFrame::Gold, collectedGold}, {&MiniGameFrame::Energy, collectedEnergy}, {&MiniGameFrame::Gem1, collectedGem1},
        {&MiniGameFrame::Gem2, collectedGem2}, {&MiniGameFrame::Gem3, collectedGem3},     {&MiniGameFrame::Gem4, collectedGem4},
        {&MiniGameFrame::Money, collectedMoney}, {&MiniGameFrame::Life, collectedLife}};
    for (const auto& [currency, sum] : sums) frame.Pay(*currency, sum);
    frame.FinishClaim(*this);  // the effect keeps its own picture
    // Has to come last, because it sets the collected sums to zero.
    ResetGame();
}

// Puts the board back to its dealt state. The keys in hand are kept, and so are goldIndex and its
// siblings: MakePopupRows reads such an index only with a sum above zero, and SumOpenedBoxes
// writes the two together.
void MiniGameController::ResetGame() {
    if (resultsRoutine_ >= 0) StopRoutine(resultsRoutine_);  // its boxes belong to the board dealt away
    resultsRoutine_ = -1;
    MiniGameFrame::ShowObject(frame.popupPanel, false);
    selectedRewardIds.clear();
    // Goes with the clear above. A mark left at 3 would make SumOpenedBoxes skip the first three
    // boxes of the new board.
    summedRewards_ = 0;
    collectedGold = collectedEnergy = collectedGem1 = collectedGem2 = collectedGem3 = collectedGem4 = collectedMoney = collectedLife = 0;
    MiniGameFrame::DestroyChildren(popupParent);
    for (std::size_t i = 0; i < lootboxContainers.size(); ++i) {
        // An active marker makes LootboxSelected ignore the position, so each one is switched off
        // before the new boxes are dealt.
        if (tq::SceneObject* marker = Marker(static_cast<int>(i))) marker->SetActiveFlag(false);
        MiniGameFrame::DestroyChildren(lootboxContainers[i]);
    }
    SpawnLootboxes();
    SetRewardPositions();
}

// Sets the engine's time scale to 1 before leaving; UnloadMiniGameWithAd leaves the scale as it
// is.
void MiniGameController::UnloadMiniGame() {
    engine().time().SetScale(1);
    StartRoutine(MiniGameFrame::LeaveRoutine(engine(), "TreasureHunt", {"", 0.6, false}));
}

void MiniGameController::UnloadMiniGameWithAd() {
    StartRoutine(MiniGameFrame::LeaveRoutine(engine(), "TreasureHunt", {"", 0.6, false}));
}

// The strings are the names under which scene data and controls reach these members, so renaming
// one means changing the scene too. The handle of the waiting results step, the summing mark and
// the popup row count are run-time state and stay unbound.
void MiniGameController::Bind(tq::ClassBinder<MiniGameController>& b) {
    b.OnePerObject();
    MiniGameFrame::ControllerFrame::Bind(b, &MiniGameController::frame, kFrame);
    b.Field("LootboxRewards", &MiniGameController::LootboxRewards);
    b.Field("lootboxTemplate", &MiniGameController::lootboxTemplate);
    b.Field("lootboxContainers", &MiniGameController::lootboxContainers);
    b.Field("keyCount", &MiniGameController::keyCount);
    b.Field("popupParent", &MiniGameController::popupParent);
    b.Field("popupRewardItem", &MiniGameController::popupRewardItem);
    b.Field("keyObject", &MiniGameController::keyObject);
    b.Field("noMoreKeyLabel", &MiniGameController::noMoreKeyLabel);
    b.Field("noMoreKeyText", &MiniGameController::noMoreKeyText);
    b.Field("keyCountText", &MiniGameController::keyCountText);
    b.Field("selectedRewardIds", &MiniGameController::selectedRewardIds);
    b.Field("LootboxIndex", &MiniGameController::LootboxIndex);
    b.Field("openedLootboxCount", &MiniGameController::openedLootboxCount);
    b.Field("collectedGold", &MiniGameController::collectedGold);
    b.Field("collectedEnergy", &MiniGameController::collectedEnergy);
    b.Field("collectedGem1", &MiniGameController::collectedGem1);
    b.Field("collectedGem2", &MiniGameController::collectedGem2);
    b.Field("collectedGem3", &MiniGameController::collectedGem3);
    b.Field("collectedGem4", &MiniGameController::collectedGem4);
    b.Field("collectedLife", &MiniGameController::collectedLife);
    b.Field("collectedMoney", &MiniGameController::collectedMoney);
    b.Field("goldIndex", &MiniGameController::goldIndex);
    b.Field("energyIndex", &MiniGameController::energyIndex);
    b.Field("gem1Index", &MiniGameController::gem1Index);
    b.Field("gem2Index", &MiniGameController::gem2Index);
    b.Field("gem3Index", &MiniGameController::gem3Index);
    b.Field("gem4Index", &MiniGameController::gem4Index);
    b.Field("moneyIndex", &MiniGameController::moneyIndex);
    b.Field("lifeIndex", &MiniGameController::lifeIndex);
    b.Operation("LootboxSelected", &MiniGameController::LootboxSelected);
    b.Operation("AddKey", &MiniGameController::AddKey);
    b.Operation("SpawnLootboxes", &MiniGameController::SpawnLootboxes);
    b.Operation("SetLootboxIndexes", &MiniGameController::SetLootboxIndexes);
    b.Operation("SetRewardPositions", &MiniGameController::SetRewardPositions);
    b.Operation("CreateRewardItem", &MiniGameController::CreateRewardItem);
    b.Operation("ClaimRewards", &MiniGameController::ClaimRewards);
    b.Operation("ResetGame", &MiniGameController::ResetGame);
    b.Operation("DoubleReward", &MiniGameController::DoubleReward);
    b.Operation("CallRewardedAd", &MiniGameController::CallRewardedAd);
    b.Operation("UnloadMiniGame", &MiniGameController::UnloadMiniGame);
    b.Operation("UnloadMiniGameWithAd", &MiniGameController::UnloadMiniGameWithAd);
    b.Operation("GetPlayerProgress", &MiniGameController::GetPlayerProgress);
    b.Operation("UpdateRewardsAmount", &MiniGameController::UpdateRewardsAmount);
}

// Runs on the bar's first frame, while the controller takes its instance slot earlier, in
// OnCreate. Without a controller the bar is left as it is. The member pointer tells the bar which
// field of a table entry holds the currency.
void UIProfileController::SetActiveElements() {
    if (MiniGameController* game = MiniGameController::ins())
        bar.SetActiveElements(game->LootboxRewards, &MiniGameController::MultiDimensionalRewards::rewardType);
}

namespace {

// A board whose positions and rewards differ in number cannot be dealt: a reward without a
// position is never found, a position without a reward opens nothing.
void CheckBoard(const tq::Component& c, std::vector<tq::ContentProblem>& problems) {
    const auto& game = static_cast<const MiniGameController&>(c);
    if (game.lootboxContainers.size() != game.LootboxRewards.size())
        problems.push_back({"lootboxContainers", std::to_string(game.lootboxContainers.size()) + " board positions for " +
                                                     std::to_string(game.LootboxRewards.size()) + " rewards; each reward needs one position"});
    if (!game.lootboxTemplate) problems.push_back({"lootboxTemplate", "no box template to deal the board with"});
}

// The constant is there for its initializer, which registers the check during static
// initialization; nothing reads the value, hence the attribute.
[[maybe_unused]] const bool kBoardChecked = tq::RegisterContentValidator(MiniGameController::TypeName(), CheckBoard);

}  // namespace

}  // namespace TreasureHunt
