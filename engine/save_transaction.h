#pragma once
// A scope whose writes to the store are committed together when it ends: all of them, or none when
// the commit fails. A player's action that changes several values (a reward paid with the day it
// was claimed for, a car with its price) stays whole when the game is killed or the disk fails
// half way:
//
//     void RewardTimer::ClaimReward(int i) {
//         const tq::SaveTransaction tx(engine().SharedStore());  // the claimed day and its reward are stored together
//         ...
//     }
//
// Reads inside see the scope's writes. A scope made inside another joins it; the outermost one
// commits. Save() asked for inside happens right after the commit. A scope never outlives its
// frame: the frame loop commits one left open (say a routine that waits while holding it) and logs
// an error. A commit that fails is logged once per key (KeyValueStore::Report) and the game plays
// on; Commit() ends the scope early and hands back the outcome instead.
#include <cstdint>
#include <memory>

#include "engine/kv_store.h"

namespace tq {

class SaveTransaction {
public:
    // On an engine's store (Engine::SharedStore), the one Engine::saves() and the player data store
    // (DataManager) write to; the scope keeps it alive while open.
    [[nodiscard]] explicit SaveTransaction(std::shared_ptr<KeyValueStore> store);
    [[nodiscard]] explicit SaveTransaction(KeyValueStore& store);
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;

    // Ends the scope now. The outermost scope commits and returns the outcome; a nested one returns
    // ok, its writes waiting for the outer scope's commit.
    WriteStatus Commit();

private:
    std::shared_ptr<KeyValueStore> keep_;  // the engine's store stays alive while the scope is open
    KeyValueStore* store_;
    std::uint64_t number_;
    bool ended_ = false;
};

}  // namespace tq
