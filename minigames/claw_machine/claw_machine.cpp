/*
 * Runs one claw game round after round: prizes drop into a container one by one, a paid pull sends
 * the claw down, and the prizes it brings up are counted, shown in a popup and paid out.
 * MiniGameController holds the prize counts and the money side, ClawController the motion; they
 * reach each other through ins() and clawController. A pull runs as a chain of routines: descent,
 * touch, closing arms, ascent, count, popup. ClaimRewards then ends in ResetGame, which gives the
 * controls back and spawns new prizes. The last part checks scene content, so that a descent is
 * sure to meet a floor.
 */
#include "minigames/claw_machine/claw_machine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/engine.h"
#include "engine/scene_file.h"

namespace ClawMachine {

TQ_REGISTER(MiniGameController);
TQ_REGISTER(ClawController);
TQ_REGISTER(Reward);
TQ_REGISTER(PopupRewardItem);
TQ_REGISTER(UIProfileController);
TQ_REGISTER(HoldButton);

// Filled by OnCreate and read through ins(); callers test the result for null before they use it.
tq::Ref<MiniGameController> MiniGameController::_ins;

namespace {

// Reward::Count and CheckClaw both compare with this tag, so the grip area in the scene must carry
// exactly this text.
const char* const kClawInsideTag = "clawInside";

void MoveLocal(tq::Transform& t, float dx, float dy) {
    tq::Vec3 p = t.localPosition();
    p.x += dx;
    p.y += dy;
    t.SetLocalPosition(p);
}

}  // namespace

// ------------------------------------------------------------------ the controller

MiniGameController* MiniGameController::ins() { return MiniGameFrame::InstanceOf(_ins); }

// The slot is taken first, so that prizes and the claw can find the controller through ins() once
// the round runs.
void MiniGameController::OnCreate() {
    MiniGameFrame::TakeInstanceSlot(_ins, this);
    MiniGameFrame::SetLabel(pullCostText, std::to_string(pullCost));
    GetPlayerProgress();
}

void MiniGameController::OnFirstFrame() { StartRoutine(SpawnRewards()); }

// Drops the prizes one at a time, waitTime seconds apart, kind after kind in list order. Range
// leaves out its upper end, so minCount 2 and maxCount 5 give 2, 3 or 4 prizes.
tq::Routine MiniGameController::SpawnRewards() {
    for (std::size_t i = 0; i < Rewards.size(); ++i) {
        const int count = engine().random().Range(Rewards[i].minCount, Rewards[i].maxCount);
        for (int k = 0; k < count; ++k) {
            const bool left = engine().random().Range(0, 2) == 1;
            // x is a whole number from -2 to 2 and y is always downward. With jump (2, -3) and a
            // jumpForce of 100 the prize gets the impulse (200, -300). The field is overwritten
            // for each prize.
            jump.x = static_cast<float>(engine().random().Range(-2, 3));
            jump.y = static_cast<float>(-1 - engine().random().Range(0, 3));  // -1, -2 or -3
            jump.z = 0;
            const tq::Ref<tq::SceneObject>& from = left ? spawnPositionL : spawnPositionR;
            const tq::Ref<tq::SceneObject>& prizeTemplate = Rewards[i].rewardTemplate;
            if (prizeTemplate && from && rewardsContainer) {
                tq::SceneObject* prize =
                    engine().CopyObject(*prizeTemplate, from->transform().position(), rewardsContainer->transform().rotation(),
                                         &rewardsContainer->transform());
                // The copy has to carry its kind, since Reward::Count later hands this type to
                // CountPrize.
                if (auto* reward = prize->ComponentOn<Reward>()) reward->rewardType = Rewards[i].rewardType;
                if (auto* body = prize->ComponentBelow<tq::Body2D>(true))
                    body->AddImpulse(tq::Vec2(jump.x * static_cast<float>(jumpForce), jump.y * static_cast<float>(jumpForce)));
            }
            // The wait also follows a prize that was skipped for a missing reference, so the
            // timing stays the same.
            co_await tq::WaitForSeconds(waitTime);
        }
    }
}

// The balance is tested before anything is charged: a player who can't pay loses nothing and the
// claw stays still.
void MiniGameController::PullReward() {
    if (!frame.CanPay(engine(), pullCost)) return;
    ClaimPullCost();
    if (clawController) clawController->PullingReward();
}

void MiniGameController::ClaimPullCost() {
    frame.Charge(pullCost);
    UpdateRewardsAmount();
}

// Matches by type, not by list position, and raises each entry of that type; a type with no entry
// changes nothing.
void MiniGameController::CountPrize(RewardEnum type) {
    for (auto& kind : Rewards)
        if (kind.rewardType == type) ++kind.rewardAmount;
}

// Builds one popup row for each kind with at least one prize: amounts 2, 0 and 1 give two rows.
// The panel opens even without rows, so an empty pull still leads to the popup.
void MiniGameController::RewardResults() {
    for (const auto& kind : Rewards) {
        if (kind.rewardAmount < 1 || !popupRewardItem || !popupParent) continue;
        tq::SceneObject* row =
            engine().CopyObject(*popupRewardItem, tq::Vec3(0, 0, 0), transform().rotation(), &popupParent->transform());
        // Sets the place again relative to the new parent, so the row starts at popupParent's
        // origin wherever the panel stands.
        row->transform().SetLocalPosition(tq::Vec3(0, 0, 0));
        if (auto* item = row->ComponentOn<PopupRewardItem>()) {
            if (item->rewardIcon) item->rewardIcon->sprite = kind.icon;
            MiniGameFrame::SetLabel(item->rewardAmount, std::to_string(kind.rewardAmount));
        }
    }
    MiniGameFrame::ShowObject(frame.popupPanel, true);
}

// Pays each kind that was won, then resets. The reset has to come last because it zeroes the
// amounts read here.
void MiniGameController::ClaimRewards() {
    for (std::size_t i = 0; i < Rewards.size(); ++i) {
        const MultiDimensionalArray& kind = Rewards[i];
        if (kind.rewardAmount <= 0) continue;
        // A kind that can't be paid is logged with its list index, and the remaining kinds are
        // still paid.
        if (!frame.Pay(kind.rewardType, kind.rewardAmount))
            engine().log().Warning(std::string(MiniGameFrame::kNoCategoryForReward) + std::to_string(i));
    }
    frame.FinishClaim(*this);  // the effect keeps its own picture
    ResetGame();
}

// Old rows, counts and prizes go before the new spawn starts, because emptying rewardsContainer
// later would take new prizes with it. The claw's reset also turns the controls back on, which the
// pull had turned off.
void MiniGameController::ResetGame() {
    MiniGameFrame::ShowObject(frame.popupPanel, false);
    MiniGameFrame::DestroyChildren(popupParent);
    for (auto& kind : Rewards) kind.rewardAmount = 0;
    MiniGameFrame::DestroyChildren(rewardsContainer);
    if (clawController) clawController->ClawPositionReset();
    StartRoutine(SpawnRewards());
}

void MiniGameController::Bind(tq::ClassBinder<MiniGameController>& b) {
    b.OnePerObject();
    MiniGameFrame::ControllerFrame::Bind(b, &MiniGameController::frame, kFrame);
    b.Field("pullCostText", &MiniGameController::pullCostText);
    b.Field("clawController", &MiniGameController::clawController);
    b.Field("Rewards", &MiniGameController::Rewards);
    b.Field("pullCost", &MiniGameController::pullCost);
    b.Field("jumpForce", &MiniGameController::jumpForce);
    b.Field("rewardsContainer", &MiniGameController::rewardsContainer);
    b.Field("popupParent", &MiniGameController::popupParent);
    b.Field("popupRewardItem", &MiniGameController::popupRewardItem);
    b.Field("spawnPositionL", &MiniGameController::spawnPositionL);
    b.Field("spawnPositionR", &MiniGameController::spawnPositionR);
    b.Field("waitTime", &MiniGameController::waitTime);
    b.Field("jump", &MiniGameController::jump);
    // The property goes through the getter and setter, while the next entry reaches the field
    // directly.
    b.Property("RewardsCollected", &MiniGameController::RewardsCollected, &MiniGameController::SetRewardsCollected);
    b.Field("rewardsCollected", &MiniGameController::rewardsCollected);
    b.Operation("PullReward", &MiniGameController::PullReward);
    b.Operation("ClaimPullCost", &MiniGameController::ClaimPullCost);
    b.Operation("RewardResults", &MiniGameController::RewardResults);
    b.Operation("ClaimRewards", &MiniGameController::ClaimRewards);
    b.Operation("ResetGame", &MiniGameController::ResetGame);
    b.Operation("DoubleReward", &MiniGameController::DoubleReward);
    b.Operation("CallRewardedAd", &MiniGameController::CallRewardedAd);
    b.Operation("GetPlayerProgress", &MiniGameController::GetPlayerProgress);
    b.Operation("UpdateRewardsAmount", &MiniGameController::UpdateRewardsAmount);
}

// ------------------------------------------------------------------ the claw

void ClawController::OnFirstFrame() { startPositionY = transform().localPosition().y; }

// Takes one kStepX per update while a button is held. The limit is tested before the step, so the
// claw may end past it by less than a step: with steps of 10 and xMaxValue 45 it goes 40, 50 and
// stops. The way back stays open from there.
void ClawController::Update() {
    if (!isClawMoving) return;
    const float x = transform().localPosition().x;
    if (moveDirection == "Left" && x > static_cast<float>(xMinValue)) MoveLocal(transform(), -kStepX, 0);
    else if (moveDirection == "Right" && x < static_cast<float>(xMaxValue)) MoveLocal(transform(), kStepX, 0);
}

// The two words must match those in Update exactly. Any other text is ignored and leaves a
// movement in progress as it was.
void ClawController::ControlButtons(std::string direction) {
    if (direction != "Left" && direction != "Right") return;
    moveDirection = direction;
    isClawMoving = true;
}

void ClawController::ControlButtonPointUp() { isClawMoving = false; }

// isPull must be set before the descent starts, since its loop runs only while the flag is on. The
// arms open while the claw is going down.
void ClawController::PullingReward() {
    isPull = true;
    StartRoutine(ClawVerticalMovement(true));
    StartRoutine(ClawArmsRoutine(true));
}

// Serves both halves of a pull. The way down has no depth limit and ends only when isPull is
// cleared, normally by OnTouchBegin2D; the way up is started by ClawArmsRoutine once the arms have
// closed.
tq::Routine ClawController::ClawVerticalMovement(bool isGoingDown) {
    if (isGoingDown) {
        // Keeps the player from steering or paying for a second pull until ClawPositionReset turns
        // the controls on again.
        ClawControlButtonsSettings(false);
        while (isPull) {
            MoveLocal(transform(), 0, -kStepY);
            co_await tq::WaitForSeconds(kStepWait);
        }
        co_return;
    }
    // Whole steps may carry the claw above its start height by less than kStepY; ClawPositionReset
    // later restores the exact height.
    while (transform().localPosition().y < startPositionY) {
        MoveLocal(transform(), 0, kStepY);
        co_await tq::WaitForSeconds(kStepWait);
    }
    // The flag comes before the collider because Reward::Count drops contacts while it is off. The
    // second of waiting gives the contacts time to be counted before RewardResults reads the
    // amounts.
    if (MiniGameController* game = MiniGameController::ins()) game->SetRewardsCollected(true);
    ActivateInSideCollider(true);
    co_await tq::WaitForSeconds(1);
    if (MiniGameController* game = MiniGameController::ins()) game->RewardResults();
}

// Turns the arms in opposite directions by 1 per step. Closing undoes opening exactly: with 30
// steps the left arm goes to -30 and back to 0. This also holds when a quick touch starts the
// closing while the opening still runs, as turns about one axis add up.
tq::Routine ClawController::ClawArmsRoutine(bool isOpenning) {
    const float turn = isOpenning ? 1.0f : -1.0f;
    for (int step = 0; step < kArmSteps; ++step) {
        if (clawArmL) clawArmL->transform().Rotate(tq::Vec3(0, 0, -turn));
        if (clawArmR) clawArmR->transform().Rotate(tq::Vec3(0, 0, turn));
        co_await tq::WaitForSeconds(kStepWait);
    }
    // The ascent waits for the last closing step, so the claw doesn't rise with its arms still
    // open.
    if (!isOpenning) StartRoutine(ClawVerticalMovement(false));
}

// Only the first contact of a pull counts. Clearing isPull makes later contacts return at once, so
// the arms close and the claw rises just once; contacts outside a pull do nothing.
void ClawController::OnTouchBegin2D(tq::Shape2D&) {
    if (!isPull) return;
    isPull = false;  // the descent stops at its next step
    StartRoutine(ClawArmsRoutine(false));
}

// The move buttons are switched through their image's catchesTouches, which
// HoldButton::CatchesTouches reads; the pull button is an ordinary Button and has its own switch.
void ClawController::ClawControlButtonsSettings(bool isActive) {
    for (const auto* button : {&clawMoveButtonL, &clawMoveButtonR})
        if (*button)
            if (auto* image = (*button)->ComponentOn<tq::Image>()) image->catchesTouches = isActive;
    if (pullButton)
        if (auto* button = pullButton->ComponentOn<tq::Button>()) button->SetInteractable(isActive);
}

// Switches each 2D collider on the grip area. It is turned on after the ascent and off by the
// reset, which bounds the time in which prizes can be counted.
void ClawController::ActivateInSideCollider(bool isActive) {
    if (!clawInside) return;
    for (auto* collider : clawInside->ComponentsOn<tq::Shape2D>()) collider->SetEnabled(isActive);
}

// Brings the claw back to local x 0 and z 0 at the height OnFirstFrame recorded, so it must not
// run before the first frame.
void ClawController::ClawPositionReset() {
    transform().SetLocalPosition(tq::Vec3(0, startPositionY, 0));
    ActivateInSideCollider(false);
    ClawControlButtonsSettings(true);
    isClawMoving = false;
}

void ClawController::Bind(tq::ClassBinder<ClawController>& b) {
    b.OnePerObject();
    b.Field("pullButton", &ClawController::pullButton);
    b.Field("clawMoveButtonL", &ClawController::clawMoveButtonL);
    b.Field("clawMoveButtonR", &ClawController::clawMoveButtonR);
    b.Field("clawInside", &ClawController::clawInside);
    b.Field("clawArmL", &ClawController::clawArmL);
    b.Field("clawArmR", &ClawController::clawArmR);
    b.Field("xMinValue", &ClawController::xMinValue);
    b.Field("xMaxValue", &ClawController::xMaxValue);
    // A value set here lasts until the first frame, which overwrites it with the claw's actual
    // height.
    b.Field("startPositionY", &ClawController::startPositionY);
    b.Field("moveDirection", &ClawController::moveDirection);
    b.Field("isPull", &ClawController::isPull);
    b.Field("isClawMoving", &ClawController::isClawMoving);
    b.Operation("ControlButtons", &ClawController::ControlButtons);
    b.Operation("ControlButtonPointUp", &ClawController::ControlButtonPointUp);
    b.Operation("PullingReward", &ClawController::PullingReward);
    b.Operation("ClawControlButtonsSettings", &ClawController::ClawControlButtonsSettings);
    b.Operation("ActivateInSideCollider", &ClawController::ActivateInSideCollider);
    b.Operation("ClawPositionReset", &ClawController::ClawPositionReset);
}

// ------------------------------------------------------------------ prizes, popup, profile, controls

void Reward::Count(tq::Shape2D& other) {
    // A prize counts once, however many contacts it makes with the grip area, and only after the
    // claw has come up and set RewardsCollected.
    MiniGameController* game = MiniGameController::ins();
    if (game == nullptr || !game->RewardsCollected() || collisitonDetected || other.object().tag != kClawInsideTag) return;
    collisitonDetected = true;
    game->CountPrize(rewardType);
}

// Pairs elements with prize kinds by index and hides those whose maxCount is 0. With maxCounts 5,
// 0, 3 and four elements the second is hidden and the fourth is left as it was.
void UIProfileController::SetActiveElements() {
    MiniGameController* game = MiniGameController::ins();
    if (game == nullptr) return;
    for (std::size_t i = 0; i < game->Rewards.size() && i < UIProfileElements.size(); ++i)
        if (UIProfileElements[i]) UIProfileElements[i]->SetActiveFlag(game->Rewards[i].maxCount > 0);
}

// A button without an image accepts touches; one with an image follows its flag, which is how the
// claw locks the move buttons.
bool HoldButton::CatchesTouches() const {
    if (!isLive()) return false;
    const auto* image = ComponentOn<tq::Image>();
    return image == nullptr || image->catchesTouches;
}

void HoldButton::Hold() {
    if (CatchesTouches()) onPress.Invoke(engine());
}

// Released without asking CatchesTouches: a pull may lock the button while it is held, and the
// claw must still be told to stop.
void HoldButton::Release() { onRelease.Invoke(engine()); }

void HoldButton::OnPress(tq::PointerEvent&) { Hold(); }

void HoldButton::OnRelease(tq::PointerEvent&) { Release(); }

// Stands for a short hold: press now, release after tapSeconds. A new tap cancels the pending
// release, so with tapSeconds 0.5 and taps at 0 and 0.3 the only release comes at 0.8.
void HoldButton::Tap() {
    if (!CatchesTouches()) return;
    if (tapRoutine_ >= 0) StopRoutine(tapRoutine_);
    onPress.Invoke(engine());
    tapRoutine_ = StartRoutine(ReleaseLater(tapSeconds));
}

tq::Routine HoldButton::ReleaseLater(double seconds) {
    co_await tq::WaitForSeconds(seconds);
    // Cleared before the release, so that a tap made by a release handler doesn't try to stop this
    // routine and its new id isn't overwritten.
    tapRoutine_ = -1;
    Release();
}

// ------------------------------------------------------------------ content check

namespace {

// Starts inside out, so the first Add sets all four sides. A box that got no point contains no x
// and can never pass as a floor.
struct Box2 {
    float minX = std::numeric_limits<float>::max(), maxX = -std::numeric_limits<float>::max();
    float minY = std::numeric_limits<float>::max(), maxY = -std::numeric_limits<float>::max();
    void Add(tq::Vec3 p, float r = 0) {
        minX = std::min(minX, p.x - r), maxX = std::max(maxX, p.x + r);
        minY = std::min(minY, p.y - r), maxY = std::max(maxY, p.y + r);
    }
};

// The collider's bounds in world space.
Box2 WorldBounds(const tq::Shape2D& c) {
    const tq::Transform& t = c.transform();
    const tq::ShapeGeometry2D s = c.Shape();
    Box2 b;
    switch (s.kind) {
        case tq::ShapeGeometry2D::Kind::Box: {
            // Each corner is transformed by itself, so a turned box gets the upright box around
            // it: a 2 by 2 square turned 45 degrees reaches about 1.41 each way.
            const tq::Vec2 h = s.size * 0.5f;
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) b.Add(t.PointToWorld(tq::Vec3(s.center.x + sx * h.x, s.center.y + sy * h.y, 0)));
            break;
        }
        case tq::ShapeGeometry2D::Kind::Circle: {
            // The larger scale is used, without its sign, as mirrored objects have a negative one:
            // radius 0.5 under scale (2, -3) gives 1.5.
            const tq::Vec3 scale = t.worldScale();
            b.Add(t.PointToWorld(tq::Vec3(s.center, 0)), std::fabs(s.radius) * std::max(std::fabs(scale.x), std::fabs(scale.y)));
            break;
        }
        case tq::ShapeGeometry2D::Kind::Polygon:
            for (const tq::Vec2& p : s.points) b.Add(t.PointToWorld(tq::Vec3(p, 0)));
            break;
        case tq::ShapeGeometry2D::Kind::None:
            break;
    }
    return b;
}

// Active by its own flag and its parents' (the scene may still be under construction).
bool ActiveChain(const tq::SceneObject& o) {
    for (const tq::SceneObject* g = &o; g != nullptr; g = g->parent())
        if (!g->activeOwn()) return false;
    return true;
}

// An object counts as within itself.
bool Within(const tq::SceneObject& o, const tq::SceneObject& root) {
    for (const tq::SceneObject* g = &o; g != nullptr; g = g->parent())
        if (g == &root) return true;
    return false;
}

// Visits the object before its children and doesn't skip inactive ones; the caller filters those.
void ForEachObject(const tq::SceneObject& g, const std::function<void(const tq::SceneObject&)>& f) {
    f(g);
    for (const auto& c : g.children()) ForEachObject(*c, f);
}

// The pull descends until the claw's trigger is touched: the claw needs a trigger whose contacts
// are reported (a kinematic body), and a solid collider below it at every place it can be steered to.
void CheckClaw(const tq::Component& c, std::vector<tq::ContentProblem>& problems) {
    // The cast holds because the check is registered under ClawController's own type name.
    const auto& claw = static_cast<const ClawController&>(c);
    const tq::SceneObject& self = claw.object();
    const tq::Shape2D* trigger = nullptr;
    for (const auto* col : self.ComponentsOn<tq::Shape2D>())
        if (col->touchOnly && col->enabled()) trigger = col;
    // Stops here because the floor test below needs the trigger's bounds; the other problems are
    // collected together.
    if (trigger == nullptr) {
        problems.push_back({"", "the claw has no enabled 2D trigger on its object: nothing would stop its descent"});
        return;
    }
    const tq::Body2D* body = self.ComponentAbove<tq::Body2D>();
    if (body == nullptr || body->bodyType == tq::BodyType2D::Static)
        problems.push_back(
            {"", "the claw's trigger belongs to no kinematic Body2D: its contacts with the floor are never reported"});
    if (!claw.clawInside || claw.clawInside->ComponentOn<tq::Shape2D>() == nullptr || claw.clawInside->tag != kClawInsideTag)
        problems.push_back({"clawInside", "the grip area needs a 2D trigger collider and the tag \"clawInside\""});
    if (claw.xMinValue > claw.xMaxValue)
        problems.push_back({"xMinValue", "xMinValue " + std::to_string(claw.xMinValue) + " is above xMaxValue " + std::to_string(claw.xMaxValue)});

    const Box2 reach = WorldBounds(*trigger);
    const float centerX = (reach.minX + reach.maxX) * 0.5f;
    const tq::Transform* parent = self.transform().parent();
    const tq::Vec3 here = self.transform().localPosition();
    // World x of the trigger's centre when the claw stands at localX. The offset between trigger
    // and claw is kept: with the claw at 5, the trigger's centre at 7 and localX mapping to 15,
    // the result is 17.
    auto worldX = [&](float localX) {
        const tq::Vec3 p(localX, here.y, here.z);
        return (parent != nullptr ? parent->PointToWorld(p) : p).x - self.transform().position().x + centerX;
    };
    std::vector<Box2> floors;
    if (tq::Scene* scene = self.scene())
        for (const auto& root : scene->roots())
            ForEachObject(*root, [&](const tq::SceneObject& o) {
                // The claw's own parts travel with it and so can't stop it.
                if (Within(o, self)) return;
                for (const auto* col : o.ComponentsOn<tq::Shape2D>())
                    if (!col->touchOnly && col->enabled() && ActiveChain(o)) floors.push_back(WorldBounds(*col));
            });
    // Every place the claw can stand: held moves of 10 from the rest place, stopping past the limits.
    const float from = static_cast<float>(claw.xMinValue) - ClawController::kStepX;
    const float to = static_cast<float>(claw.xMaxValue) + ClawController::kStepX;
    // Limits -40 and 40 with steps of 10 test -50 to 50, since Update may overshoot a limit by up
    // to a step.
    for (float x = from; x <= to; x += ClawController::kStepX) {
        const float wx = worldX(x);
        // A floor must span the trigger's centre and have its top strictly below the trigger's
        // lowest point; one already overlapping it doesn't count.
        const bool covered = std::any_of(floors.begin(), floors.end(),
                                         [&](const Box2& f) { return f.minX <= wx && wx <= f.maxX && f.maxY < reach.minY; });
        if (!covered) {
            problems.push_back({"xMaxValue", "no floor under the claw at local x " + std::to_string(static_cast<int>(x)) +
                                                 ": a pull there would descend for ever (the board needs a solid collider below the "
                                                 "claw's whole range, xMinValue to xMaxValue)"});
            // Only the first uncovered place is reported, so a wide gap gives one message.
            return;
        }
    }
}

// Exists for the registration its initialiser performs at program start; the value itself is never
// read.
[[maybe_unused]] const bool kClawChecked = tq::RegisterContentValidator(ClawController::TypeName(), CheckClaw);

}  // namespace

}  // namespace ClawMachine
