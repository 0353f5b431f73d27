#pragma once
// The garage: shows one car model at a time with four animated stat bars; the player browses the
// cars, buys the car on show with coins, unlocks it by watching its number of rewarded ads, or
// unlocks all cars by ads, and on "next" goes on to level selection (or straight to the loading
// panel for a mode without levels), storing the car on show as the selected car when it is open.
//
// The car on show is vehicleIndex; the player data store keys the car's unlock flag
// "UnlockCar"+vehicleIndex from it. Rewarded ads watched toward car v count under "RewardCar"+v.
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ui/text.h"
#include "menu/vehicle_spec.h"

class CustomCamera;
class DataManager;
class UiPanelManager;

class VehicleSelection : public tq::Component {
public:
    TQ_TYPE_NAME("VehicleSelection")

    tq::Ref<tq::SceneObject> garage;  // root of the 3D garage set
    std::vector<tq::Ref<tq::SceneObject>> cars;
    std::vector<std::shared_ptr<VehicleSpec>> vehicleSpecs;
    std::vector<int> carPrice;
    std::vector<int> CarVideo;  // rewarded ads needed to unlock each car
    tq::Ref<tq::Image> engine, brake, handling, controls;
    float eValue = 0, bValue = 0, hValue = 0, cValue = 0;
    float addUpValue = 0;
    int noOfAdsToUnlockAll = 0;
    bool useRewardedVideo = true;
    tq::Ref<tq::SceneObject> unlockAllVehiclesPanel;
    tq::Ref<tq::SceneObject> vehiclesPanel;
    tq::Ref<tq::SceneObject> buyBtn, NextBtn, WatchWithadButton, LockBtn;
    std::vector<tq::Ref<tq::SceneObject>> Selector;
    // The name of the car on show, said on the garage's screen (one name a car).
    std::vector<std::string> carNames;
    tq::Ref<tq::Text> carName;
    tq::Ref<tq::Text> buyPrice, CurrentVideo, TotalVideo;
    // Index of the car on show.
    int vehicleIndex = 0;
    int cacheIndex = 0;
    tq::Ref<CustomCamera> camera;
    tq::Ref<tq::SceneObject> traget;  // the point the garage camera looks at
    tq::Ref<tq::SceneObject> DustEffect;
    tq::Ref<UiPanelManager> uiPanelManager;  // found at the first frame; not scene data
    tq::Ref<DataManager> dataManager;

    static tq::Ref<VehicleSelection> Instance;
    // The shared instance, searched for in the loaded scenes when the slot is empty.
    static VehicleSelection* GetInstance();

    void OnCreate() override;
    void OnFirstFrame() override;

    void OpenGarege();
    void SelectCar(int Index);
    void NextVehicle();
    void PreviousVehicle();
    void NextPanel();
    void BackFromGarege();
    void SetFirstCar();
    void trunOffAllCars();
    void BuyCurrentVehicle();
    void UnlockCurrentVehicle();
    void ShowAdToUnlockCar();
    void AfterCarUnclockedbyRewarded_Ad();
    void BuyAllVehicles();
    void UnlockAllVehiclesOnAds();
    // Animates the four stat bars from 0 to the current bar values.
    void Specification();
    void DustEffectOff();

    static void Bind(tq::ClassBinder<VehicleSelection>& b);

private:
    int CarCount() const { return static_cast<int>(cars.size()); }
    tq::SceneObject* Car(int index) const;
    // The stored SelectedCar, or car 0 (with an error in the log) when it names none of the cars.
    int StoredCar(const DataManager& data) const;
    bool IsUnlocked() const;   // the car on show
    void ShowButtons();        // the buttons for the car on show
    void MarkCarOnShow();      // the selection mark on the car on show's button, and its name
    void BarsFromSpec(int index);
    void ShowCarAt(float y);   // puts the car on show at (0, y, 0) and shows it
    void ShowDust();
    void ShowMessage(const std::string& msg);
    DataManager* Data();
    UiPanelManager* Panels();
};
