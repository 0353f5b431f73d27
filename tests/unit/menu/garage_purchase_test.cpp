// Buying a car with coins: the price and the car are stored in one commit, so a game killed or a
// disk failing half way never keeps the coins without the car, nor gives the car for nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/data_manager.h"
#include "engine/engine.h"
#include "menu/vehicle_selection.h"

using namespace tq;

namespace {

// Records the keys of each commit.
struct RecordingStore : MemoryStore {
    // One entry per Commit call, in call order, each holding the keys of that call.
    std::vector<std::vector<std::string>> commits;

protected:
    // The keys are noted before the base class does the write, so a commit that fails is recorded
    // too. A write without a key has no name to note and is passed over.
    WriteStatus Commit(std::span<const StoreWrite> writes) override {
        std::vector<std::string> keys;
        for (const StoreWrite& w : writes)
            if (w.key != nullptr) keys.push_back(*w.key);
        commits.push_back(keys);
        return MemoryStore::Commit(writes);
    }
};

class GaragePurchase : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.SetStore(store_);
        engine_.CreateScene("Menu", 1);
        engine_.CreateObject("Data")->CreateComponent<DataManager>();
        SceneObject* garageObject = engine_.CreateObject("Garage");
        // Kept inactive while the cars and prices are filled in, so the component becomes active
        // with complete lists.
        garageObject->SetActiveFlag(false);
        garage_ = garageObject->CreateComponent<VehicleSelection>();
        for (int i = 0; i < 2; ++i) garage_->cars.emplace_back(engine_.CreateObject("Car" + std::to_string(i)));
        garage_->carPrice = {0, 300};
        garageObject->SetActiveFlag(true);
        engine_.Frame(1.0 / 60);
        // 500 coins against a price of 300 leave 200 after one purchase.
        engine_.saves().SetInt("Coins", 500);
        garage_->SelectCar(1);
        // Drops whatever the setup itself committed, so the tests count only commits made by the
        // purchase.
        store_->commits.clear();
    }
    // Counts the error lines containing the text; each comparison adds 0 or 1.
    int Errors(const std::string& part) {
        int n = 0;
        for (const auto& l : engine_.log().Lines()) n += l.level == LogLevel::Error && l.text.find(part) != std::string::npos;
        return n;
    }

    Engine engine_;
    // The test keeps its own pointer to the store, to read the commits and switch failures on and
    // off while the engine uses it.
    std::shared_ptr<RecordingStore> store_ = std::make_shared<RecordingStore>();
    VehicleSelection* garage_ = nullptr;
};

TEST_F(GaragePurchase, StoresThePriceAndTheCarInOneCommit) {
    garage_->BuyCurrentVehicle();

    EXPECT_EQ(engine_.saves().GetInt("UnlockCar1", 0), 1);
    EXPECT_EQ(engine_.saves().GetInt("Coins", 0), 200);
    int withMoney = 0;
    // Commits touching neither key are ignored. One holding just one of them fails at once, and
    // the final count of 1 also rules out a second charge.
    for (const auto& keys : store_->commits) {
        const bool coins = std::find(keys.begin(), keys.end(), "Coins") != keys.end();
        const bool car = std::find(keys.begin(), keys.end(), "UnlockCar1") != keys.end();
        if (!coins && !car) continue;
        ++withMoney;
        EXPECT_TRUE(coins && car) << "the price and the car were committed apart";
    }
    EXPECT_EQ(withMoney, 1);
}

TEST_F(GaragePurchase, AFailedCommitKeepsTheCoinsAndTheLockAndIsLoggedOnce) {
    store_->FailWrites("no space left on device");
    garage_->BuyCurrentVehicle();
    // The second try meets the same failure: it must neither take coins nor add another error
    // line.
    garage_->BuyCurrentVehicle();

    EXPECT_EQ(engine_.saves().GetInt("Coins", 0), 500);
    EXPECT_EQ(engine_.saves().GetInt("UnlockCar1", 0), 0);
    EXPECT_EQ(Errors("no space left on device"), 1);
    EXPECT_EQ(Errors("\"Coins\", \"UnlockCar1\""), 1);

    // Once the disk has room again the purchase goes through.
    store_->FailWrites("");
    // The balance is still 500 here, so a normal sale leaves 200; the two failed tries left
    // nothing behind that blocks it.
    garage_->BuyCurrentVehicle();
    EXPECT_EQ(engine_.saves().GetInt("Coins", 0), 200);
    EXPECT_EQ(engine_.saves().GetInt("UnlockCar1", 0), 1);
}

}  // namespace
