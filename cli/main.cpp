// The torquelle command.
#include "cli/lib/commands.h"

#ifndef TQ_SOURCE_CONTENT_DIR
// Applies only if the build has not defined the name, so the build's path wins.
#define TQ_SOURCE_CONTENT_DIR ""
#endif
#ifndef TQ_SOURCE_WEB_DIR
#define TQ_SOURCE_WEB_DIR ""
#endif

int main(int argc, char** argv) { return tq::cli::Main(argc, argv, TQ_SOURCE_CONTENT_DIR, TQ_SOURCE_WEB_DIR); }
