// The terminal front end's view of one frame (BuildView: the view model, the controls and their
// reach, the grid of 80x24 cells) on the menu's main panel, the frame itself outside the timing.
// Target: at most 20 us.
#include <benchmark/benchmark.h>

#include "bench/bench_content.h"
#include "bench/frame_counts.h"
#include "cli/lib/game_view.h"
#include "cli/lib/play_view.h"

namespace {

void BM_TerminalView(benchmark::State& state) {
    tq::RegisterGameViewFacts();
    tqbench::ShippedGame game;
    if (!game.BootToMainPanel(state)) return;
    tq::Engine& engine = game.engine();
    tq::play::ViewState view;
    view.width = 80;
    view.height = 24;
    std::size_t controls = 0;
    {
        tqbench::FrameCounts counts(state, "BM_TerminalView/menu");
        for (auto _ : state) {
            const tq::play::View built = tq::play::BuildView(engine, view);
            controls = built.controls.size();
            view.focus = built.focus;
            benchmark::DoNotOptimize(built.grid);
        }
    }
    state.counters["controls"] = static_cast<double>(controls);
    tqbench::TargetTime(state, "<=", 20, "us");
}
BENCHMARK(BM_TerminalView)->Name("BM_TerminalView/menu")->Unit(benchmark::kMicrosecond);

}  // namespace
