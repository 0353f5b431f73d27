#pragma once
#include <string>

namespace tq::cli {
// Parses the command line and runs the chosen command; returns the exit status. builtInContentDir
// is the content folder of the source tree, used when no installed content sits next to the binary;
// builtInWebDir the same for the page that `serve` serves.
int Main(int argc, char** argv, const std::string& builtInContentDir = "", const std::string& builtInWebDir = "");
}  // namespace tq::cli
