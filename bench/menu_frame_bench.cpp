// One frame of the shipped menu scene, booted the way the game boots (splash, then the menu):
//   main     idle on the main panel once the start-up steps are over
//   garage   the garage of mode 0, the player dragging the view about the car on show, so the
//            follow camera swings about it every frame
// Target: at most 2 us a frame.
#include <benchmark/benchmark.h>

#include "bench/bench_content.h"
#include "bench/frame_counts.h"
#include "engine/ui/selectable.h"
#include "menu/custom_camera.h"

namespace {

using namespace tqbench;

void BM_MenuFrame_Main(benchmark::State& state) {
    ShippedGame game;
    if (!game.BootToMainPanel(state)) return;
    tq::Engine& engine = game.engine();
    {
        FrameCounts counts(state, "BM_MenuFrame/main");
        for (auto _ : state) engine.Frame(kFrame);
    }
    if (!Shown(engine, "/Canvas/MainPanel")) state.SkipWithError("the main panel went away while measuring");
    TargetTime(state, "<=", 2, "us");
}
BENCHMARK(BM_MenuFrame_Main)->Name("BM_MenuFrame/main");

void BM_MenuFrame_Garage(benchmark::State& state) {
    ShippedGame game;
    if (!game.BootToMainPanel(state)) return;
    tq::Engine& engine = game.engine();
    if (!Press(engine, "/Canvas/MainPanel/Modes") || !Press(engine, "/Canvas/ModePanel/Mode0") ||
        !RunUntil(engine, [&] { return Shown(engine, "/Canvas/GaragePanel"); }, 30)) {
        state.SkipWithError("the garage did not open");
        return;
    }
    engine.RunFor(2, kFrame);  // the stat bars have filled
    auto* camera = engine.FindComponent<CustomCamera>(false);
    if (camera == nullptr) {
        state.SkipWithError("the menu has no follow camera");
        return;
    }
    tq::PointerEvent drag;
    drag.delta = tq::Vec2(6, 0);  // a slow horizontal drag: the view keeps turning about the car
    const float orbitBefore = camera->orbitX;
    {
        FrameCounts counts(state, "BM_MenuFrame/garage");
        for (auto _ : state) {
            camera->OnDrag(drag);
            engine.Frame(kFrame);
        }
    }
    if (!Shown(engine, "/Canvas/GaragePanel")) state.SkipWithError("the garage went away while measuring");
    if (camera->orbitX == orbitBefore) state.SkipWithError("the view did not turn");
    TargetTime(state, "<=", 2, "us");
}
BENCHMARK(BM_MenuFrame_Garage)->Name("BM_MenuFrame/garage");

}  // namespace
