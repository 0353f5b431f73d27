// The one entry point of torquelle_bench; every bench/*.cpp registers its benchmarks with it.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
