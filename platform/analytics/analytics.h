#pragma once
// The analytics service stand-in: events by name with optional parameters, recorded in order for
// scripts and tests, and appended to a JSON Lines file (one event a line: time, name, parameters)
// when a file is set.
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace tq {

struct AnalyticsEvent {
    double time = 0;  // real seconds since the app started
    std::string name;
    std::map<std::string, std::string> parameters;
};

class Analytics : public EngineModule {
public:
    // The engine's analytics service.
    static Analytics& Get();

    void LogEvent(const std::string& name, const std::map<std::string, std::string>& parameters = {});
    const std::vector<AnalyticsEvent>& Events() const { return events_; }
    int Count(const std::string& name) const;
    void Clear() { events_.clear(); }
    // Appends every later event to this file; empty stops writing.
    void SetFile(const std::string& path) { file_ = path; }
    bool collectionEnabled = true;

private:
    std::vector<AnalyticsEvent> events_;
    std::string file_;
};

}  // namespace tq
