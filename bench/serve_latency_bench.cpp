// A key pressed on a page to the frame of `torquelle serve` that applies it, through a real
// WebSocket on loopback: the server (the binary itself, on the shipped content, on the menu) runs
// at 60 frames a second of wall time; the page sends a key press with a number and waits for the
// delta whose "ack" carries it. Presses come at random moments of the frame, as a player's do.
// The iteration time is that round trip; counters `p50`, `p95` and `p99` are its percentiles.
// Targets: at most one frame (16.7 ms) at the 99th percentile on an idle machine, and at the 95th
// beside a build that uses every core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <thread>

#include "tests/serve/serve_client.h"

namespace {

namespace fs = std::filesystem;

void BM_ServeKeyToFrame(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("tq_bench_serve_" + std::to_string(getpid()));
    fs::create_directories(root / "data");
    fs::create_directories(root / "web");
    {
        tqserve::ServeProcess server(TQ_TORQUELLE_BIN,
                                     {"--port", "0", "--data-dir", (root / "data").string(), "--content",
                                      std::string(TQ_SOURCE_DIR) + "/content", "--web", (root / "web").string()},
                                     (root / "err.txt").string());
        if (!server.ok()) {
            state.SkipWithError(("the server did not start: " + server.line()).c_str());
            return;
        }
        tqserve::WsClient page(server.port(), server.Origin(), server.Ws());
        if (!page.ReadUntil("\"snapshot\"", 30)) {
            state.SkipWithError("no snapshot");
            return;
        }
        page.Send(R"({"type":"size","w":1280,"h":720})");
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pause(0, 17000);  // microseconds: any moment of a frame
        std::vector<double> seconds;
        std::uint64_t seq = 0;
        for (auto _ : state) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            const std::uint64_t n = ++seq;
            const bool down = n % 2 == 1;
            const auto start = std::chrono::steady_clock::now();
            page.Send(std::string(R"({"type":"key","phase":")") + (down ? "down" : "up") +
                      R"(","code":"ArrowUp","seq":)" + std::to_string(n) + "}");
            if (!page.ReadUntil("\"ack\":" + std::to_string(n) + ",", 5)) {
                state.SkipWithError("a key press was never applied");
                break;
            }
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(s);
            seconds.push_back(s);
        }
        if (!seconds.empty()) {
            std::sort(seconds.begin(), seconds.end());
            for (const int p : {50, 95, 99})
                state.counters["p" + std::to_string(p)] = seconds[std::min(seconds.size() - 1, seconds.size() * p / 100)];
        }
        server.Stop(SIGTERM);
    }
    fs::remove_all(root);
    state.SetLabel("target p99 <= 16.7 ms");  // idle; beside a -j build, p95 (bench/README.md)
}
BENCHMARK(BM_ServeKeyToFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
