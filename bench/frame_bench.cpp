// The cost of the each-frame dispatch: one frame with N live components whose Update does almost
// nothing, reported per component ("per_component", the whole frame divided by N, so the fixed
// cost of a frame is included). Target: at most 10 ns per component with 1,000 components.
#include <benchmark/benchmark.h>

#include "bench/bench_content.h"
#include "engine/engine.h"

namespace {

class Ticker : public tq::Component {
public:
    TQ_TYPE_NAME("Bench.Ticker")
    long long ticks = 0;
    void Update() override { ++ticks; }
    static void Bind(tq::ClassBinder<Ticker>&) {}
};
TQ_REGISTER(Ticker);

// Objects that only sit in the scene (no per-frame callbacks), as most of a real scene does.
class Inert : public tq::Component {
public:
    TQ_TYPE_NAME("Bench.Inert")
    static void Bind(tq::ClassBinder<Inert>&) {}
};
TQ_REGISTER(Inert);

void BM_FrameDispatch(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tq::Engine engine;
    engine.CreateScene("Bench");
    std::vector<Ticker*> tickers;
    for (int i = 0; i < n; ++i) {
        tq::SceneObject* o = engine.CreateObject("T" + std::to_string(i));
        tickers.push_back(o->CreateComponent<Ticker>());
        o->CreateComponent<Inert>();
    }
    engine.Frame(1.0 / 60);  // first frame: first-frame calls, lists built
    for (auto _ : state) engine.Frame(1.0 / 60);
    long long total = 0;
    for (Ticker* t : tickers) total += t->ticks;
    if (total != static_cast<long long>(n) * (static_cast<long long>(state.iterations()) + 1)) state.SkipWithError("an Update was missed");
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (n == 1000)
        tqbench::TargetCounter(state, "per_component", "<=", 10, "ns");
    else
        tqbench::Reference(state, "the list no longer fits in the caches");
}
BENCHMARK(BM_FrameDispatch)->Arg(1000)->Arg(10000);

// A frame with nothing to dispatch: the fixed cost included in the figure above.
void BM_EmptyFrame(benchmark::State& state) {
    tq::Engine engine;
    engine.CreateScene("Bench");
    engine.Frame(1.0 / 60);
    for (auto _ : state) engine.Frame(1.0 / 60);
    tqbench::Reference(state, "the fixed part of a frame");
}
BENCHMARK(BM_EmptyFrame);

}  // namespace
