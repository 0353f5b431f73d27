/*
 * Reads and writes the player's saved values straight through the engine's store, so a value
 * changed elsewhere is seen at the next read. Some keys are fixed, while others are built at each
 * access from the selected mode or from an index supplied by the garage or the coin store. Coin
 * and volume writes also fire an event, and a store listener, added at creation and removed at
 * destruction, repeats the coin event after a failed write.
 */
#include "app/data_manager.h"

#include "engine/engine.h"
#include "engine/kv_store.h"

tq::Ref<DataManager> DataManager::instance;
DataManager::IndexSource DataManager::carOnShowIndex = nullptr;
DataManager::IndexSource DataManager::chosenPackIndex = nullptr;

TQ_REGISTER(DataManager);

namespace {

// The shared instance of T, searched for in the loaded scenes (inactive objects too) and stored in
// its slot when the slot is empty or its object was destroyed.
template <typename T>
T* SharedOrFind(tq::Ref<T>& slot) {
    // The search runs only for an empty slot with an engine present; without an engine the caller
    // gets null.
    if (tq::Engine* e = tq::Engine::CurrentOrNull(); !slot && e != nullptr) slot = e->FindComponent<T>(true);
    return slot.get();
}

}  // namespace

DataManager* DataManager::GetInstance() { return SharedOrFind(instance); }

void DataManager::OnCreate() {
    // Overwrites the slot even when another instance holds it, so later GetInstance calls return
    // this one.
    instance = this;
    engine().KeepAcrossLoads(&object());
    // The listener holds a Ref instead of a bare this, so a call that comes after this component
    // is destroyed does nothing.
    tq::Ref<DataManager> self(this);
    const std::shared_ptr<tq::KeyValueStore> store = engine().SharedStore();
    // Remembered weakly: this component does not keep the store alive, yet OnDestroyed can remove
    // the listener from the very store it was added to.
    listened_ = store;
    failureListener_ = store->AddFailureListener([self](const tq::WriteStatus&) {
        if (self) self->coinUpdateDelegate.Invoke();
    });
}

void DataManager::OnDestroyed() {
    // If the store is already gone, lock gives null and there is nothing to remove.
    if (const auto store = listened_.lock()) store->RemoveFailureListener(failureListener_);
    listened_.reset();
}

// With mode 2 stored, the suffix "Level" gives "Mode2Level". The mode is read at each call, so it
// must be selected before a per-mode value is read or written.
std::string DataManager::ModeKey(const char* suffix) const { return "Mode" + std::to_string(SelectedMode()) + suffix; }

int DataManager::AdsCountForRemoveAds() const { return engine().saves().GetInt("AdsCountRemoveAds", 0); }
void DataManager::SetAdsCountForRemoveAds(int value) { engine().saves().SetInt("AdsCountRemoveAds", value); }

int DataManager::Coins() const { return engine().saves().GetInt("Coins", 0); }
// The event comes after the write, and carries no value, so a listener that reads Coins back sees
// the store as the write left it.
void DataManager::SetCoins(int value) {
    engine().saves().SetInt("Coins", value);
    coinUpdateDelegate.Invoke();
}

int DataManager::Golds() const { return engine().saves().GetInt("Golds", 0); }
void DataManager::SetGolds(int value) { engine().saves().SetInt("Golds", value); }

int DataManager::SoundOnOff() const { return engine().saves().GetInt("SoundOnOff", 1); }
void DataManager::SetSoundOnOff(int value) { engine().saves().SetInt("SoundOnOff", value); }

float DataManager::MusicVolume() const { return engine().saves().GetFloat("music", 0.7f); }
// The value is stored and passed on as given; no range is enforced here.
void DataManager::SetMusicVolume(float value) {
    engine().saves().SetFloat("music", value);
    musicDelegate.Invoke(value);
}

float DataManager::SFXVolume() const { return engine().saves().GetFloat("sfx", 1.0f); }
void DataManager::SetSFXVolume(float value) {
    engine().saves().SetFloat("sfx", value);
    soundDelegate.Invoke(value);
}

int DataManager::SelectedControl() const { return engine().saves().GetInt("SelectedControl", 1); }
void DataManager::SetSelectedControl(int value) { engine().saves().SetInt("SelectedControl", value); }

int DataManager::SelectedGraphics() const { return engine().saves().GetInt("SelectedGraphics", 0); }
void DataManager::SetSelectedGraphics(int value) { engine().saves().SetInt("SelectedGraphics", value); }

// The pack counter needs the coin store, which lives only in the menu scene. Without one there is
// no pack to count for: reads give 0 and writes are dropped, both with an error in the log.
int DataManager::NoOfAdsSelectedStorPack() const {
    // A source that was never registered and one that answers nothing are treated alike. With pack
    // 3 chosen the key is "pack3".
    const std::optional<int> pack = chosenPackIndex != nullptr ? chosenPackIndex() : std::nullopt;
    if (!pack) {
        engine().log().Error("DataManager: no StoreHandler is loaded; NoOfAdsSelectedStorPack reads 0");
        return 0;
    }
    return engine().saves().GetInt("pack" + std::to_string(*pack), 0);
}
void DataManager::SetNoOfAdsSelectedStorPack(int value) {
    // Without an index the write is dropped, because falling back to a default index would change
    // some other pack's counter.
    const std::optional<int> pack = chosenPackIndex != nullptr ? chosenPackIndex() : std::nullopt;
    if (!pack) {
        engine().log().Error("DataManager: no StoreHandler is loaded; NoOfAdsSelectedStorPack = " + std::to_string(value) +
                             " is not stored");
        return;
    }
    engine().saves().SetInt("pack" + std::to_string(*pack), value);
}

int DataManager::SelectedMode() const { return engine().saves().GetInt("selectedMode", 0); }
// Changing the mode redirects the three per-mode properties: going from 0 to 1 makes SelectedLevel
// read "Mode1Level", while "Mode0Level" stays stored for the way back.
void DataManager::SetSelectedMode(int value) { engine().saves().SetInt("selectedMode", value); }

int DataManager::SelectedLevel() const { return engine().saves().GetInt(ModeKey("Level"), 0); }
void DataManager::SetSelectedLevel(int value) { engine().saves().SetInt(ModeKey("Level"), value); }

int DataManager::UnlockedLevels() const { return engine().saves().GetInt(ModeKey("UnlockLevels"), 0); }
void DataManager::SetUnlockedLevels(int value) { engine().saves().SetInt(ModeKey("UnlockLevels"), value); }

int DataManager::AdsCountForUnlockLevels() const { return engine().saves().GetInt(ModeKey("AdsCountForUnlockLevels"), 0); }
void DataManager::SetAdsCountForUnlockLevels(int value) { engine().saves().SetInt(ModeKey("AdsCountForUnlockLevels"), value); }

int DataManager::SelectedCar() const { return engine().saves().GetInt("SelectedCar", 0); }
void DataManager::SetSelectedCar(int value) { engine().saves().SetInt("SelectedCar", value); }

// The car flag needs the garage, which lives only in the menu scene. Without one there is no car
// on show: reads give 0 (locked) and writes are dropped, both with an error in the log.
int DataManager::UnlockedCar() const {
    // The flag belongs to the car on show, which need not be the one in SelectedCar: with car 4 on
    // show, "UnlockCar4" is read.
    const std::optional<int> car = carOnShowIndex != nullptr ? carOnShowIndex() : std::nullopt;
    if (!car) {
        engine().log().Error("DataManager: no VehicleSelection is loaded; UnlockedCar reads 0");
        return 0;
    }
    return engine().saves().GetInt("UnlockCar" + std::to_string(*car), 0);
}
void DataManager::SetUnlockedCar(int value) {
    // The index is taken at the moment of the write, so the car to unlock must still be the one on
    // show.
    const std::optional<int> car = carOnShowIndex != nullptr ? carOnShowIndex() : std::nullopt;
    if (!car) {
        engine().log().Error("DataManager: no VehicleSelection is loaded; UnlockedCar = " + std::to_string(value) +
                             " is not stored");
        return;
    }
    engine().saves().SetInt("UnlockCar" + std::to_string(*car), value);
}

// One counter serves all vehicles, unlike the unlock flag, which has a key for each car.
int DataManager::AdsCountForUnlockVehicles() const { return engine().saves().GetInt("AdsCountForUnlockVehicles", 0); }
void DataManager::SetAdsCountForUnlockVehicles(int value) { engine().saves().SetInt("AdsCountForUnlockVehicles", value); }

// Goes to the engine directly, so it works without a DataManager but needs a current engine.
bool AdPurchaseStatus::isAdsAvailable() { return tq::Engine::Current().saves().GetInt(RemoveAds, 0) == 0; }
void AdPurchaseStatus::SetAdsStatus(int value) { tq::Engine::Current().saves().SetInt(RemoveAds, value); }
