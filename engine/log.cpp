/*
 * Stores each line, then passes it to the sink.
 */
#include "engine/log.h"

namespace tq {

const char* LogLevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Warning: return "warning";
        default: return "error";
    }
}

void Log::Write(LogLevel level, std::string text) {
    lines_.push_back({level, std::move(text)});
    if (sink) sink(lines_.back());
    // Trims to half the limit, so trimming is rare: with limit 100, the 101st line leaves 50.
    if (limit > 0 && lines_.size() > limit) lines_.erase(lines_.begin(), lines_.begin() + static_cast<long>(lines_.size() - limit / 2));
}

}  // namespace tq
