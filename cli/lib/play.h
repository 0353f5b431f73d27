#pragma once
// `torquelle play`: the game in the terminal, on the wall clock at 60 frames a second, on the
// player's save. Needs a terminal on standard input and output.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace tq::play {

struct PlayOptions {
    std::string contentDir;
    std::string dataDir;  // the save's folder
    std::optional<std::uint32_t> seed;
};

// Plays until the player quits (q, Ctrl-C), the game quits, or SIGINT, SIGTERM or SIGHUP arrives;
// the save is flushed and the terminal restored in every case. Returns the exit status: 0, or
// 128 + the signal's number; 1 when it cannot start (the reason written to `err`).
int RunPlay(const PlayOptions& options, std::ostream& err);

}  // namespace tq::play
