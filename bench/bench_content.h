#pragma once
// Helpers of the benchmarks that run the shipped game from content/: registering the content,
// reaching a scene the way the game does, driving frames and buttons, and writing each
// benchmark's target into its label, so that the table shows the figure beside what it must meet.
//
// A label reads "target [COUNTER] OP VALUE [UNIT]": without a counter the figure is the time per
// iteration ("target <= 2 us"), else the counter's value ("target x_realtime >= 10000").
// scripts/bench.sh reads the same labels to print met or MISSED.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include <fmt/format.h>

#include "cli/lib/game_session.h"
#include "engine/engine.h"
#include "engine/scene_file.h"
#include "engine/ui/selectable.h"

namespace tqbench {

inline constexpr double kFrame = 1.0 / 60;
inline constexpr const char* kContentDir = TQ_SOURCE_DIR "/content";

// ---- targets

// The time of one iteration must meet `op value unit` ("<=", 2, "us").
inline void TargetTime(benchmark::State& state, const char* op, double value, const char* unit) {
    state.SetLabel(fmt::format("target {} {:g} {}", op, value, unit));
}
// The counter's value must meet `op value` ("x_realtime", ">=", 10000).
inline void TargetCounter(benchmark::State& state, const char* counter, const char* op, double value, const char* unit = "") {
    state.SetLabel(fmt::format("target {} {} {:g}{}{}", counter, op, value, *unit != '\0' ? " " : "", unit));
}
// A figure kept for reference, with no target of its own.
inline void Reference(benchmark::State& state, const std::string& note) { state.SetLabel("reference: " + note); }

// ---- the shipped content on a bare engine

// Registers content/ with the engine; false, and the benchmark skipped with the first problem, when
// the content has one.
inline bool RegisterShippedContent(benchmark::State& state, tq::Engine& engine) {
    const auto errors = tq::RegisterContent(engine, kContentDir);
    if (errors.empty()) return true;
    state.SkipWithError(errors.front().ToString().c_str());
    return false;
}

// Loads the splash scene at once (its data store and ad manager stay for the scenes after it), then
// the scene of `buildIndex` in its place; false, and the benchmark skipped, when one does not load.
inline bool LoadAfterSplash(benchmark::State& state, tq::Engine& engine, int buildIndex) {
    std::string error;
    if (engine.LoadSceneNow(0, false, error) && engine.LoadSceneNow(buildIndex, false, error)) return true;
    state.SkipWithError(error.c_str());
    return false;
}

// ---- driving frames and controls

// Frames of kFrame until done() holds; false when `seconds` of real (unscaled) game time pass first.
inline bool RunUntil(tq::Engine& engine, const std::function<bool()>& done, double seconds) {
    const double end = engine.time().realTime + seconds;
    while (!done()) {
        if (engine.time().realTime >= end) return false;
        engine.Frame(kFrame);
    }
    return true;
}

template <typename T>
T* Find(tq::Engine& engine, const std::string& path) {
    tq::SceneObject* g = engine.FindPath(path);
    return g != nullptr ? g->ComponentOn<T>() : nullptr;
}
inline bool Shown(tq::Engine& engine, const std::string& path) {
    const tq::SceneObject* g = engine.FindPath(path);
    return g != nullptr && g->activeInTree();
}
// Presses the button at `path` as a player does; false when it is missing or takes no press.
inline bool Press(tq::Engine& engine, const std::string& path) {
    auto* b = Find<tq::Button>(engine, path);
    return b != nullptr && b->Press();
}

// ---- the shipped game as `torquelle` runs it headless

// A game session on the shipped content with an in-memory save and the start hooks of the command
// line (simulated ad networks, remote configuration), seeded so that every run plays the same.
struct ShippedGame {
    tq::GameSession session;

    explicit ShippedGame(std::uint32_t seed = 1) : session(Options(seed), nullptr) {}
    tq::Engine& engine() { return session.engine(); }

    // Starts the app at the splash scene and runs frames (simulated time) until the menu scene is
    // active and has had its first frame. False with the reason in `error`.
    bool BootToMenu(std::string& error) {
        if (!session.Boot(error)) return false;
        const bool menu = RunUntil(engine(), [&] { return engine().ActiveScene() != nullptr && engine().ActiveScene()->name() == "Menu"; }, 60);
        if (!menu) {
            error = "the menu scene did not become active within 60 s of the boot";
            return false;
        }
        engine().Frame(kFrame);
        return true;
    }
    // Boots to the menu and waits on its main panel until the start-up steps (the app-open ad step,
    // the intro camera) are over. False, and the benchmark skipped, when the main panel never shows.
    bool BootToMainPanel(benchmark::State& state, double settleSeconds = 8) {
        std::string error;
        if (!BootToMenu(error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        engine().RunFor(settleSeconds, kFrame);
        if (!Shown(engine(), "/Canvas/MainPanel")) {
            state.SkipWithError("the menu's main panel does not show after the boot");
            return false;
        }
        return true;
    }

private:
    static tq::SessionOptions Options(std::uint32_t seed) {
        tq::SessionOptions o;
        o.contentDir = kContentDir;
        o.seed = seed;
        o.frameLength = kFrame;
        return o;
    }
};

}  // namespace tqbench
