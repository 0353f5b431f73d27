// Checking content whose size grows, in wall time: the work should grow with the text.
//
// BM_ContentCheck/N: CheckContentFiles on one flat scene file of N root objects, each with a
// position and a Text component (about 100 bytes of JSON an object): parsing, the trial build and
// its checks. N = 10,000 and 100,000 (the object bound).
// BM_ContentCheckPastLimit/1000000: the same with a million objects, ten times the bound: the time
// until the check refuses the file (it reads no further than the bound). Counter MB: the file's size.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_content.h"
#include "engine/scene_file.h"

namespace {

std::string FlatScene(long long n) {
    std::string text = R"({"scene": "Flat", "buildIndex": 0, "objects": [)";
    text.reserve(static_cast<std::size_t>(n) * 100);
    for (long long i = 0; i < n; ++i) {
        if (i != 0) text += ",\n";
        text += R"({"name": "O)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 1000) +
                R"(, 1, 0], "components": [{"type": "Text", "text": "t)" + std::to_string(i) + "\"}]}";
    }
    text += "]}\n";
    return text;
}

void Run(benchmark::State& state, bool expectProblems) {
    const std::map<std::string, std::string> files = {{"scenes/Flat.json", FlatScene(state.range(0))}};
    for (auto _ : state) {
        const auto errors = tq::CheckContentFiles(files);
        if (errors.empty() == expectProblems) {
            state.SkipWithError(expectProblems ? "the file past the bound passed" : tq::FormatContentErrors(errors).c_str());
            break;
        }
    }
    state.counters["MB"] = static_cast<double>(files.begin()->second.size()) / 1e6;
}

void BM_ContentCheck(benchmark::State& state) {
    Run(state, false);
    tqbench::Reference(state, "grows with the file; 10x the objects, about 10x the time");
}
BENCHMARK(BM_ContentCheck)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContentCheckPastLimit(benchmark::State& state) {
    Run(state, true);
    tqbench::Reference(state, "refused at the object bound, not read further");
}
BENCHMARK(BM_ContentCheckPastLimit)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
