// One frame of the gameplay scene as shipped, with the car driving: a timed gate level with its
// clock counting, the next gate, the level's fail zone and the walls of its road waiting for the
// car, the sky turning and the car's own physics step. The car circles under throttle and steer, so the level goes on for
// as long as the benchmark runs. Target: at most 1 us a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "bench/bench_content.h"
#include "bench/frame_counts.h"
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

    {
        tqbench::FrameCounts counts(state, "BM_GameplayFrame");
        for (auto _ : state) engine.Frame(1.0 / 60);
    }

    if (engine.time().gameTimeScale != 1 || engine.ActiveScene()->buildIndex() != 2 || car->CurrentSpeed() < 10)
        state.SkipWithError("the level stopped while measuring");
    tqbench::TargetTime(state, "<=", 1, "us");
}
BENCHMARK(BM_GameplayFrame);

}  // namespace

namespace {

// The floor under BM_GameplayFrame: the same work over plain arrays, with no engine. A car
// integrated under throttle and steer (speed, heading, position), tested against the level's gates
// (a box each), its drift scored from the angle between its heading and its velocity (the arc
// cosine and its edge at 30 degrees), the sky turned, and the clock's "mm:ss" text made when its
// second changes. The gameplay frame's target is within 2x of this.
struct BareLevel {
    static constexpr int kGates = 8;
    float gateX[kGates], gateY[kGates], gateHalf[kGates];
    bool passed[kGates] = {};
    float x = 0, y = 0, vx = 0, vy = 0, heading = 0, speed = 0, sky = 0, driftScore = 0, remaining = 1e9f;
    int shownSecond = -1;
    char clockText[16] = {};
};

float Toward(float v, float target, float step) {
    return std::fabs(target - v) <= step ? target : v + std::copysign(step, target - v);
}

void BareFrame(BareLevel& l, float dt, float throttle, float steer) {
    // The car: speed along and across its heading, as the car's controller works them out.
    const float fx = std::sin(l.heading), fz = std::cos(l.heading), rx = fz, rz = -fx;
    float vf = l.vx * fx + l.vy * fz, vs = l.vx * rx + l.vy * rz;
    const float top = 180.0f / 3.6f;
    if (vf < top) vf = std::min(top, vf + 20.0f * (1.0f - 0.5f * std::max(0.0f, vf) / top) * throttle * dt);
    vs = Toward(vs, 0, 30.0f * dt);
    const float speed = std::sqrt(vf * vf + vs * vs);
    float yaw = steer * 120.0f * std::clamp(std::fabs(vf) / 5.0f, 0.0f, 1.0f) / (1.0f + speed / 30.0f);
    if (speed > 1e-3f) yaw = std::clamp(yaw, -30.0f / speed * 57.2957795f, 30.0f / speed * 57.2957795f);
    l.vx = fx * vf + rx * vs;
    l.vy = fz * vf + rz * vs;
    l.speed = speed;
    // The body's integration.
    l.heading += yaw * 0.0174532925f * dt;
    l.x += l.vx * dt;
    l.y += l.vy * dt;
    for (int i = 0; i < BareLevel::kGates; ++i)
        if (!l.passed[i] && std::fabs(l.x - l.gateX[i]) < l.gateHalf[i] && std::fabs(l.y - l.gateY[i]) < l.gateHalf[i]) l.passed[i] = true;
    // The drift score: the angle between the heading and the velocity.
    if (speed > 0.1f) {
        const float c = std::clamp((l.vx * fx + l.vy * fz) / speed, -1.0f, 1.0f);
        if (std::acos(c) * 57.2957795f >= 30.0f) l.driftScore += speed * dt;
    }
    l.sky = std::fmod(l.sky + 1.5f * dt, 360.0f);
    l.remaining -= dt;
    const int second = static_cast<int>(l.remaining);
    if (second != l.shownSecond) {
        l.shownSecond = second;
        const int s = second % 3600;
        std::snprintf(l.clockText, sizeof l.clockText, "%02d:%02d", s / 60, s % 60);
    }
}

void BM_GameplayBare(benchmark::State& state) {
    BareLevel level;
    for (int i = 0; i < BareLevel::kGates; ++i) {
        level.gateX[i] = 40.0f * static_cast<float>(i);
        level.gateY[i] = 5.0f * static_cast<float>(i % 3);
        level.gateHalf[i] = 4;
    }
    {
        tqbench::FrameCounts counts(state, "BM_GameplayBare");
        for (auto _ : state) {
            BareFrame(level, 1.0f / 60, 0.7f, 0.5f);
            benchmark::DoNotOptimize(level);
        }
    }
    tqbench::Reference(state, "the floor of BM_GameplayFrame (within 2x of it)");
}
BENCHMARK(BM_GameplayBare);

}  // namespace
