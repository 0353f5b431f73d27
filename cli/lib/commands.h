#pragma once
namespace tq::cli {
// Parses the command line and runs the chosen command; returns the exit status.
int Main(int argc, char** argv);
}  // namespace tq::cli
