#pragma once
// `torquelle serve`: the game in a browser. The game runs on the wall clock at 60 frames a second
// on the player's save, as `play` does; the page's files and a WebSocket (/ws) are served on
// 127.0.0.1 (or, with a host, on that network), to requests that carry the session token. Each
// page gets a hello, a full snapshot of the view, then the change of every frame; the first page
// plays and later ones watch. The game stands before its first frame until the first page has
// connected, so the player sees it from its start (unless startNow).
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace tq::serve {

struct ServeOptions {
    std::string contentDir;
    std::string dataDir;  // the save's folder
    std::string webDir;   // the page's folder
    std::string host;     // empty: loopback only; else the address to open to a network on
    std::uint16_t port = 8080;  // 0: a free one
    bool autopilot = false;     // levels drive themselves (for tests)
    bool startNow = false;      // run from the start, without waiting for a page
    std::optional<std::uint32_t> seed;
};

// Serves until SIGINT, SIGTERM or SIGHUP arrives or the game quits; the save is flushed in every
// case. Prints "serving URL" on `out` once listening (and "also at URL" for each other address of
// the machine when listening on all of them). Returns 0, 128 + the signal's number, or 1
// when it cannot start (the reason written to `err`).
int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tq::serve
