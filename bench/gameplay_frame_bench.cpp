// One frame of the gameplay scene as shipped, with the car driving: a timed gate level with its
// clock counting, the next gate, the level's fail zone and the walls of its road waiting for the
// car, the sky turning and the car's own physics step. The car circles under throttle and steer, so the level goes on for
// as long as the benchmark runs. Target: at most 1 us a frame.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_content.h"
#include "engine/engine.h"
#include "gameplay/count_down_timer.h"
#include "gameplay/level_controller.h"
#include "gameplay/car_controller.h"

namespace {

void BM_GameplayFrame(benchmark::State& state) {
    tq::Engine engine;
    if (!tqbench::RegisterShippedContent(state, engine)) return;
    engine.store().SetInt("FirstTime", 1);
    engine.store().SetInt("selectedMode", 2);
    engine.store().SetInt("Mode2Level", 1);
    // The data store comes with the splash scene and stays; the gameplay scene replaces the rest.
    if (!tqbench::LoadAfterSplash(state, engine, 2)) return;
    engine.RunFor(3.5, 1.0 / 60);  // the start sequence hands the car over
    LevelController* levels = LevelController::GetInstance();
    CountDownTimer* clock = CountDownTimer::GetInstance();
    tq::CarController* car =
        levels != nullptr && levels->currentVehicle ? levels->currentVehicle->ComponentOn<tq::CarController>() : nullptr;
    if (car == nullptr || clock == nullptr || !clock->StartGame) {
        state.SkipWithError("the gameplay scene did not start its level");
        return;
    }
    clock->timeRemaining = 1e9f;  // the clock keeps counting but never runs out
    // The circle is driven on the open grass beside the course, clear of its walls (a car against
    // a wall would stop), with every collider of the level still checked each step.
    car->transform().SetPosition(tq::Vec3(-90, 0, 60));
    car->SetInputs(0.7f, 0.5f);
    engine.RunFor(2, 1.0 / 60);

    for (auto _ : state) engine.Frame(1.0 / 60);

    if (tq::Time::timeScale() != 1 || engine.ActiveScene()->buildIndex() != 2 || car->CurrentSpeed() < 10)
        state.SkipWithError("the level stopped while measuring");
    tqbench::TargetTime(state, "<=", 1, "us");
}
BENCHMARK(BM_GameplayFrame);

}  // namespace
