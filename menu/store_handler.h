#pragma once
// The coin store of the menu: coin packs, each earned by watching a number of rewarded ads.
// For now only its shared instance and the chosen pack, which the player data store reads to key
// the per-pack ad counter; the menu fills in the rest.
#include "engine/component.h"

class StoreHandler : public tq::Component {
public:
    TQ_TYPE_NAME("StoreHandler")

    // The pack last chosen; keys the per-pack ad counter "pack"+packIndex.
    int packIndex = 0;

    static tq::Ref<StoreHandler> Instance;

    void Awake() override;

    static void Bind(tq::ClassBinder<StoreHandler>& b) { b.Field("packIndex", &StoreHandler::packIndex); }
};
