// Every level of the shipped gate, drift and timed modes can be won: the level autopilot, driving
// through the car's inputs as a player would, completes each one on the shipped courses (their
// roads, walls and fail zones) without a fail, inside the level's clock where it has one.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/scene_file.h"
#include "engine/ui/canvas.h"
#include "gameplay/fail_reason.h"
#include "gameplay/game_play_manager.h"
#include "gameplay/level_autopilot.h"
#include "gameplay/level_controller.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kFrameLimit = 60 * 300;
constexpr int kLevels = 10;

TEST(EveryLevelWon, TheAutopilotWinsEachLevelOfEachMode) {
    tq::Engine engine;
    ASSERT_TRUE(tq::RegisterContent(engine, std::string(TQ_SOURCE_DIR) + "/content").empty());
    tq::KeyValueStore& store = engine.store();
    store.SetInt("FirstTime", 1);
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow(0, false, error)) << error;
    LevelAutopilot::Engage(true);
    for (int mode = 0; mode < 3; ++mode) {
        for (int level = 0; level < kLevels; ++level) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(level));
            store.SetInt("selectedMode", mode);
            store.SetInt("Mode" + std::to_string(mode) + "Level", level);
            store.SetInt("SelectedCar", (mode * 3 + level) % 10);  // the garage's cars in turn
            engine.time().SetScale(1);
            ASSERT_TRUE(engine.LoadSceneNow(2, false, error)) << error;
            const GamePlayManager* flow = GamePlayManager::GetInstance();
            ASSERT_NE(flow, nullptr);
            const tq::Canvas* complete = flow->gamePanels.size() > 1 ? flow->gamePanels[1].get() : nullptr;
            ASSERT_NE(complete, nullptr);
            int n = 0;
            while (!tq::IsPanelShown(complete) && tq::LevelFailReason::Of(engine).reason().empty() && n < kFrameLimit) {
                engine.Frame(kFrame);
                ++n;
            }
            const LevelController* levels = LevelController::GetInstance();
            ASSERT_NE(levels, nullptr);
            EXPECT_EQ(levels->currentLvl, level);
            EXPECT_EQ(tq::LevelFailReason::Of(engine).reason(), "");
            EXPECT_TRUE(tq::IsPanelShown(complete)) << "not won after " << n / 60 << " s";
        }
    }
}

}  // namespace
