// libFuzzer target: arbitrary bytes as a message from a page to `torquelle serve`, read the way the
// server reads one before it touches the game. A bad message must come back refused with a reason,
// never a crash, a hang or a leak; a message that is read has its values in their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/lib/serve_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tq::serve::Input in;
    std::string error;
    if (!tq::serve::ParseInput(text, in, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    if (const auto* d = std::get_if<tq::serve::DriveInput>(&in.what))
        if (!(std::abs(d->steer) <= 1 && d->throttle >= 0 && d->throttle <= 1 && d->brake >= 0 && d->brake <= 1))
            __builtin_trap();
    if (const auto* s = std::get_if<tq::serve::SizeInput>(&in.what))
        if (s->w < 1 || s->h < 1) __builtin_trap();
    return 0;
}
