// A player's action that changes several stored values commits them in one go: on the shipped game,
// each such action's changes all land in a single commit, and when a write of it fails (a full disk
// refusing one value, say) the save is as it was before the action, with the failure logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/lib/game_session.h"
#include "engine/engine.h"
#include "gameplay/game_play_manager.h"
#include "menu/level_selection_manager.h"
#include "menu/store_handler.h"
#include "menu/vehicle_selection.h"
#include "menu/reward_timer.h"

using namespace tq;

namespace {

// Runs each action of a table on a game session of its own, whose store is a RecordingStore filled
// beforehand with that action's starting values. The store both notes the keys of every commit
// and, once given a key to refuse, fails the commit that holds it. Order matters: the values go in
// and the session boots while nothing is refused, then the snapshot, commit list and log position
// are taken, and only then does the action run. The succeeding run works out the changed keys from
// two snapshots and looks for them in the commits; the failing run wants equal snapshots and a
// logged error.
constexpr double kFrame = 1.0 / 60;

// Records the keys of each commit; a commit that holds `failOn` fails whole.
class RecordingStore : public MemoryStore {
public:
    std::vector<std::set<std::string>> commits;
    // Empty refuses nothing.
    std::string failOn;

protected:
    WriteStatus Commit(std::span<const StoreWrite> writes) override {
        std::set<std::string> keys;
        // A write with no key is noted under a stand-alone label, so it matches neither failOn nor
        // a changed key.
        for (const StoreWrite& w : writes) keys.insert(w.key != nullptr ? *w.key : std::string("(every value)"));
        // Noted before the refusal, so Describe lists refused commits too.
        commits.push_back(keys);
        // Refusing returns before the base class stores anything, yet a separate commit without
        // this key still goes through. That is how an action split over two commits shows up as a
        // changed save.
        if (!failOn.empty() && keys.count(failOn) != 0)
            return FailedWrites(writes, "in the test's store", "no space left on device");
        return MemoryStore::Commit(writes);
    }
};

std::string Describe(const std::vector<std::set<std::string>>& commits) {
    std::string out;
    for (const auto& keys : commits) {
        out += "\n  commit:";
        for (const auto& k : keys) out += " " + k;
    }
    return out;
}

struct Action {
    const char* name;
    std::vector<std::pair<std::string, StoredValue>> before;  // stored before the boot
    bool gameplay;                                            // played in the gameplay scene
    std::function<void()> run;
    // A lower bound: other keys may change as well, but they must then share the same commit.
    std::set<std::string> changes;  // the keys the action must change (at least)
    // Must be a key the action really writes; otherwise nothing is refused and the failing run
    // sees a changed save.
    std::string failOn;             // the value whose write the failing run refuses
};

std::vector<Action> Actions() {
    return {
        {"the daily claim of day 0 with its 200 coins",
         {},
         false,
         [] { RewardTimer::Instance->ClaimReward(0); },
         {"Day0", "LastClaimed", "Coins"},
         "Coins"},
        {"the daily claim of day 1 with its car",
         {{"Day0", 1}, {"lastClaimedDay", 1}, {"LastClaimed", std::string("1/2/2020 10:00:00 AM")}},
         false,
         [] { RewardTimer::Instance->ClaimReward(1); },
         {"Day1", "LastClaimed", "UnlockCar9", "SelectedCar"},
         "SelectedCar"},
        {"the daily claim of day 6 that starts the calendar over",
         {{"Day0", 1},
          {"Day1", 1},
          {"Day2", 1},
          {"Day3", 1},
          {"Day4", 1},
          {"Day5", 1},
          {"lastClaimedDay", 6},
          {"LastClaimed", std::string("1/2/2020 10:00:00 AM")}},
         false,
         [] { RewardTimer::Instance->ClaimReward(6); },
         {"Day0", "Day5", "lastClaimedDay", "UnlockCar8", "SelectedCar"},
         "SelectedCar"},
        {"a coin pack paid with its counter reset",
         {{"pack0", 2}},
         false,
         [] {
             // Both calls are part of the action, so a commit made by either one is recorded.
             StoreHandler::GetInstance()->ClaimPack(0);
             StoreHandler::GetInstance()->GiveRewardAfterCompleteAds();
         },
         {"pack0", "Coins"},
         "Coins"},
        {"a garage purchase with its price",
         {{"Coins", 100000}},
         false,
         [] {
             VehicleSelection* garage = VehicleSelection::GetInstance();
             // The purchase takes no index and acts on the selected car, hence UnlockCar3 among
             // the expected keys.
             garage->SelectCar(3);
             garage->BuyCurrentVehicle();
         },
         {"UnlockCar3", "Coins"},
         "UnlockCar3"},
        {"a car unlocked by its last ad with the ad counted",
         {{"RewardCar4", 100}},
         false,
         [] {
             VehicleSelection* garage = VehicleSelection::GetInstance();
             garage->SelectCar(4);
             garage->AfterCarUnclockedbyRewarded_Ad();
         },
         {"RewardCar4", "UnlockCar4"},
         "UnlockCar4"},
        {"every car unlocked by the last ad with the ad counted",
         {{"AdsCountForUnlockVehicles", 100}},
         false,
         [] { VehicleSelection::GetInstance()->UnlockAllVehiclesOnAds(); },
         {"AdsCountForUnlockVehicles", "UnlockCar5", "UnlockCar9"},
         "UnlockCar9"},
        {"every level unlocked by the last ad with the ad counted",
         {{"Mode0AdsCountForUnlockLevels", 100}},
         false,
         [] { LevelSelectionManager::GetInstance()->UnlockAllLevelsOnAds(); },
         {"Mode0AdsCountForUnlockLevels", "Mode0UnlockLevels"},
         "Mode0UnlockLevels"},
        {"a level's first win with its unlock",
         {{"FirstTime", 1}},
         true,
         [] { GamePlayManager::Instance->OpenCompletePanel(); },
         {"Mode0UnlockLevels", "Coins"},
         "Coins"},
    };
}

class AtomicActions : public ::testing::TestWithParam<bool> {};  // true: one write of the action fails

// A fixed seed and frame length keep runs repeatable.
SessionOptions Options() {
    SessionOptions o;
    o.contentDir = std::string(TQ_SOURCE_DIR) + "/content";
    o.seed = 1;
    o.frameLength = kFrame;
    return o;
}

TEST_P(AtomicActions, EachMultiValueActionCommitsOnceOrNotAtAll) {
    const bool failing = GetParam();
    for (const Action& a : Actions()) {
        SCOPED_TRACE(a.name);
        auto store = std::make_shared<RecordingStore>();
        // Stored before the session exists, so that the boot already finds these values.
        for (const auto& [key, value] : a.before) ASSERT_TRUE(store->Set(key, value));
        GameSession session(Options(), store);
        std::string error;
        ASSERT_TRUE(session.Boot(error)) << error;
        session.RunFor(10);  // the menu, past its start-up steps
        if (a.gameplay) {
            // Loading and the frames after it come before the snapshot, so what the scene stores
            // on starting is not taken for the action's work.
            ASSERT_TRUE(session.engine().LoadSceneNow(2, false, error)) << error;
            session.RunFrames(3);
        }
        const auto before = store->All();
        // Drops the commits of the preparation and the boot.
        store->commits.clear();
        // Set only now, so the boot could still write this key.
        if (failing) store->failOn = a.failOn;
        const std::size_t logBefore = session.engine().log().Lines().size();

        a.run();
        // Changes stored a frame or two after the call are caught as well.
        session.RunFrames(2);

        const auto after = store->All();
        if (failing) {
            EXPECT_TRUE(after == before) << "the action stored part of its changes when one of them failed:"
                                         << Describe(store->commits);
            int errors = 0;
            const auto& lines = session.engine().log().Lines();
            // Starts at the old line count, so errors logged during the boot do not count.
            for (std::size_t i = logBefore; i < lines.size(); ++i)
                errors += lines[i].level == LogLevel::Error && lines[i].text.find("no space left on device") != std::string::npos;
            EXPECT_GE(errors, 1);
            continue;
        }
        // Found by comparison rather than taken from the table, so a change the table does not
        // list is checked too.
        std::set<std::string> changed;
        for (const auto& entry : after) {
            const std::string& key = entry.first;
            auto it = std::find_if(before.begin(), before.end(), [&](const auto& kv) { return kv.first == key; });
            if (it == before.end() || !(it->second == entry.second)) changed.insert(key);
        }
        // The loop above misses deleted keys, which have no entry in the later snapshot.
        for (const auto& entry : before) {
            const std::string& key = entry.first;
            if (std::none_of(after.begin(), after.end(), [&](const auto& kv) { return kv.first == key; })) changed.insert(key);
        }
        for (const std::string& key : a.changes) EXPECT_TRUE(changed.count(key)) << key << " did not change";
        // Every changed value came in one commit, and no other commit touched one of them.
        int touching = 0;
        // With Coins and UnlockCar3 changed, one commit of both gives touching 1 and whole true.
        // Separate commits give touching 2 and whole false, and a commit of both followed by one
        // of Coins alone fails as well.
        bool whole = true;
        for (const auto& keys : store->commits) {
            bool touches = false;
            for (const std::string& key : changed) touches = touches || keys.count(key) != 0;
            // Commits that hold no changed key are allowed, for instance one that writes a value
            // equal to the old one.
            if (!touches) continue;
            ++touching;
            for (const std::string& key : changed) whole = whole && keys.count(key) != 0;
        }
        // An action that changed nothing fails here too, since touching stays 0.
        EXPECT_TRUE(whole && touching == 1) << "the action's changes were committed apart:" << Describe(store->commits);
    }
}

INSTANTIATE_TEST_SUITE_P(Store, AtomicActions, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? std::string("WhenOneOfItsWritesFails") : std::string("WhenItSucceeds");
});

}  // namespace
