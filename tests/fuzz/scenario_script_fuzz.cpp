// libFuzzer target: arbitrary bytes as a scenario script, read the way `torquelle run` reads one
// before it plays it: tokens, command and condition lookup, and every command's argument checks.
// Nothing is played, so no game runs. A bad script must come back as an error naming its line,
// never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/lib/scenario_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    tq::scenario::Script script;
    int line = 0;
    std::string text, error;
    if (!tq::scenario::ParseScript("/fuzz/script.tqs", source, script, line, text, error) && (line <= 0 || error.empty()))
        __builtin_trap();  // a refused script always says where and why
    return 0;
}
