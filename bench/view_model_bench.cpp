// The view model of the shipped game: what building the view and encoding its delta costs a
// frame, and how many bytes a browser page receives.
//
// BM_ViewModelFrame       one gameplay frame's view built (with the game's providers) and its
//                         delta to the last frame's view encoded, the car circling on a timed
//                         gate level; the frame itself runs outside the timing (the
//                         "Time" column; CPU time counts the frame too). Target <= 20 us.
// BM_ViewBytesDriving     a whole level driven by the autopilot (mode 0, level 0), from the load
//                         to the complete panel: `bytes_per_frame` is the average size of the
//                         delta messages sent per frame, envelope included (a frame without a
//                         change sends nothing). Target <= 2 KB; `max_delta` the largest one.
// BM_ViewSnapshot/NAME    a full snapshot encoded: of the menu's main panel, the garage and a
//                         level; `snapshot_bytes` must stay <= 64 KB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench/bench_content.h"
#include "bench/frame_counts.h"
#include "cli/lib/game_view.h"
#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/view_model.h"
#include "gameplay/car_controller.h"
#include "gameplay/count_down_timer.h"
#include "gameplay/game_play_manager.h"
#include "gameplay/level_autopilot.h"
#include "gameplay/level_controller.h"

namespace {

// What `torquelle serve` wraps a patch in: {"type":"delta","frame":N,"patch":...}.
constexpr std::size_t kDeltaEnvelope = 40;

void BM_ViewModelFrame(benchmark::State& state) {
    tq::RegisterGameViewFacts();
    tq::Engine engine;
    if (!tqbench::RegisterShippedContent(state, engine)) return;
    engine.store().SetInt("FirstTime", 1);
    engine.store().SetInt("selectedMode", 2);
    engine.store().SetInt("Mode2Level", 1);
    if (!tqbench::LoadAfterSplash(state, engine, 2)) return;
    engine.RunFor(3.5, tqbench::kFrame);
    LevelController* levels = LevelController::GetInstance();
    CountDownTimer* clock = CountDownTimer::GetInstance();
    tq::CarController* car =
        levels != nullptr && levels->currentVehicle ? levels->currentVehicle->ComponentOn<tq::CarController>() : nullptr;
    if (car == nullptr || clock == nullptr || !clock->StartGame) {
        state.SkipWithError("the gameplay scene did not start its level");
        return;
    }
    clock->timeRemaining = 1e9f;
    car->SetInputs(0.7f, 0.5f);
    engine.RunFor(2, tqbench::kFrame);

    tq::ViewModel before = tq::BuildViewModel(engine);
    std::size_t bytes = 0;
    tqbench::FrameCounts counts(state, "BM_ViewModelFrame");  // the view only, as the time
    for (auto _ : state) {
        counts.Pause();
        engine.Frame(tqbench::kFrame);
        counts.Resume();
        // Timed by hand: pausing the benchmark's own timer around the frame costs about 1 us.
        const auto start = std::chrono::steady_clock::now();
        tq::ViewModel after = tq::BuildViewModel(engine);
        const std::string delta = tq::EncodeDelta(before, after);
        benchmark::DoNotOptimize(delta.data());
        before = std::move(after);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bytes += delta.size();
    }
    if (car->CurrentSpeed() < 10) state.SkipWithError("the car stopped while measuring");
    state.counters["delta_bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    tqbench::TargetTime(state, "<=", 20, "us");
}
BENCHMARK(BM_ViewModelFrame)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_ViewBytesDriving(benchmark::State& state) {
    constexpr int kFrameLimit = 60 * 300;
    tq::RegisterGameViewFacts();
    tq::Engine engine;
    if (!tqbench::RegisterShippedContent(state, engine)) return;
    tq::KeyValueStore& store = engine.store();
    store.SetInt("FirstTime", 1);
    store.SetInt("selectedMode", 0);
    std::string error;
    if (!engine.LoadSceneNow(0, false, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    LevelAutopilot::Engage(true);
    double frames = 0, bytes = 0, snapshot = 0;
    std::size_t largest = 0;
    for (auto _ : state) {
        store.SetInt("Mode0Level", 0);
        tq::Time::SetTimeScale(1);
        if (!engine.LoadSceneNow(2, false, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const GamePlayManager* flow = GamePlayManager::GetInstance();
        const tq::Canvas* complete = flow != nullptr && flow->gamePanels.size() > 1 ? flow->gamePanels[1].get() : nullptr;
        if (complete == nullptr) {
            state.SkipWithError("the gameplay scene has no complete panel");
            return;
        }
        tq::ViewModel before = tq::BuildViewModel(engine);
        snapshot = std::max(snapshot, static_cast<double>(tq::EncodeSnapshot(before).size()));
        int n = 0;
        while (!tq::IsPanelShown(complete) && n < kFrameLimit) {
            engine.Frame(tqbench::kFrame);
            ++n;
            tq::ViewModel after = tq::BuildViewModel(engine);
            const std::string delta = tq::EncodeDelta(before, after);
            if (!delta.empty()) {
                bytes += static_cast<double>(delta.size() + kDeltaEnvelope);
                largest = std::max(largest, delta.size() + kDeltaEnvelope);
            }
            before = std::move(after);
        }
        if (n >= kFrameLimit) {
            state.SkipWithError("the autopilot did not complete the level");
            return;
        }
        frames += n;
    }
    state.counters["bytes_per_frame"] = bytes / std::max(frames, 1.0);
    state.counters["max_delta"] = static_cast<double>(largest);
    state.counters["snapshot_bytes"] = snapshot;
    tqbench::TargetCounter(state, "bytes_per_frame", "<=", 2048);
}
BENCHMARK(BM_ViewBytesDriving)->Unit(benchmark::kMillisecond)->Iterations(3);

enum class Place { Menu, Garage, Level };

void BM_ViewSnapshot(benchmark::State& state, Place place) {
    tq::RegisterGameViewFacts();
    tqbench::ShippedGame game;
    if (!game.BootToMainPanel(state)) return;
    tq::Engine& engine = game.engine();
    if (place == Place::Garage) {
        if (!tqbench::Press(engine, "/Canvas/MainPanel/Modes") || !tqbench::Press(engine, "/Canvas/ModePanel/Mode0") ||
            !tqbench::RunUntil(engine, [&] { return tqbench::Shown(engine, "/Canvas/GaragePanel"); }, 30)) {
            state.SkipWithError("the garage did not open from the main panel");
            return;
        }
        engine.RunFor(2, tqbench::kFrame);
    } else if (place == Place::Level) {
        engine.store().SetInt("selectedMode", 0);
        engine.store().SetInt("Mode0Level", 0);
        engine.LoadScene(2);
        engine.RunFor(5, tqbench::kFrame);
        if (engine.ActiveScene() == nullptr || engine.ActiveScene()->buildIndex() != 2) {
            state.SkipWithError("the gameplay scene did not load");
            return;
        }
    }
    std::size_t bytes = 0;
    tqbench::FrameCounts counts(state, std::string("BM_ViewSnapshot/") + (place == Place::Menu ? "menu" : place == Place::Garage ? "garage" : "level"));
    for (auto _ : state) {
        const std::string snapshot = tq::EncodeSnapshot(tq::BuildViewModel(engine));
        bytes = snapshot.size();
        benchmark::DoNotOptimize(snapshot.data());
    }
    state.counters["snapshot_bytes"] = static_cast<double>(bytes);
    tqbench::TargetCounter(state, "snapshot_bytes", "<=", 65536);
}
BENCHMARK_CAPTURE(BM_ViewSnapshot, menu, Place::Menu)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ViewSnapshot, garage, Place::Garage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ViewSnapshot, level, Place::Level)->Unit(benchmark::kMicrosecond);

}  // namespace
