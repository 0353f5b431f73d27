// The save: a read and a committed write on the SQLite store holding 200 keys, and the same writes
// through the simple alternative, a whole JSON file rewritten atomically (temporary file, no fsync,
// rename) per write. Files go to $TQ_BENCH_DIR, else the system's temporary directory.
// Targets: a read at most 0.2 us, a committed write at most 30 us and at least 3 times faster than
// the JSON file (BM_SqliteVsJsonWrite times both in the same run: counter x_faster).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "bench/bench_content.h"
#include "engine/engine.h"
#include "engine/sqlite_store.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKeys = 200;

fs::path BenchDir() {
    const char* env = std::getenv("TQ_BENCH_DIR");
    fs::path base = env != nullptr && *env != '\0' ? fs::path(env) : fs::temp_directory_path();
    std::string tmpl = (base / "tq-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return base;
    return tmpl;
}

// Keys shaped like the game's own ("Mode2UnlockLevels", "UnlockCar7", "pack3", ...).
std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) {
        switch (i % 4) {
            case 0: keys.push_back("Mode" + std::to_string(i) + "UnlockLevels"); break;
            case 1: keys.push_back("UnlockCar" + std::to_string(i)); break;
            case 2: keys.push_back("RewardCar" + std::to_string(i)); break;
            default: keys.push_back("pack" + std::to_string(i)); break;
        }
    }
    return keys;
}

struct SqliteFixture {
    fs::path dir = BenchDir();
    std::vector<std::string> keys = Keys();
    std::shared_ptr<tq::SqliteStore> store;
    SqliteFixture() {
        std::string warning;
        store = tq::SqliteStore::Open((dir / "save.db").string(), warning);
        if (store)
            for (int i = 0; i < kKeys; ++i) store->SetInt(keys[static_cast<std::size_t>(i)], i);
    }
    ~SqliteFixture() {
        store.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_SqliteRead(benchmark::State& state) {
    tq::Engine engine;
    SqliteFixture f;
    if (!f.store) return state.SkipWithError("cannot open the store");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.store->GetInt(f.keys[i], -1));
        if (++i == f.keys.size()) i = 0;
    }
    tqbench::TargetTime(state, "<=", 0.2, "us");
}
BENCHMARK(BM_SqliteRead);

void BM_SqliteWrite(benchmark::State& state) {
    tq::Engine engine;
    SqliteFixture f;
    if (!f.store) return state.SkipWithError("cannot open the store");
    std::size_t i = 0;
    int v = 0;
    for (auto _ : state) {
        f.store->SetInt(f.keys[i], ++v);
        if (++i == f.keys.size()) i = 0;
    }
    if (!f.store->lastError().empty()) state.SkipWithError(f.store->lastError().c_str());
    tqbench::TargetTime(state, "<=", 30, "us");
}
BENCHMARK(BM_SqliteWrite);

// Save: the durable flush, for reference (it waits for the disk).
void BM_SqliteWriteThenSave(benchmark::State& state) {
    tq::Engine engine;
    SqliteFixture f;
    if (!f.store) return state.SkipWithError("cannot open the store");
    int v = 0;
    for (auto _ : state) {
        f.store->SetInt(f.keys[0], ++v);
        f.store->Save();
    }
    tqbench::Reference(state, "the durable flush, bound by the disk's fsync");
}
BENCHMARK(BM_SqliteWriteThenSave)->Unit(benchmark::kMicrosecond);

// The baseline: every write serialises all values and replaces the file.
class JsonFileStore {
public:
    explicit JsonFileStore(fs::path path) : path_(std::move(path)), temp_(path_.string() + ".tmp") {}
    bool SetInt(const std::string& key, int v) {
        values_[key] = v;
        const std::string text = values_.dump();
        const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const bool wrote = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return wrote && ::rename(temp_.c_str(), path_.c_str()) == 0;
    }

private:
    fs::path path_;
    std::string temp_;
    nlohmann::json values_ = nlohmann::json::object();
};

void BM_JsonFileWrite(benchmark::State& state) {
    const fs::path dir = BenchDir();
    const auto keys = Keys();
    JsonFileStore store(dir / "save.json");
    bool ok = true;
    for (int i = 0; i < kKeys; ++i) ok = ok && store.SetInt(keys[static_cast<std::size_t>(i)], i);
    std::size_t i = 0;
    int v = 0;
    for (auto _ : state) {
        ok = store.SetInt(keys[i], ++v) && ok;
        if (++i == keys.size()) i = 0;
    }
    if (!ok) state.SkipWithError("a write failed");
    std::error_code ec;
    fs::remove_all(dir, ec);
    tqbench::Reference(state, "the baseline of BM_SqliteVsJsonWrite");
}
BENCHMARK(BM_JsonFileWrite);

// Both writes of the same key in each iteration, each timed on its own, so that the ratio of the
// two is taken under the same load. Counters: sqlite_us and json_us (mean per write) and x_faster
// (JSON file time / SQLite time).
void BM_SqliteVsJsonWrite(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    tq::Engine engine;
    SqliteFixture f;
    if (!f.store) return state.SkipWithError("cannot open the store");
    JsonFileStore json(f.dir / "save.json");
    bool ok = true;
    for (int i = 0; i < kKeys; ++i) ok = ok && json.SetInt(f.keys[static_cast<std::size_t>(i)], i);
    Clock::duration sqliteTime{}, jsonTime{};
    std::size_t i = 0;
    int v = 0;
    for (auto _ : state) {
        ++v;
        const auto t0 = Clock::now();
        f.store->SetInt(f.keys[i], v);
        const auto t1 = Clock::now();
        ok = json.SetInt(f.keys[i], v) && ok;
        const auto t2 = Clock::now();
        sqliteTime += t1 - t0;
        jsonTime += t2 - t1;
        if (++i == f.keys.size()) i = 0;
    }
    if (!ok || !f.store->lastError().empty()) state.SkipWithError("a write failed");
    const auto us = [&](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    };
    state.counters["sqlite_us"] = us(sqliteTime);
    state.counters["json_us"] = us(jsonTime);
    state.counters["x_faster"] = sqliteTime.count() > 0 ? static_cast<double>(jsonTime.count()) / static_cast<double>(sqliteTime.count()) : 0;
    tqbench::TargetCounter(state, "x_faster", ">=", 3);
}
BENCHMARK(BM_SqliteVsJsonWrite);

}  // namespace
