// Buying a car with coins: the car is stored before its price is taken, so a game killed between
// the two commits never keeps the coins without the car.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/data_manager.h"
#include "engine/engine.h"
#include "menu/vehicle_selection.h"

using namespace tq;

namespace {

struct RecordingStore : MemoryStore {
    std::vector<std::string> writes;
    void Set(const std::string& key, const StoredValue& value) override {
        writes.push_back(key);
        MemoryStore::Set(key, value);
    }
};

TEST(GaragePurchase, StoresTheCarBeforeTakingItsPrice) {
    Engine engine;
    auto store = std::make_shared<RecordingStore>();
    engine.SetStore(store);
    engine.CreateScene("Menu", 1);
    engine.CreateObject("Data")->AddComponent<DataManager>();
    GameObject* garageObject = engine.CreateObject("Garage");
    garageObject->SetActive(false);
    auto* garage = garageObject->AddComponent<VehicleSelection>();
    for (int i = 0; i < 2; ++i) garage->cars.emplace_back(engine.CreateObject("Car" + std::to_string(i)));
    garage->carPrice = {0, 300};
    garageObject->SetActive(true);
    engine.Frame(1.0 / 60);
    PlayerPrefs::SetInt("Coins", 500);
    garage->SelectCar(1);
    store->writes.clear();

    garage->BuyCurrentVehicle();

    EXPECT_EQ(PlayerPrefs::GetInt("UnlockCar1", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Coins", 0), 200);
    std::vector<std::string> money;
    for (const auto& key : store->writes)
        if (key == "UnlockCar1" || key == "Coins") money.push_back(key);
    EXPECT_EQ(money, (std::vector<std::string>{"UnlockCar1", "Coins"}));
}

}  // namespace
