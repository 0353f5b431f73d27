// The torquelle command.
#include "cli/lib/commands.h"

int main(int argc, char** argv) { return tq::cli::Main(argc, argv); }
