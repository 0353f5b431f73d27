// The player data store: every property over its own key with its default, per-mode keys that
// follow the selected mode, the change callbacks and the ads-removed flag.
#include <gtest/gtest.h>

#include "app/data_manager.h"
#include "engine/engine.h"
#include "menu/store_handler.h"
#include "menu/vehicle_selection.h"

using namespace tq;

namespace {

// Checks saved player values from both ends: a test writes through the DataManager and looks at
// the raw key in the engine's store, or plants a raw key and reads it through the DataManager. The
// fixture gives each test an engine with a Menu scene and one DataManager. Its helpers add a
// garage or coin store, whose vehicleIndex and packIndex become part of some keys. All three
// classes keep a static instance slot that outlives a test's engine, so TearDown must empty the
// slots before the next test.
class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.CreateScene("Menu", 1);
        dm_ = engine_.CreateObject("DataManager")->CreateComponent<DataManager>();
    }
    void TearDown() override {
        // The engine is a member and is destroyed only after TearDown, so the slots are emptied
        // while their objects still exist.
        DataManager::instance.Reset();
        StoreHandler::Instance.Reset();
        VehicleSelection::Instance.Reset();
    }
    VehicleSelection* AddGarage(int vehicleIndex) {
        auto* g = engine_.CreateObject("Garage")->CreateComponent<VehicleSelection>();
        g->vehicleIndex = vehicleIndex;
        return g;
    }
    StoreHandler* AddCoinStore(int packIndex) {
        auto* s = engine_.CreateObject("Store")->CreateComponent<StoreHandler>();
        s->packIndex = packIndex;
        return s;
    }
    // Goes through the registry's field record rather than the C++ getter. An unknown name fails
    // the test but yields an empty Value, because EXPECT_NE does not stop the function and the
    // null record must not be followed.
    Value Read(const char* property) {
        const FieldInfo* f = Registry::Of<DataManager>().FindField(property);
        EXPECT_NE(f, nullptr) << property;
        return f != nullptr ? f->get(dm_) : Value();
    }
    // A failed ASSERT here leaves only this helper; the calling test carries on with its next
    // line.
    void Write(const char* property, const Value& v) {
        const FieldInfo* f = Registry::Of<DataManager>().FindField(property);
        ASSERT_NE(f, nullptr) << property;
        std::string error;
        ASSERT_TRUE(f->set(dm_, v, AssignContext{}, error)) << property << ": " << error;
    }
    KeyValueStore& store() { return engine_.store(); }

    Engine engine_;
    // Not owned: the component belongs to an object of engine_, so the pointer must not be used
    // once that object has been destroyed.
    DataManager* dm_ = nullptr;
};

// Every property, as scripts reach it by name: its default on a fresh install, then a write lands
// under exactly its key and reads back unchanged (no clamping).
TEST_F(DataManagerTest, EachPropertyHasItsKeyAndDefault) {
    // Index 4 makes the car's key UnlockCar4 and pack 2 makes the counter's key pack2. Without
    // these two objects the matching writes would be dropped.
    AddGarage(4);
    AddCoinStore(2);
    struct Case {
        const char* property;
        const char* key;
        double defaultValue;
        double written;
        bool isFloat;
    };
    const Case cases[] = {
        {"AdsCountForRemoveAds", "AdsCountRemoveAds", 0, 3, false},
        {"Coins", "Coins", 0, -250, false},
        {"Golds", "Golds", 0, 12, false},
        {"SoundOnOff", "SoundOnOff", 1, 0, false},
        {"MusicVolume", "music", 0.7, 1.5, true},
        {"SFXVolume", "sfx", 1.0, -0.25, true},
        {"SelectedControl", "SelectedControl", 1, 0, false},
        {"SelectedGraphics", "SelectedGraphics", 0, 7, false},
        {"NoOfAdsSelectedStorPack", "pack2", 0, 2, false},
        {"SelectedLevel", "Mode0Level", 0, 9, false},
        {"UnlockedLevels", "Mode0UnlockLevels", 0, 4, false},
        {"AdsCountForUnlockLevels", "Mode0AdsCountForUnlockLevels", 0, 1, false},
        {"SelectedCar", "SelectedCar", 0, 5, false},
        {"UnlockedCar", "UnlockCar4", 0, 1, false},
        {"AdsCountForUnlockVehicles", "AdsCountForUnlockVehicles", 0, 6, false},
        {"SelectedMode", "selectedMode", 0, 2, false},  // last: it moves the per-mode keys
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        // Both sides are narrowed to float because 0.7 as a double is not equal to a float 0.7
        // widened to double.
        EXPECT_FLOAT_EQ(static_cast<float>(Read(c.property).AsDouble()), static_cast<float>(c.defaultValue));
        // Reading a default must not create the key, so this check has to come before the write.
        EXPECT_FALSE(store().HasKey(c.key));
        Write(c.property, Value(c.written));
        // The fallback -99 is none of the written values, so a key that was never stored cannot
        // pass.
        if (c.isFloat)
            EXPECT_FLOAT_EQ(store().GetFloat(c.key, -99), static_cast<float>(c.written));
        else
            EXPECT_EQ(store().GetInt(c.key, -99), static_cast<int>(c.written));
        EXPECT_FLOAT_EQ(static_cast<float>(Read(c.property).AsDouble()), static_cast<float>(c.written));
    }
    // Sixteen properties leave exactly sixteen keys: no two share one, and no write leaves an
    // extra one behind.
    EXPECT_EQ(store().All().size(), std::size(cases));
    // The 3 written to AdsCountRemoveAds is only a counter; the flag lives under RemoveAds, which
    // is still absent.
    EXPECT_TRUE(AdPurchaseStatus::isAdsAvailable());
    EXPECT_FALSE(dm_->BeautifyCheck);
}

TEST_F(DataManagerTest, PerModeValuesFollowTheSelectedModeAndStaySeparate) {
    // The mode number is part of the key, so with mode 2 the level goes to Mode2Level.
    store().SetInt("selectedMode", 2);
    dm_->SetSelectedLevel(5);
    dm_->SetUnlockedLevels(3);
    dm_->SetAdsCountForUnlockLevels(1);
    EXPECT_EQ(store().GetInt("Mode2Level", -1), 5);
    EXPECT_EQ(store().GetInt("Mode2UnlockLevels", -1), 3);
    EXPECT_EQ(store().GetInt("Mode2AdsCountForUnlockLevels", -1), 1);

    // Mode 0 has no keys yet, so its values read 0. The 8 then lands in Mode0Level while
    // Mode2Level keeps its 5.
    dm_->SetSelectedMode(0);
    EXPECT_EQ(dm_->SelectedLevel(), 0);
    EXPECT_EQ(dm_->UnlockedLevels(), 0);
    EXPECT_EQ(dm_->AdsCountForUnlockLevels(), 0);
    dm_->SetSelectedLevel(8);
    EXPECT_EQ(store().GetInt("Mode0Level", -1), 8);
    EXPECT_EQ(store().GetInt("Mode2Level", -1), 5);

    // A key changed behind the facade is seen at once: nothing is cached.
    store().SetInt("selectedMode", 2);
    EXPECT_EQ(dm_->SelectedLevel(), 5);
    // The mode is not range-checked: -1 goes into the key as it stands.
    store().SetInt("selectedMode", -1);
    dm_->SetSelectedLevel(4);
    EXPECT_EQ(store().GetInt("Mode-1Level", -99), 4);
}

TEST_F(DataManagerTest, CoinWritesCallEachSubscriberOnceAfterStoring) {
    dm_->SetCoins(10);  // no subscriber: only stores
    EXPECT_EQ(store().GetInt("Coins"), 10);

    std::vector<std::string> calls;
    // Each callback reads the balance itself, so "a25" shows that the new value was stored before
    // the call.
    auto a = dm_->coinUpdateDelegate.Add([&] { calls.push_back("a" + std::to_string(dm_->Coins())); });
    dm_->coinUpdateDelegate.Add([&] { calls.push_back("b" + std::to_string(dm_->Coins())); });
    dm_->SetCoins(25);
    EXPECT_EQ(calls, (std::vector<std::string>{"a25", "b25"}));

    dm_->coinUpdateDelegate.Remove(a);
    calls.clear();
    // 25 - 30 gives -5, which is stored unclamped, and only the remaining subscriber hears of it.
    dm_->SetCoins(dm_->Coins() - 30);
    EXPECT_EQ(calls, (std::vector<std::string>{"b-5"}));
}

TEST_F(DataManagerTest, EachVolumeCallsOnlyItsOwnCallback) {
    std::vector<std::string> calls;
    // Records the value passed and the value read back. 0.25 and 0.5 are exact in binary, so the
    // printed text can be compared literally.
    dm_->musicDelegate.Add([&](float v) { calls.push_back("music " + std::to_string(v) + " " + std::to_string(dm_->MusicVolume())); });
    dm_->soundDelegate.Add([&](float v) { calls.push_back("sfx " + std::to_string(v) + " " + std::to_string(dm_->SFXVolume())); });
    dm_->coinUpdateDelegate.Add([&] { calls.push_back("coins"); });

    dm_->SetMusicVolume(0.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"music 0.250000 0.250000"}));
    calls.clear();
    dm_->SetSFXVolume(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"sfx 0.500000 0.500000"}));
    calls.clear();
    dm_->SetSoundOnOff(0);
    dm_->SetSelectedGraphics(2);
    dm_->SetGolds(3);
    EXPECT_TRUE(calls.empty());
}

TEST_F(DataManagerTest, AdsAreAvailableOnlyWhileTheFlagIsZeroOrAbsent) {
    struct Case {
        std::optional<int> stored;
        bool available;
    };
    for (const Case& c : {Case{std::nullopt, true}, Case{0, true}, Case{1, false}, Case{-1, false}, Case{7, false}}) {
        // Clears the previous case's value, so the absent case is truly absent wherever it stands
        // in the list.
        store().DeleteKey("RemoveAds");
        if (c.stored) store().SetInt("RemoveAds", *c.stored);
        EXPECT_EQ(AdPurchaseStatus::isAdsAvailable(), c.available) << (c.stored ? std::to_string(*c.stored) : "absent");
    }
    AdPurchaseStatus::SetAdsStatus(1);
    EXPECT_EQ(store().GetInt(AdPurchaseStatus::RemoveAds), 1);
    EXPECT_FALSE(AdPurchaseStatus::isAdsAvailable());
    AdPurchaseStatus::SetAdsStatus(0);
    EXPECT_TRUE(AdPurchaseStatus::isAdsAvailable());
}

TEST_F(DataManagerTest, UnlockedCarFollowsTheCarOnShowAndFindsTheGarage) {
    store().SetInt("UnlockCar3", 1);
    VehicleSelection* garage = AddGarage(3);
    VehicleSelection::Instance.Reset();  // as if the garage had not filled its slot yet
    // This read has to find the garage by itself and refill the slot, which the next line
    // confirms.
    EXPECT_EQ(dm_->UnlockedCar(), 1);
    EXPECT_EQ(VehicleSelection::Instance.get(), garage);

    garage->vehicleIndex = 5;
    // The index is read on each call: car 5 has no key, so the result is 0 although car 3 is
    // unlocked.
    EXPECT_EQ(dm_->UnlockedCar(), 0);
    dm_->SetUnlockedCar(1);
    EXPECT_EQ(store().GetInt("UnlockCar5"), 1);
    EXPECT_EQ(store().GetInt("UnlockCar3"), 1);
}

TEST_F(DataManagerTest, WithoutAGarageOrCoinStoreReadsAreZeroAndWritesAreDropped) {
    // Values planted under index 0 show that a missing garage or store is not taken for index 0:
    // the reads would give 1 and 4.
    store().SetInt("UnlockCar0", 1);
    store().SetInt("pack0", 4);
    EXPECT_EQ(dm_->UnlockedCar(), 0);
    EXPECT_EQ(dm_->NoOfAdsSelectedStorPack(), 0);
    dm_->SetUnlockedCar(0);
    dm_->SetNoOfAdsSelectedStorPack(9);
    EXPECT_EQ(store().GetInt("UnlockCar0"), 1);
    EXPECT_EQ(store().GetInt("pack0"), 4);
    int errors = 0;
    for (const auto& l : engine_.log().Lines()) errors += l.level == LogLevel::Error;
    // Two reads and two writes, each without its object, leave four errors in the log.
    EXPECT_EQ(errors, 4);
}

TEST_F(DataManagerTest, PackCounterFollowsThePackChosen) {
    StoreHandler* coins = AddCoinStore(1);
    dm_->SetNoOfAdsSelectedStorPack(dm_->NoOfAdsSelectedStorPack() + 1);
    coins->packIndex = 3;
    // Pack 3 starts from its own 0, so it ends at 2, not at 3 as it would if pack 1's count
    // carried over.
    dm_->SetNoOfAdsSelectedStorPack(dm_->NoOfAdsSelectedStorPack() + 2);
    EXPECT_EQ(store().GetInt("pack1"), 1);
    EXPECT_EQ(store().GetInt("pack3"), 2);
}

TEST_F(DataManagerTest, TheSharedInstanceSurvivesLoadsAndIsFoundWhenItsSlotIsEmpty) {
    EXPECT_EQ(DataManager::instance.get(), dm_);
    // Created while Menu was the scene, yet it sits in the persistent scene, which is what keeps
    // it through loads.
    EXPECT_EQ(dm_->object().scene(), &engine_.PersistentScene());

    // A newer one takes the slot; once it is gone the accessor finds the remaining one.
    auto* second = engine_.CreateObject("Another")->CreateComponent<DataManager>();
    EXPECT_EQ(DataManager::GetInstance(), second);
    engine_.Destroy(&second->object());
    engine_.Frame(1.0 / 60);
    // Must be checked before GetInstance, which fills the empty slot again.
    EXPECT_FALSE(DataManager::instance);
    EXPECT_EQ(DataManager::GetInstance(), dm_);
    EXPECT_EQ(DataManager::instance.get(), dm_);

    engine_.Destroy(&dm_->object());
    engine_.Frame(1.0 / 60);
    EXPECT_EQ(DataManager::GetInstance(), nullptr);
}

TEST_F(DataManagerTest, AValueOfTheWrongTypeReadsAsTheDefault) {
    store().SetString("Coins", "many");
    store().SetInt("music", 1);
    // Neither value is converted: text does not count as coins, and an integer 1 does not become a
    // volume of 1.0. A later write replaces the text with a number.
    EXPECT_EQ(dm_->Coins(), 0);
    EXPECT_FLOAT_EQ(dm_->MusicVolume(), 0.7f);
    dm_->SetCoins(3);
    EXPECT_EQ(dm_->Coins(), 3);
}

}  // namespace
