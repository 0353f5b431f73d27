/*
 * Runs the garage: shows one car model at a time with its name, stat bars and price, and unlocks
 * cars for coins or for watched videos. The shared state is vehicleIndex, which the data store
 * reads through the callback registered here, so UnlockedCar and SetUnlockedCar act on the car at
 * that index and the index must be set before the flag is touched. Browsing changes the index and
 * redraws; the single-car unlocks write the flag and then call SelectCar to redraw. NextPanel
 * stores an unlocked car as the player's choice and leaves for level selection or the loading
 * panel.
 */
#include "menu/vehicle_selection.h"

#include <algorithm>
#include <cstdint>

#include "app/data_manager.h"
#include "app/number_text.h"
#include "engine/engine.h"
#include "engine/save_transaction.h"
#include "menu/custom_camera.h"
#include "menu/level_selection_manager.h"
#include "menu/message_typing.h"
#include "menu/ui_panel_manager.h"
#include "engine/tween.h"

tq::Ref<VehicleSelection> VehicleSelection::Instance;

// A failed search leaves Instance empty and is repeated at the next call. Callers must allow for
// null.
VehicleSelection* VehicleSelection::GetInstance() {
    if (!Instance) Instance = tq::Engine::Current().FindComponent<VehicleSelection>(true);
    return Instance.get();
}

namespace {
// The data store keys the car's unlock flag from the car on show here.
const bool kCarSourceRegistered = [] {
    // Read at each call, so moving vehicleIndex is enough to point the unlock flag at another car.
    // The loops over all cars below rely on this.
    DataManager::carOnShowIndex = []() -> std::optional<int> {
        if (tq::Engine::CurrentOrNull() == nullptr) return std::nullopt;
        const VehicleSelection* garage = VehicleSelection::GetInstance();
        if (garage == nullptr) return std::nullopt;
        return garage->vehicleIndex;
    };
    return true;
}();
}  // namespace

namespace {
// Car 3 counts its watched videos under "RewardCar3". This counter is read and written through
// saves() here, not through the data manager.
std::string RewardCarKey(int v) { return "RewardCar" + std::to_string(v); }

// Skips an empty reference, so a button or effect left unset in the scene needs no test at the
// call.
void SetActiveFlag(const tq::Ref<tq::SceneObject>& o, bool active) {
    if (o) o->SetActiveFlag(active);
}

void SetText(const tq::Ref<tq::Text>& t, int value) {
    if (t) t->SetText(std::to_string(value));
}

// An index outside the list reads as 0, so a car with no entry shows a price or video total of 0.
int At(const std::vector<int>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : 0;
}
}  // namespace

void VehicleSelection::OnCreate() {
    Instance = this;
    // Written as Component::engine() throughout this class because its own image field named
    // engine hides the inherited method.
    camera = Component::engine().FindComponent<CustomCamera>(true);
    dataManager = DataManager::GetInstance();
}

void VehicleSelection::OnFirstFrame() {
    uiPanelManager = UiPanelManager::GetInstance();
    if (DataManager* data = Data()) {
        // The index has to be set before the next line, which writes the unlock flag of the car at
        // vehicleIndex. The car the player starts with is thereby unlocked.
        vehicleIndex = StoredCar(*data);
        data->SetUnlockedCar(1);
    }
}

// Finds the manager again while the reference is empty, and logs when there is none; callers stop
// on null.
DataManager* VehicleSelection::Data() {
    if (!dataManager) dataManager = DataManager::GetInstance();
    if (!dataManager) Component::engine().log().Error("VehicleSelection: no DataManager is loaded");
    return dataManager.get();
}

UiPanelManager* VehicleSelection::Panels() {
    if (!uiPanelManager) uiPanelManager = UiPanelManager::GetInstance();
    if (!uiPanelManager) Component::engine().log().Error("VehicleSelection: no UiPanelManager in the scene");
    return uiPanelManager.get();
}

// The garage shows and unlocks the car it falls back to; the stored value itself stays until the
// player picks a car.
int VehicleSelection::StoredCar(const DataManager& data) const {
    const int stored = data.SelectedCar();
    // With no cars at all the stored value is returned as it is and nothing is logged. With 5
    // cars, a stored 4 is kept, while 5 or -1 is logged and becomes 0.
    if (CarCount() == 0 || (stored >= 0 && stored < CarCount())) return stored;
    Component::engine().log().Error("VehicleSelection: the stored \"SelectedCar\" " + std::to_string(stored) +
                                    " is not one of the " + std::to_string(CarCount()) + " cars; showing car 0");
    return 0;
}

// Null stands for an index out of range as well as for an empty slot, so callers need a single
// test.
tq::SceneObject* VehicleSelection::Car(int index) const {
    if (index < 0 || index >= CarCount()) return nullptr;
    return cars[static_cast<std::size_t>(index)].get();
}

// Answers for the car at vehicleIndex, so it must be called after the index has moved. Without a
// data manager the car counts as locked. Being const, it uses a manager it looks up without
// keeping it.
bool VehicleSelection::IsUnlocked() const {
    DataManager* data = dataManager ? dataManager.get() : DataManager::GetInstance();
    return data != nullptr && data->UnlockedCar() == 1;
}

void VehicleSelection::ShowMessage(const std::string& msg) { ShowPromptMessage(Component::engine(), msg); }

// An unlocked car offers only the next button. A locked one hides it and shows the buy, watch and
// lock buttons, with the videos watched, the videos needed and the price filled in.
void VehicleSelection::ShowButtons() {
    if (IsUnlocked()) {
        SetActiveFlag(buyBtn, false);
        SetActiveFlag(WatchWithadButton, false);
        SetActiveFlag(LockBtn, false);
        SetActiveFlag(NextBtn, true);
        return;
    }
    SetActiveFlag(NextBtn, false);
    SetActiveFlag(WatchWithadButton, true);
    SetActiveFlag(buyBtn, true);
    SetActiveFlag(LockBtn, true);
    SetText(CurrentVideo, Component::engine().saves().GetInt(RewardCarKey(vehicleIndex), 0));
    SetText(TotalVideo, At(CarVideo, vehicleIndex));
    SetText(buyPrice, At(carPrice, vehicleIndex));
}

// Loads the four bar values from the car's spec without drawing them; Specification does that. If
// the spec is missing, the previous values stay.
void VehicleSelection::BarsFromSpec(int index) {
    if (index < 0 || index >= static_cast<int>(vehicleSpecs.size()) || !vehicleSpecs[static_cast<std::size_t>(index)]) {
        Component::engine().log().Warning("VehicleSelection: no VehicleSpec for car " + std::to_string(index));
        return;
    }
    const VehicleSpec& s = *vehicleSpecs[static_cast<std::size_t>(index)];
    eValue = s.TopSpeed;
    bValue = s.Break;
    hValue = s.Handling;
    cValue = s.RoadGrip;
}

// Places the car at height y with x and z at 0 before switching it on. The height depends on how
// the car was reached: 1.85 on opening, 1.65 when picked directly, 2.5 when stepping.
void VehicleSelection::ShowCarAt(float y) {
    if (tq::SceneObject* car = Car(vehicleIndex)) {
        car->transform().SetLocalPosition(tq::Vec3(0, y, 0));
        car->SetActiveFlag(true);
    } else {
        Component::engine().log().Warning("VehicleSelection: no car model " + std::to_string(vehicleIndex));
    }
}

void VehicleSelection::ShowDust() { SetActiveFlag(DustEffect, true); }

void VehicleSelection::DustEffectOff() { SetActiveFlag(DustEffect, false); }

// Restarts the bars from empty towards the current values, so those must be set before the call.
void VehicleSelection::Specification() {
    const std::pair<tq::Image*, float> bars[] = {
        {brake.get(), bValue}, {controls.get(), cValue}, {engine.get(), eValue}, {handling.get(), hValue}};
    for (const auto& [bar, value] : bars) {
        if (bar == nullptr) continue;
        // Stops a fill still running from the previous car, which would otherwise go on writing to
        // the same bar.
        tq::KillTweens(bar);
        bar->SetFillFraction(0);
    }
    for (const auto& [bar, value] : bars)
        if (bar != nullptr) tq::TweenFillFraction(*bar, value, 1.0f);
}

// Opens on the car at vehicleIndex, which may be one browsed earlier and not the stored choice.
// All the models are switched off first, because SetFirstCar may have left another one showing.
void VehicleSelection::OpenGarege() {
    SetActiveFlag(garage, true);
    for (auto& car : cars) SetActiveFlag(car, false);
    MarkCarOnShow();
    ShowDust();
    ShowCarAt(1.85f);
    ShowButtons();
    if (UiPanelManager* panels = Panels()) panels->OpenUiNextPanel(3);
    // The step by which NextVehicle and PreviousVehicle move the bars: with 5 cars, 0.2 - 0.04 =
    // 0.16. With no cars it is 0, which avoids dividing by zero.
    addUpValue = CarCount() > 0 ? 1.0f / static_cast<float>(CarCount()) - 0.04f : 0.0f;
    BarsFromSpec(vehicleIndex);
    // Scheduled by the name given in Bind, so the two strings must stay the same.
    CallLater("DustEffectOff", 0.5f);
    Specification();
    SetActiveFlag(unlockAllVehiclesPanel, true);
    SetActiveFlag(vehiclesPanel, true);
}

// Shows a car picked by index; the unlock methods also call it with the current index to redraw
// the buttons after the flag changes. A bad index is logged and changes nothing.
void VehicleSelection::SelectCar(int Index) {
    if (Index < 0 || Index >= CarCount()) {
        Component::engine().log().Warning("VehicleSelection.SelectCar: no car " + std::to_string(Index) + " (" +
                                          std::to_string(CarCount()) + " cars)");
        return;
    }
    // Must run before vehicleIndex changes, or the old model could no longer be found and would
    // stay visible.
    if (tq::SceneObject* car = Car(vehicleIndex)) car->SetActiveFlag(false);
    vehicleIndex = Index;
    MarkCarOnShow();
    BarsFromSpec(Index);
    ShowDust();
    ShowCarAt(1.65f);
    ShowButtons();
    CallLater("DustEffectOff", 0.5f);
    Specification();
    if (AdsManager* ads = Component::engine().FindComponent<AdsManager>())
        ads->Log_Analytics_Event("Selected_Car" + std::to_string(Index));
}

// Steps to the next car and wraps after the last. The bars move by addUpValue instead of being
// read from the spec: with 5 cars, a bar at 0.30 goes to 0.46.
void VehicleSelection::NextVehicle() {
    const int n = CarCount();
    if (n == 0) return;
    if (tq::SceneObject* car = Car(vehicleIndex)) car->SetActiveFlag(false);
    eValue += addUpValue;
    bValue += addUpValue;
    hValue += addUpValue;
    cValue += addUpValue;
    ++vehicleIndex;
    // From car 4 of 5 the index reaches 5 and returns to 0. The bars restart from f = 0.2, giving
    // 0.20 for eValue, 0.25 for bValue, 0.28 for hValue and 0.26 for cValue.
    if (vehicleIndex >= n) {
        vehicleIndex = 0;
        const float f = 1.0f / static_cast<float>(n);
        eValue = f;
        bValue = f + 0.05f;
        hValue = f + 0.08f;
        cValue = f + 0.06f;
    }
    ShowCarAt(2.5f);
    // Asked only after the index has moved, since the flag belongs to the car at vehicleIndex.
    const bool locked = !IsUnlocked();
    SetActiveFlag(buyBtn, locked);
    if (locked) SetText(buyPrice, At(carPrice, vehicleIndex));
    MarkCarOnShow();
    Specification();
}

// The mirror of NextVehicle: the bars go down by addUpValue, and stepping back from car 0 wraps to
// the last car.
void VehicleSelection::PreviousVehicle() {
    const int n = CarCount();
    if (n == 0) return;
    if (tq::SceneObject* car = Car(vehicleIndex)) car->SetActiveFlag(false);
    eValue -= addUpValue;
    bValue -= addUpValue;
    hValue -= addUpValue;
    cValue -= addUpValue;
    --vehicleIndex;
    if (vehicleIndex < 0) {
        vehicleIndex = n - 1;
        // The wrap sets the bars near the top of their range: with 5 cars, a = 1 - (0.2 + 0.06) =
        // 0.74, so bValue is 0.79, hValue 0.82 and cValue 0.80.
        const float a = 1.0f - (1.0f / static_cast<float>(n) + 0.06f);
        eValue = a;
        bValue = a + 0.05f;
        hValue = a + 0.08f;
        cValue = a + 0.06f;
    }
    const bool locked = !IsUnlocked();
    SetActiveFlag(buyBtn, locked);
    if (locked) SetText(buyPrice, At(carPrice, vehicleIndex));
    ShowCarAt(2.5f);
    MarkCarOnShow();
    Specification();
}

// Lights the selector whose position equals vehicleIndex and turns the rest off. A car without an
// entry in carNames leaves the previous name on screen.
void VehicleSelection::MarkCarOnShow() {
    for (std::size_t i = 0; i < Selector.size(); ++i) SetActiveFlag(Selector[i], static_cast<int>(i) == vehicleIndex);
    if (carName && vehicleIndex >= 0 && static_cast<std::size_t>(vehicleIndex) < carNames.size())
        carName->SetText(carNames[static_cast<std::size_t>(vehicleIndex)]);
}

// Goes to level selection when the chosen mode has levels, and otherwise straight to the last
// panel, whose opening starts the gameplay scene.
void VehicleSelection::NextPanel() {
    DataManager* data = Data();
    if (data == nullptr) return;
    LevelSelectionManager* levels = LevelSelectionManager::GetInstance();
    if (levels != nullptr && levels->LevelsOfMode(data->SelectedMode()) != 0) {
        levels->OpenLevelSelection();
    } else if (UiPanelManager* panels = Panels()) {
        panels->OpenUiNextPanel(static_cast<int>(panels->uiPanels.size()) - 1);
    }
    if (camera) camera->playerCar = traget;
    // A locked car can be looked at but is not stored, so the earlier choice stands.
    if (IsUnlocked()) data->SetSelectedCar(vehicleIndex);
}

// Leaving on a locked car moves vehicleIndex back to the stored one, so the garage does not reopen
// on a car the player lacks. An unlocked car stays at the index.
void VehicleSelection::BackFromGarege() {
    DataManager* data = Data();
    if (data != nullptr && !IsUnlocked()) {
        if (camera) camera->playerCar = traget;
        vehicleIndex = StoredCar(*data);
    }
    if (UiPanelManager* panels = Panels()) panels->OpenUiPreviousPanel();
}

// Shows the stored car's model for the main panel without changing vehicleIndex.
void VehicleSelection::SetFirstCar() {
    DataManager* data = Data();
    if (data == nullptr) return;
    trunOffAllCars();
    if (tq::SceneObject* car = Car(StoredCar(*data))) car->SetActiveFlag(true);
}

void VehicleSelection::trunOffAllCars() {
    for (auto& car : cars) SetActiveFlag(car, false);
}

// Checks the flag first, so an owned car is never charged again from here. Having exactly the
// price is enough: 500 coins buy a car for 500, 499 do not.
void VehicleSelection::BuyCurrentVehicle() {
    DataManager* data = Data();
    if (data == nullptr) return;
    if (IsUnlocked()) {
        ShowMessage("Ops! You Have Already Unlocked This Car.");
    } else if (data->Coins() >= At(carPrice, vehicleIndex)) {
        UnlockCurrentVehicle();
    } else {
        ShowMessage("Sorry! Not Enough Coins. \n Try Later");
    }
}

// Takes the price and unlocks the car on show. The balance is not compared here, so the caller
// must have done that, as BuyCurrentVehicle does.
void VehicleSelection::UnlockCurrentVehicle() {
    DataManager* data = Data();
    if (data == nullptr) return;
    const int price = At(carPrice, vehicleIndex);
    {
        tq::SaveTransaction tx(Component::engine().SharedStore());  // the price and the car are stored together, or neither
        // Going through the panel manager also refreshes the coin text. Without one the same
        // clamped subtraction is made directly on the data manager.
        if (UiPanelManager* panels = Panels()) {
            panels->RemoveCoins(price);
        } else {
            data->SetCoins(
                static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{data->Coins()} - price, INT32_MIN, INT32_MAX)));
        }
        data->SetUnlockedCar(1);
        if (const tq::WriteStatus stored = tx.Commit(); !stored) {
            // Not bought: the car stays locked with its price on show, and no congratulations.
            Component::engine().store().Report(stored);
            return;
        }
    }
    SetActiveFlag(buyBtn, false);
    SetActiveFlag(WatchWithadButton, false);
    // Redraws the car with its flag now set, so ShowButtons offers the next button. This runs
    // after the transaction's block has closed.
    SelectCar(vehicleIndex);
    ShowMessage("Congratulations! You Have Unlocked This Car.");
}

// With 5 videos needed and 2 watched the prompt says "Remaining 3".
void VehicleSelection::ShowAdToUnlockCar() {
    const int watched = Component::engine().saves().GetInt(RewardCarKey(vehicleIndex), 0);
    if (MessageTyping* prompt = PreparePrompt(Component::engine(), "RewardBaseCar", true))
        prompt->StartWriting("Remaining " + std::to_string(std::int64_t{At(CarVideo, vehicleIndex)} - watched) +
                             " Video ADs To Unlock This Car.");
}

// Counts one more video for the car on show. If the car needs 3, a stored 1 becomes 2 and the
// prompt says "Remaining 1"; the next video makes it 3 and unlocks the car.
void VehicleSelection::AfterCarUnclockedbyRewarded_Ad() {
    DataManager* data = Data();
    if (data == nullptr) return;
    const tq::SaveTransaction tx(Component::engine().SharedStore());  // the ad counted and the car it unlocks are stored together
    // The addition stops at the int limit, so the counter cannot wrap round to a negative number.
    const int count = NumberText::SaturatingAdd(Component::engine().saves().GetInt(RewardCarKey(vehicleIndex), 0), 1);
    Component::engine().saves().SetInt(RewardCarKey(vehicleIndex), count);
    const int needed = At(CarVideo, vehicleIndex);
    if (count < needed) {
        if (MessageTyping* prompt = PreparePrompt(Component::engine(), "RewardBaseCar", true)) {
            SetText(CurrentVideo, count);
            SetText(TotalVideo, needed);
            prompt->StartWriting("Remaining " + std::to_string(std::int64_t{needed} - count) + " Video ADs To Unlock This Car.");
        }
        return;
    }
    // The target is met, so the prompt stops offering another video before it shows the
    // congratulations.
    if (MessageTyping* prompt = MessageTyping::GetInstance(); prompt != nullptr && prompt->watchAdBtn) prompt->watchAdBtn->SetActiveFlag(false);
    // The flag must be set before SelectCar, which chooses the buttons by reading it.
    data->SetUnlockedCar(1);
    SelectCar(vehicleIndex);
    ShowMessage("Congratulations! You Have Unlock This Car");
}

// Counts the unlocked cars first and offers the video deal only if at least one is still locked.
void VehicleSelection::BuyAllVehicles() {
    DataManager* data = Data();
    if (data == nullptr) return;
    const int n = CarCount();
    cacheIndex = vehicleIndex;
    int unlocked = 0;
    for (int i = 0; i < n; ++i) {
        // The data store has no index argument for the flag, so each car is reached by moving
        // vehicleIndex over it. The player's position is held in cacheIndex and must be put back
        // before anything is shown.
        vehicleIndex = i;
        if (data->UnlockedCar() == 1) ++unlocked;
    }
    vehicleIndex = cacheIndex;
    if (unlocked == n) {
        ShowMessage("Ops! You Have Already Unlocked All Cars.");
        return;
    }
    MessageTyping* prompt = PreparePrompt(Component::engine(), "UnlockAllCars", useRewardedVideo);
    if (prompt != nullptr && useRewardedVideo)
        prompt->StartWriting("Watch " + std::to_string(std::int64_t{noOfAdsToUnlockAll} - data->AdsCountForUnlockVehicles()) +
                             " Videos To Unlock All Cars.");
}

// Counts one video towards the whole garage. With a target of 10, a stored 9 becomes 10 and
// unlocks every car; a lower count brings up the prompt with the number remaining.
void VehicleSelection::UnlockAllVehiclesOnAds() {
    DataManager* data = Data();
    if (data == nullptr) return;
    const tq::SaveTransaction tx(
        Component::engine().SharedStore());  // the ad counted and the cars it unlocks are stored together
    const int count = NumberText::SaturatingAdd(data->AdsCountForUnlockVehicles(), 1);
    data->SetAdsCountForUnlockVehicles(count);
    if (count >= noOfAdsToUnlockAll) {
        cacheIndex = vehicleIndex;
        for (int i = 0; i < CarCount(); ++i) {
            // SetUnlockedCar writes to the car at vehicleIndex, so the index walks over all of
            // them and is restored from cacheIndex afterwards.
            vehicleIndex = i;
            data->SetUnlockedCar(1);
        }
        vehicleIndex = cacheIndex;
        SetActiveFlag(buyBtn, false);
        ShowMessage("Congratulations! You Have Unlocked All Cars.");
        // The button belongs to the panel manager and has nothing left to offer once all cars are
        // unlocked.
        if (UiPanelManager* panels = Panels()) SetActiveFlag(panels->unlockAllVehiclesBtn, false);
        return;
    }
    MessageTyping* prompt = PreparePrompt(Component::engine(), "UnlockAllCars", useRewardedVideo);
    if (prompt != nullptr && useRewardedVideo)
        prompt->StartWriting("Remaining " + std::to_string(noOfAdsToUnlockAll - count) + " Videos To Unlock All Cars.");
}

// "DustEffectOff" is bound because OpenGarege and SelectCar schedule it by that name, so a rename
// must cover those calls too.
void VehicleSelection::Bind(tq::ClassBinder<VehicleSelection>& b) {
    b.OnePerObject();
    b.Field("garage", &VehicleSelection::garage);
    b.Field("cars", &VehicleSelection::cars);
    b.Field("vehicleSpecs", &VehicleSelection::vehicleSpecs);
    b.Field("carPrice", &VehicleSelection::carPrice);
    b.Field("CarVideo", &VehicleSelection::CarVideo);
    b.Field("engine", &VehicleSelection::engine);
    b.Field("brake", &VehicleSelection::brake);
    b.Field("handling", &VehicleSelection::handling);
    b.Field("controls", &VehicleSelection::controls);
    b.Field("eValue", &VehicleSelection::eValue);
    b.Field("bValue", &VehicleSelection::bValue);
    b.Field("hValue", &VehicleSelection::hValue);
    b.Field("cValue", &VehicleSelection::cValue);
    b.Field("addUpValue", &VehicleSelection::addUpValue);
    b.Field("noOfAdsToUnlockAll", &VehicleSelection::noOfAdsToUnlockAll);
    b.Field("useRewardedVideo", &VehicleSelection::useRewardedVideo);
    b.Field("unlockAllVehiclesPanel", &VehicleSelection::unlockAllVehiclesPanel);
    b.Field("vehiclesPanel", &VehicleSelection::vehiclesPanel);
    b.Field("buyBtn", &VehicleSelection::buyBtn);
    b.Field("NextBtn", &VehicleSelection::NextBtn);
    b.Field("WatchWithadButton", &VehicleSelection::WatchWithadButton);
    b.Field("LockBtn", &VehicleSelection::LockBtn);
    b.Field("Selector", &VehicleSelection::Selector);
    b.Field("carNames", &VehicleSelection::carNames);
    b.Field("carName", &VehicleSelection::carName);
    b.Field("buyPrice", &VehicleSelection::buyPrice);
    b.Field("CurrentVideo", &VehicleSelection::CurrentVideo);
    b.Field("TotalVideo", &VehicleSelection::TotalVideo);
    b.Field("vehicleIndex", &VehicleSelection::vehicleIndex);
    b.Field("cacheIndex", &VehicleSelection::cacheIndex);
    b.Field("camera", &VehicleSelection::camera);
    b.Field("traget", &VehicleSelection::traget);
    b.Field("DustEffect", &VehicleSelection::DustEffect);
    b.Field("dataManager", &VehicleSelection::dataManager);
    b.Operation("OpenGarege", &VehicleSelection::OpenGarege);
    b.Operation("SelectCar", &VehicleSelection::SelectCar);
    b.Operation("NextVehicle", &VehicleSelection::NextVehicle);
    b.Operation("PreviousVehicle", &VehicleSelection::PreviousVehicle);
    b.Operation("NextPanel", &VehicleSelection::NextPanel);
    b.Operation("BackFromGarege", &VehicleSelection::BackFromGarege);
    b.Operation("SetFirstCar", &VehicleSelection::SetFirstCar);
    b.Operation("trunOffAllCars", &VehicleSelection::trunOffAllCars);
    b.Operation("BuyCurrentVehicle", &VehicleSelection::BuyCurrentVehicle);
    b.Operation("UnlockCurrentVehicle", &VehicleSelection::UnlockCurrentVehicle);
    b.Operation("ShowAdToUnlockCar", &VehicleSelection::ShowAdToUnlockCar);
    b.Operation("AfterCarUnclockedbyRewarded_Ad", &VehicleSelection::AfterCarUnclockedbyRewarded_Ad);
    b.Operation("BuyAllVehicles", &VehicleSelection::BuyAllVehicles);
    b.Operation("UnlockAllVehiclesOnAds", &VehicleSelection::UnlockAllVehiclesOnAds);
    b.Operation("Specification", &VehicleSelection::Specification);
    b.Operation("DustEffectOff", &VehicleSelection::DustEffectOff);
}

TQ_REGISTER(VehicleSelection);
