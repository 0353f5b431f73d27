// A whole level of the shipped content played by the autopilot in simulated time, 60 frames a
// second: from the gameplay scene's load (the level controller spawns the car, the start sequence
// counts down) to the complete panel (after the three-second banner and the interstitial step).
// One iteration is one level; the engine, the content and the persistent objects of the splash
// scene (data store, ad manager) stay from one to the next, as they do in the game.
//
// Argument: the mode played, level 0 of it (0 gates, 1 drift, 2 timed gates).
// Counters:
//   frames_per_s   frames simulated per second of wall time
//   x_realtime     seconds of level game time per second of wall time (target: at least 10,000)
//   level_s        game seconds from the load to the complete panel
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_content.h"
#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "gameplay/game_play_manager.h"
#include "gameplay/level_autopilot.h"

namespace {

void BM_AutopilotLevel(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    constexpr double kFrame = 1.0 / 60;
    constexpr int kFrameLimit = 60 * 300;  // a level that takes longer than 5 minutes is a failure

    tq::Engine engine;
    if (!tqbench::RegisterShippedContent(state, engine)) return;
    tq::KeyValueStore& store = engine.store();
    store.SetInt("FirstTime", 1);
    store.SetInt("selectedMode", mode);
    store.SetInt("SelectedCar", 0);
    const std::string levelKey = "Mode" + std::to_string(mode) + "Level";
    std::string error;
    if (!engine.LoadSceneNow(0, false, error)) {  // the data store and the ad manager stay from here
        state.SkipWithError(error.c_str());
        return;
    }
    LevelAutopilot::Engage(true);

    long long frames = 0;
    double gameSeconds = 0;
    for (auto _ : state) {
        store.SetInt(levelKey, 0);
        engine.time().SetScale(1);
        if (!engine.LoadSceneNow(2, false, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double start = engine.time().time;
        const GamePlayManager* flow = GamePlayManager::GetInstance();
        const tq::Canvas* complete = flow != nullptr && flow->gamePanels.size() > 1 ? flow->gamePanels[1].get() : nullptr;
        if (complete == nullptr) {
            state.SkipWithError("the gameplay scene has no complete panel");
            return;
        }
        int n = 0;
        while (!tq::IsPanelShown(complete) && n < kFrameLimit) {
            engine.Frame(kFrame);
            ++n;
        }
        if (n >= kFrameLimit) {
            state.SkipWithError("the autopilot did not complete the level");
            return;
        }
        frames += n;
        gameSeconds += engine.time().time - start;
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["level_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
    tqbench::TargetCounter(state, "x_realtime", ">=", 10000);
}

}  // namespace

BENCHMARK(BM_AutopilotLevel)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
