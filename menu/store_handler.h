#pragma once
// The coin store of the menu: coin packs, each earned by watching a number of rewarded ads. The ads
// watched toward the chosen pack count under "pack"+packIndex (the player data store keys the
// counter from packIndex); a pack that pays out starts counting again from 0.
#include <vector>

#include "engine/component.h"
#include "menu/store_pack.h"

class DataManager;

class StoreHandler : public tq::Component {
public:
    TQ_TYPE_NAME("StoreHandler")

    std::vector<StorePack> packs;
    // The pack last chosen; keys the per-pack ad counter "pack"+packIndex.
    int packIndex = 0;
    bool useRewardedVideo = true;
    tq::Ref<DataManager> dataManager;

    static tq::Ref<StoreHandler> Instance;
    // The shared instance, searched for in the loaded scenes when the slot is empty.
    static StoreHandler* GetInstance();

    void OnCreate() override;

    void ClaimPack(int index);
    void GiveRewardAfterCompleteAds();

    static void Bind(tq::ClassBinder<StoreHandler>& b);

private:
    const StorePack* CurrentPack() const;
};
