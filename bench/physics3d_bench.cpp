// Cost of one physics step of a driving level: the car's controller, the 3D physics module moving
// the car and checking it against a level of about twenty colliders (gates, fail zones, walls).
#include <benchmark/benchmark.h>

#include "bench/bench_content.h"
#include "engine/engine.h"
#include "engine/physics3d.h"
#include "gameplay/autopilot.h"
#include "gameplay/car_controller.h"

namespace {

using namespace tq;

struct DrivingLevel {
    Engine engine;
    CarController* car = nullptr;

    explicit DrivingLevel(bool autopilot) {
        engine.CreateScene("Bench", 0);
        SceneObject* level = engine.CreateObject("Level");
        auto add = [&](const char* name, Vec3 pos, Vec3 size, float yaw, bool trigger) {
            SceneObject* g = engine.CreateObject(name, &level->transform());
            g->transform().SetPosition(pos);
            g->transform().SetRotationAngles({0, yaw, 0});
            auto* b = g->CreateComponent<BoxShape>();
            b->size = size;
            b->touchOnly = trigger;
        };
        for (int i = 0; i < 8; ++i) add("Gate", {0, 1, 40.0f + 60.0f * i}, {10, 4, 1}, 0, true);
        for (int i = 0; i < 4; ++i) add("FailZone", {60, 0, 100.0f * i}, {20, 2, 20}, 0, true);
        for (int i = 0; i < 8; ++i) add("Wall", {i % 2 == 0 ? -15.0f : 15.0f, 1, 60.0f * (i / 2)}, {1, 3, 60}, 0, false);
        SceneObject* c = engine.CreateObject("Car");
        c->tag = "Player";
        c->transform().SetPosition({0, 0.6f, 0});
        c->CreateComponent<Body>();
        c->CreateComponent<BoxShape>()->size = {1.8f, 1.2f, 4.2f};
        car = c->CreateComponent<CarController>();
        if (autopilot) {
            auto* pilot = c->CreateComponent<Autopilot>();
            pilot->loop = true;
            pilot->SetPath({{0, 0, 500}, {0, 0, 0}});
        } else {
            car->throttle = 1;
            car->steer = 0.2f;
        }
        engine.RunFrames(5, 0.02);
    }
};

// One fixed step: the controller's OnPhysicsStep and the physics step, as the frame loop runs them.
void BM_DrivingPhysicsStep(benchmark::State& state) {
    DrivingLevel level(state.range(0) != 0);
    Physics3D& physics = Physics3D::Of(level.engine);
    Autopilot* pilot = level.car->ComponentOn<Autopilot>();
    for (auto _ : state) {
        if (pilot != nullptr) pilot->OnPhysicsStep();
        level.car->OnPhysicsStep();
        physics.PhysicsStep(0.02f);
        // Keep the car in the level.
        Transform& t = level.car->transform();
        if (std::abs(t.position().z) > 480 || std::abs(t.position().x) > 100) {
            t.SetPosition({0, 0.6f, 0});
            level.car->StopCar();
        }
    }
    state.counters["colliders"] = static_cast<double>(physics.colliders().size());
    tqbench::Reference(state, "a part of BM_GameplayFrame");
}
BENCHMARK(BM_DrivingPhysicsStep)->Arg(0)->Arg(1)->ArgName("autopilot");

// A whole headless frame of the same level (1/60 s: most frames hold one physics step).
void BM_DrivingFrame(benchmark::State& state) {
    DrivingLevel level(true);
    for (auto _ : state) level.engine.Frame(1.0 / 60);
    tqbench::Reference(state, "a part of BM_GameplayFrame");
}
BENCHMARK(BM_DrivingFrame);

}  // namespace
