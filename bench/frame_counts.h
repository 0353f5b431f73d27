#pragma once
// What a frame costs beside its time: the allocations made in the timed loop (every operator new
// of the binary is counted, see frame_counts.cpp), and, when the binary runs under callgrind, the
// instructions of the timed loop only. Collection is off outside the loops
// (scripts/bench_counts.sh starts callgrind with --collect-atstart=no); each loop ends with a dump
// named "NAME iterations N", from which the script works out instructions per iteration.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace tqbench {

// Allocations made so far by this process.
std::uint64_t AllocationCount();

// Counts over the benchmark's timed loop: made just before it, ended just after it; paused
// beside State::PauseTiming.
class FrameCounts {
public:
    FrameCounts(benchmark::State& state, std::string name);
    ~FrameCounts();  // writes the counter allocs_per_iteration and ends the callgrind collection
    void Pause();
    void Resume();

private:
    benchmark::State& state_;
    std::string name_;
    std::uint64_t allocations_ = 0, since_ = 0;
    bool running_ = true;
};

}  // namespace tqbench
