/*
 * Two callbacks look up the data store afresh on each run, one copying its volumes into the view
 * model, the other returning the coin count.
 */
#include "app/view_facts.h"

#include "app/data_manager.h"
#include "engine/view_model.h"

namespace tq {

void RegisterAppViewFacts() {
    AddViewPass("app-audio", [](Engine&, ViewModel& view) {
        const DataManager* data = DataManager::GetInstance();
        // Without a store, both volumes keep the values the view already had.
        if (data == nullptr) return;
        view.musicVolume = RoundView(data->MusicVolume(), 3);
        view.effectsVolume = RoundView(data->SFXVolume(), 3);
    });
    // The player's coins, while the player's data is loaded.
    AddViewFacts("coins", [](Engine&) -> nlohmann::json {
        const DataManager* data = DataManager::GetInstance();
        if (data == nullptr) return nullptr;
        return data->Coins();
    });
}

}  // namespace tq
