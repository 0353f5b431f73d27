#pragma once
// `torquelle run`: plays scenario scripts and reports each as "ok FILE" or
// "FAIL FILE:LINE: COMMAND: MESSAGE", then "N passed, N failed".
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/lib/game_session.h"

namespace tq::scenario {

struct RunnerOptions {
    std::string contentDir;  // until a script names its own with `content DIR`
    std::string dataDir;     // empty: every script on a fresh in-memory store
    std::optional<std::uint32_t> seed;
    // How content registers (the scene-file loader unless set).
    std::function<std::vector<ContentError>(Engine&, const std::string& dir)> registerContent;
};

// What `torquelle run --help` says of scripts: the forms of addresses and values, and every
// registered command and condition with its usage.
std::string ScriptHelp();

// Plays one script; prints its result line. True when it passed.
bool RunScript(const std::string& file, const RunnerOptions& options, std::ostream& out);
// Plays every script and prints the summary line. The exit status: 0 when all passed.
int RunScripts(const std::vector<std::string>& files, const RunnerOptions& options, std::ostream& out);

}  // namespace tq::scenario
