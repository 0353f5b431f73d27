#pragma once
// The debug log: lines at three levels that tests and scripts read and the command line prints.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tq {

enum class LogLevel { Debug, Warning, Error };
const char* LogLevelName(LogLevel l);

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    void Write(LogLevel level, std::string text);
    void Info(std::string text) { Write(LogLevel::Debug, std::move(text)); }
    void Warning(std::string text) { Write(LogLevel::Warning, std::move(text)); }
    void Error(std::string text) { Write(LogLevel::Error, std::move(text)); }
    const std::vector<LogLine>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }
    // Called for every line as it is written (printing, a log file).
    std::function<void(const LogLine&)> sink;
    // Keeps at most this many lines (the oldest go first); 0 keeps all.
    std::size_t limit = 0;

private:
    std::vector<LogLine> lines_;
};

}  // namespace tq
