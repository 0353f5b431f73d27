// Start-up and scene loads on the shipped content, in wall time.
//
// BM_BootToMenu: one app start as `torquelle` makes it headless: a game session (engine, start
// hooks), the content folder read and checked, the splash scene loaded, its frames run in simulated
// time (the loading bar's 3 s and the app-open ad step cost no wall time) until the menu scene is
// active and has had its first frame. Counters: frames (per boot) and sim_s (simulated seconds).
// Target: at most 50 ms.
//
// BM_SceneLoad/NAME: content/scenes/NAME.json loaded as the active scene (every object built, its
// OnCreate and OnEnabled called) and the scene's first frame (its first-frame calls). The content is read
// once; the splash scene was loaded first, so its persistent objects (data store, ad manager) are
// there as they are in the game. The previous copy of the scene is unloaded outside the timing.
// Target: at most 5 ms each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_content.h"

namespace {

using namespace tqbench;

void BM_BootToMenu(benchmark::State& state) {
    long long frames = 0;
    double simulated = 0;
    for (auto _ : state) {
        auto game = std::make_unique<ShippedGame>();
        std::string error;
        if (!game->BootToMenu(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        frames += game->engine().time().frameNumber;
        simulated += game->engine().time().realTime;
        state.PauseTiming();
        game.reset();  // the app's end is not part of its start
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["sim_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
    TargetTime(state, "<=", 50, "ms");
}
BENCHMARK(BM_BootToMenu)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr const char* kPlaceholder = "Bench.Empty";

void BM_SceneLoad(benchmark::State& state, const std::string& scene) {
    tq::Engine engine;
    if (!RegisterShippedContent(state, engine)) return;
    engine.RegisterScene(-1, kPlaceholder, [](tq::Scene&, std::string&) { return true; });
    std::string error;
    if (!engine.LoadSceneNow(0, false, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine.Frame(kFrame);
    for (auto _ : state) {
        state.PauseTiming();
        const bool cleared = engine.LoadSceneNow(kPlaceholder, false, error);
        state.ResumeTiming();
        if (!cleared || !engine.LoadSceneNow(scene, false, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        engine.Frame(kFrame);
    }
    if (engine.ActiveScene() == nullptr || engine.ActiveScene()->name() != scene) state.SkipWithError("the scene did not stay active");
    TargetTime(state, "<=", 5, "ms");
}

// One row per scene file of the shipped content, in name order.
const bool registered = [] {
    std::vector<std::string> scenes;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(kContentDir) / "scenes", ec))
        if (f.path().extension() == ".json") scenes.push_back(f.path().stem().string());
    std::sort(scenes.begin(), scenes.end());
    for (const auto& s : scenes)
        benchmark::RegisterBenchmark(("BM_SceneLoad/" + s).c_str(), BM_SceneLoad, s)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

}  // namespace
