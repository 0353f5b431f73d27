#include "cli/lib/commands.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace tq::cli {

int Main(int argc, char** argv) {
    CLI::App app{"Torquelle: a car-driving game, played in the terminal or headless"};
    app.require_subcommand(0, 1);
    app.add_subcommand("demo", "a headless session on autopilot");
    CLI11_PARSE(app, argc, argv);
    std::cout << app.help();
    return 0;
}

}  // namespace tq::cli
