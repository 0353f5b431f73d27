/*
 * Turns watched reward videos into coins, pack by pack. ClaimPack stores the chosen index and
 * writes the number of videos still needed into the reward prompt; GiveRewardAfterCompleteAds adds
 * one video to that pack's counter and pays the coins once the target is met. Both work on
 * packIndex, which the data store also reads through the callback registered here, so the index
 * must be set before a counter is read or written.
 */
#include "menu/store_handler.h"

#include <cstdint>

#include "app/data_manager.h"
#include "app/number_text.h"
#include "engine/engine.h"
#include "engine/save_transaction.h"
#include "menu/message_typing.h"

tq::Ref<StoreHandler> StoreHandler::Instance;

// A successful search is kept in Instance; a failed one leaves it empty, so the next call searches
// again. Callers must allow for null.
StoreHandler* StoreHandler::GetInstance() {
    if (!Instance) Instance = tq::Engine::Current().FindComponent<StoreHandler>(true);
    return Instance.get();
}

namespace {
// The data store keys the per-pack ad counter from the pack chosen here.
const bool kPackSourceRegistered = [] {
    // The callback reads packIndex anew at each call, so a later ClaimPack changes the key without
    // registering again. It gives no index while there is no engine or no store.
    DataManager::chosenPackIndex = []() -> std::optional<int> {
        if (tq::Engine::CurrentOrNull() == nullptr) return std::nullopt;
        const StoreHandler* store = StoreHandler::GetInstance();
        if (store == nullptr) return std::nullopt;
        return store->packIndex;
    };
    return true;
}();
}  // namespace

void StoreHandler::OnCreate() {
    Instance = this;
    dataManager = DataManager::GetInstance();
}

// Null, with an error logged, when packIndex is outside packs; with 3 packs the valid values are 0
// to 2.
const StorePack* StoreHandler::CurrentPack() const {
    if (packIndex < 0 || packIndex >= static_cast<int>(packs.size())) {
        engine().log().Error("StoreHandler: no pack " + std::to_string(packIndex) + " (" + std::to_string(packs.size()) +
                             " packs)");
        return nullptr;
    }
    return &packs[static_cast<std::size_t>(packIndex)];
}

void StoreHandler::ClaimPack(int index) {
    // Set first, because both CurrentPack and the ad counter read below go by packIndex.
    packIndex = index;
    const StorePack* pack = CurrentPack();
    if (pack == nullptr) return;
    if (!dataManager) dataManager = DataManager::GetInstance();
    MessageTyping* prompt = PreparePrompt(engine(), "storePack", useRewardedVideo);
    if (prompt == nullptr || !useRewardedVideo || !dataManager) return;
    // A pack that needs 5 videos with 2 counted shows "Watch 3". The subtraction is done in 64
    // bits so that extreme values cannot overflow.
    prompt->StartWriting("Watch " +
                         std::to_string(std::int64_t{pack->noOfAdsToSeeForReward} - dataManager->NoOfAdsSelectedStorPack()) +
                         " Videos To Get This Pack.");
}

void StoreHandler::GiveRewardAfterCompleteAds() {
    const StorePack* pack = CurrentPack();
    if (!dataManager) dataManager = DataManager::GetInstance();
    if (pack == nullptr || !dataManager) return;
    tq::SaveTransaction tx(engine().SharedStore());  // the pack's counter and its coins are stored together
    const int count = NumberText::SaturatingAdd(dataManager->NoOfAdsSelectedStorPack(), 1);
    dataManager->SetNoOfAdsSelectedStorPack(count);
    // With a target of 5, a stored 4 becomes 5 and pays out; a stored 2 becomes 3 and falls
    // through to the "Remaining 2" prompt.
    if (count >= pack->noOfAdsToSeeForReward) {
        dataManager->SetCoins(NumberText::SaturatingAdd(dataManager->Coins(), pack->rewardAmount));
        dataManager->SetNoOfAdsSelectedStorPack(0);
        // The congratulations only for a pack whose coins were stored.
        if (const tq::WriteStatus stored = tx.Commit(); !stored) {
            engine().store().Report(stored);
            return;
        }
        ShowPromptMessage(engine(), "Congratulations! You Have Got Selcted Pack Reward.");
        return;
    }
    MessageTyping* prompt = PreparePrompt(engine(), "storePack", useRewardedVideo);
    if (prompt != nullptr && useRewardedVideo)
        prompt->StartWriting("Remaining " + std::to_string(std::int64_t{pack->noOfAdsToSeeForReward} - count) +
                             " Videos To Get This Pack.");
}

void StoreHandler::Bind(tq::ClassBinder<StoreHandler>& b) {
    b.OnePerObject();
    b.Field("packs", &StoreHandler::packs);
    b.Field("packIndex", &StoreHandler::packIndex);
    b.Field("useRewardedVideo", &StoreHandler::useRewardedVideo);
    b.Field("dataManager", &StoreHandler::dataManager);
    b.Operation("ClaimPack", &StoreHandler::ClaimPack);
    b.Operation("GiveRewardAfterCompleteAds", &StoreHandler::GiveRewardAfterCompleteAds);
}

TQ_REGISTER(StoreHandler);
