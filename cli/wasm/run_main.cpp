// The scenario runner of the WebAssembly build, run under Node:
//   node --no-experimental-fetch torquelle_run.js [--content DIR] [--seed N] FILE.tqs...
// It plays the scripts as `torquelle run` does, on the same engine and game code, each on a fresh
// in-memory save, and prints the same result lines.
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/lib/scenario_runner.h"

int main(int argc, char** argv) {
    tq::scenario::RunnerOptions options;
    options.contentDir = "content";
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--content" && hasValue) {
            options.contentDir = argv[++i];
        } else if (arg == "--seed" && hasValue) {
            try {
                options.seed = static_cast<std::uint32_t>(std::stoul(argv[++i]));
            } catch (const std::exception&) {
                std::cerr << "--seed: not a number: " << argv[i] << "\n";
                return 2;
            }
        } else if (arg.rfind("--", 0) == 0) {
            std::cerr << "unknown option " << arg << " (options: --content DIR, --seed N)\n";
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::cerr << "usage: torquelle_run.js [--content DIR] [--seed N] FILE.tqs...\n";
        return 2;
    }
    return tq::scenario::RunScripts(files, options, std::cout);
}
