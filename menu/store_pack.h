#pragma once
// One coin pack of the coin store: rewardAmount coins for noOfAdsToSeeForReward rewarded ads.
#include <string>

#include "engine/registry.h"
#include "engine/ui/text.h"

struct StorePack {
    TQ_TYPE_NAME("StorePack")
    std::string packName;
    int rewardAmount = 0;
    int noOfAdsToSeeForReward = 1;
    tq::Ref<tq::Text> packNameToDisplay;

    static void Bind(tq::ClassBinder<StorePack>& b) {
        b.Field("packName", &StorePack::packName);
        b.Field("rewardAmount", &StorePack::rewardAmount);
        b.Field("noOfAdsToSeeForReward", &StorePack::noOfAdsToSeeForReward);
        b.Field("packNameToDisplay", &StorePack::packNameToDisplay);
    }
};
