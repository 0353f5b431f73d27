/*
 * Keeps log lines in a list and passes each to an optional sink; Debug writes to the current
 * engine's log.
 */
#include "engine/log.h"

#include "engine/engine.h"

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
    // Cuts down to half the limit, which makes the erase rare: with a limit of 100, the 101st line
    // drops the oldest 51 and leaves 50.
    if (limit > 0 && lines_.size() > limit) lines_.erase(lines_.begin(), lines_.begin() + static_cast<long>(lines_.size() - limit / 2));
}

namespace Debug {
static void Write(LogLevel l, const std::string& t) {
    // With no current engine the text is dropped.
    if (Engine* e = Engine::CurrentOrNull()) e->log().Write(l, t);
}
void Log(const std::string& text) { Write(LogLevel::Debug, text); }
void LogWarning(const std::string& text) { Write(LogLevel::Warning, text); }
void LogError(const std::string& text) { Write(LogLevel::Error, text); }
}  // namespace Debug

}  // namespace tq
