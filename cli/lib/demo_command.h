#pragma once
// `torquelle demo`: the game playing itself, from boot to the mini-games, on the headless engine in
// simulated time (or on the wall clock in the play view with --realtime). It drives the game the
// way a scenario script does (pressing buttons, calling bound operations through the registry,
// the level autopilot at the wheel), prints each step as it happens and ends with a summary.
//
// The summary's lines have a fixed shape, so that tests and tools can read them:
//   coins before        N
//   coins after         N
//   levels completed    N (mode 0, mode 1, mode 2)
//   reward level mode M N          (one line per completed level: what its complete panel paid)
//   reward double       N
//   reward daily        N
//   rewards paid        N
//   ads shown           KIND N, KIND N...
//   mini-game NAME      claimed|not claimed|not shipped: KEY +N, ...
//   result              ok|FAILED ...
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace tq::demo {

struct DemoOptions {
    std::string contentDir;
    std::string dataDir;  // empty: a fresh in-memory save
    std::optional<std::uint32_t> seed;
    bool realtime = false;   // wall-clock speed, the play view drawn on standard output
    bool progress = false;   // a progress bar under the step lines (a terminal)
};

// Plays the whole session. 0 when every step went as planned and the coins add up; 1 otherwise
// (the step that went wrong is printed).
int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tq::demo
