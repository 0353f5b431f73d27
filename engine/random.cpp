/*
 * Turns the raw 32-bit numbers of the seeded generator into bounded integers and floats, with a
 * queue of preset results that integer draws use up first. Both kinds of draw advance the
 * generator by one number. A preset value that does not fit is dropped, and the first such misfit
 * is kept as text until it is taken.
 */
#include "engine/random.h"

#include <string_view>

namespace tq {

namespace {

// "minigames/lucky_wheel/lucky_wheel.cpp:120", the caller's file from the source root's folders.
std::string Where(const CallSite& at) {
    std::string_view file = at.file;
    // The last two path parts name the folder and the file well enough.
    std::size_t cut = file.rfind('/');
    // Finds the second slash from the end, so "a/b/c.cpp" is cut to "b/c.cpp".
    if (cut != std::string_view::npos && cut > 0) cut = file.rfind('/', cut - 1);
    if (cut != std::string_view::npos) file.remove_prefix(cut + 1);
    return std::string(file) + ":" + std::to_string(at.line);
}

}  // namespace

int RandomGenerator::Range(int lo, int hi, CallSite caller) {
    const std::uint32_t drawn = Next();
    if (!decided_.empty()) {
        const int v = decided_.front();
        decided_.pop_front();
        if (hi <= lo ? v == lo : v >= lo && v < hi) return v;
        if (!fault_) {
            const std::string range = hi <= lo ? "exactly " + std::to_string(lo)
                                               : "from " + std::to_string(lo) + " to " + std::to_string(hi) + " excluded";
            fault_ = "the decided value " + std::to_string(v) + " is outside the range of the draw (" + range + ") in " +
                     caller.function + " (" + Where(caller) + ")";
        }
    }
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    // Scales the draw by the span instead of taking a remainder: for lo 1, hi 7 and a draw of
    // 2147483648, 6 * 2^31 >> 32 is 3, so the result is 4.
    const std::uint64_t r = (static_cast<std::uint64_t>(drawn) * span) >> 32;
    return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(r));
}

void RandomGenerator::DecideNext(const std::vector<int>& values) { decided_.insert(decided_.end(), values.begin(), values.end()); }

std::optional<std::string> RandomGenerator::TakeDecidedFault() {
    auto f = std::move(fault_);
    // A moved-from optional still counts as filled, so it must be reset for the next fault to be
    // recorded.
    fault_.reset();
    return f;
}

float RandomGenerator::Value01() { return static_cast<float>(Next() / 4294967295.0); }

float RandomGenerator::Range(float lo, float hi) { return lo + (hi - lo) * Value01(); }

}  // namespace tq
