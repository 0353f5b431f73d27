#pragma once
// The player data store: one facade over the persistent key-value store for the coin balance,
// sound settings, graphics level, the selected mode, level and car, unlock progress and the
// rewarded-ad counters. Every property reads its key from the store at each access (a default
// when absent) and writes straight into it; nothing is cached here. Coins and the two volumes
// announce their writes through callbacks so the coin counter and the audio follow at once.
//
// Per-mode keys are composed at each access from the stored "selectedMode" ("Mode"+m+"Level"),
// the pack counter from the coin store's packIndex ("pack"+p) and the car flag from the garage's
// vehicleIndex ("UnlockCar"+v).
//
// A write that fails is logged once per key and the game plays on (KeyValueStore::Report). The
// writes of one player's action belong in one tq::SaveTransaction scope, so that they are stored
// all together or not at all:
//
//     const tq::SaveTransaction tx(engine().SharedStore());
//     data->SetAdsCountForUnlockVehicles(count);
//     data->SetUnlockedCar(1);
#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/save_transaction.h"

class DataManager : public tq::Component {
public:
    TQ_TYPE_NAME("DataManager")

    using CoinUpdateDelegate = tq::Event<>;
    using SoundMusicDelegate = tq::Event<float>;

    // The shared instance, set at creation (the newest DataManager wins).
    static tq::Ref<DataManager> instance;
    // The shared instance; when the slot is empty or destroyed, searches the loaded scenes and
    // fills it. Null when there is none.
    static DataManager* GetInstance();

    // For this run only, not stored: whether the post-processing effect may run. Set by the
    // start-up memory check.
    bool BeautifyCheck = false;

    CoinUpdateDelegate coinUpdateDelegate;  // after every write of Coins
    SoundMusicDelegate soundDelegate;       // after every write of SFXVolume, with the value
    SoundMusicDelegate musicDelegate;       // after every write of MusicVolume, with the value

    // "AdsCountRemoveAds", default 0
    int AdsCountForRemoveAds() const;
    void SetAdsCountForRemoveAds(int value);
    // "Coins", default 0; a write then calls coinUpdateDelegate
    int Coins() const;
    void SetCoins(int value);
    // "Golds", default 0
    int Golds() const;
    void SetGolds(int value);
    // "SoundOnOff", default 1 (1 on, 0 off)
    int SoundOnOff() const;
    void SetSoundOnOff(int value);
    // "music", default 0.7; a write then calls musicDelegate
    float MusicVolume() const;
    void SetMusicVolume(float value);
    // "sfx", default 1.0; a write then calls soundDelegate
    float SFXVolume() const;
    void SetSFXVolume(float value);
    // "SelectedControl", default 1
    int SelectedControl() const;
    void SetSelectedControl(int value);
    // "SelectedGraphics", default 0 (quality level 0, 1 or 2)
    int SelectedGraphics() const;
    void SetSelectedGraphics(int value);
    // "pack"+p, default 0; p is the coin store's packIndex
    int NoOfAdsSelectedStorPack() const;
    void SetNoOfAdsSelectedStorPack(int value);
    // "selectedMode", default 0
    int SelectedMode() const;
    void SetSelectedMode(int value);
    // "Mode"+m+"Level", default 0
    int SelectedLevel() const;
    void SetSelectedLevel(int value);
    // "Mode"+m+"UnlockLevels", default 0: level i of mode m is open when i <= this
    int UnlockedLevels() const;
    void SetUnlockedLevels(int value);
    // "Mode"+m+"AdsCountForUnlockLevels", default 0
    int AdsCountForUnlockLevels() const;
    void SetAdsCountForUnlockLevels(int value);
    // "SelectedCar", default 0
    int SelectedCar() const;
    void SetSelectedCar(int value);
    // "UnlockCar"+v, default 0 (1 unlocked); v is the garage's vehicleIndex
    int UnlockedCar() const;
    void SetUnlockedCar(int value);
    // "AdsCountForUnlockVehicles", default 0
    int AdsCountForUnlockVehicles() const;
    void SetAdsCountForUnlockVehicles(int value);

    // At creation it also listens to the store: after a write that failed (a transaction's among
    // them, whose coins the counter showed while it was open) the coin counter is told again, so
    // that it shows the balance stored.
    void OnCreate() override;
    void OnDestroyed() override;

    // Where the composed keys find their index: the garage's car on show ("UnlockCar"+v) and the
    // coin store's chosen pack ("pack"+p). The garage and the store register these when the
    // program starts, so the data store reads their state without knowing the menu's code. A
    // source answers nothing when no garage or store is loaded.
    using IndexSource = std::optional<int> (*)();
    static IndexSource carOnShowIndex;
    static IndexSource chosenPackIndex;

    static void Bind(tq::ClassBinder<DataManager>& b) {
        b.OnePerObject();
        b.Field("BeautifyCheck", &DataManager::BeautifyCheck);
        b.Property("AdsCountForRemoveAds", &DataManager::AdsCountForRemoveAds, &DataManager::SetAdsCountForRemoveAds);
        b.Property("Coins", &DataManager::Coins, &DataManager::SetCoins);
        b.Property("Golds", &DataManager::Golds, &DataManager::SetGolds);
        b.Property("SoundOnOff", &DataManager::SoundOnOff, &DataManager::SetSoundOnOff);
        b.Property("MusicVolume", &DataManager::MusicVolume, &DataManager::SetMusicVolume);
        b.Property("SFXVolume", &DataManager::SFXVolume, &DataManager::SetSFXVolume);
        b.Property("SelectedControl", &DataManager::SelectedControl, &DataManager::SetSelectedControl);
        b.Property("SelectedGraphics", &DataManager::SelectedGraphics, &DataManager::SetSelectedGraphics);
        b.Property("NoOfAdsSelectedStorPack", &DataManager::NoOfAdsSelectedStorPack, &DataManager::SetNoOfAdsSelectedStorPack);
        b.Property("SelectedMode", &DataManager::SelectedMode, &DataManager::SetSelectedMode);
        b.Property("SelectedLevel", &DataManager::SelectedLevel, &DataManager::SetSelectedLevel);
        b.Property("UnlockedLevels", &DataManager::UnlockedLevels, &DataManager::SetUnlockedLevels);
        b.Property("AdsCountForUnlockLevels", &DataManager::AdsCountForUnlockLevels, &DataManager::SetAdsCountForUnlockLevels);
        b.Property("SelectedCar", &DataManager::SelectedCar, &DataManager::SetSelectedCar);
        b.Property("UnlockedCar", &DataManager::UnlockedCar, &DataManager::SetUnlockedCar);
        b.Property("AdsCountForUnlockVehicles", &DataManager::AdsCountForUnlockVehicles, &DataManager::SetAdsCountForUnlockVehicles);
    }

private:
    std::string ModeKey(const char* suffix) const;
    std::weak_ptr<tq::KeyValueStore> listened_;  // the store listened to, and the listener's id
    int failureListener_ = 0;
};

// The ads-removed flag, kept in the same store.
class AdPurchaseStatus {
public:
    AdPurchaseStatus() = delete;

    // Key of the flag: int, 0 (or absent) while ads may show, anything else once removed.
    static constexpr const char* RemoveAds = "RemoveAds";

    // True when the flag stored under RemoveAds is 0 or absent.
    static bool isAdsAvailable();
    static void SetAdsStatus(int value);
};
