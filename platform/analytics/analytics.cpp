/*
 * Stamps each accepted event with the engine's real time, appends it to the file if one is set,
 * and keeps it in memory for Count.
 */
#include "platform/analytics/analytics.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace tq {

Analytics& Analytics::Get() { return Engine::Current().RequireModule<Analytics>(); }

void Analytics::LogEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
    if (!collectionEnabled) return;
    AnalyticsEvent e{Engine::Current().time().realTime, name, parameters};
    if (!file_.empty()) {
        nlohmann::json line = {{"time", e.time}, {"name", e.name}, {"parameters", e.parameters}};
        std::ofstream out(file_, std::ios::app);
        if (out) out << line.dump() << '\n';
    }
    events_.push_back(std::move(e));
    // The 100001st event drops the oldest 50000 and leaves 50001, so Count covers only what is
    // still held.
    if (events_.size() > 100000) events_.erase(events_.begin(), events_.begin() + 50000);
}

int Analytics::Count(const std::string& name) const {
    int n = 0;
    for (const auto& e : events_) n += e.name == name ? 1 : 0;
    return n;
}

}  // namespace tq
