/*
 * Simulates a remote configuration service whose requests run in two stages. The service thread
 * decides the outcome while the caller waits in Call, then a task delivered on the main thread
 * half a second later writes the result and calls back. Values move from the server map in
 * RemoteControl to fetched_ and then to active_. GetValue looks at active_ and defaults_, so a
 * fetch has no visible effect until ActivateAsync has completed. RemoteControl is guarded by its
 * mutex, while the maps and info_ of RemoteConfig have no lock and rely on being changed in
 * main-thread tasks.
 */
#include "platform/remote_config/remote_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/json_problem.h"
#include "platform/settings_file.h"

namespace tq::remote {

namespace {
std::string Lower(std::string s) {
    // The parameter is an unsigned char because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold for non-ASCII text.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
}  // namespace

bool ConfigValue::BooleanValue() const {
    const std::string t = Lower(text);
    // The whole text is compared, so " true" with a space reads as false.
    return t == "1" || t == "true" || t == "t" || t == "yes" || t == "y" || t == "on";
}
double ConfigValue::DoubleValue() const {
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    // The number must use up the whole text: "12" gives 12, but "12px" gives 0 because strtod
    // stops at the p.
    return end != nullptr && *end == '\0' && !text.empty() ? d : 0;
}
// Goes through DoubleValue, so fractions are cut towards zero: "2.9" reads as 2 and "-2.9" as -2.
long long ConfigValue::LongValue() const { return static_cast<long long>(DoubleValue()); }

// ------------------------------------------------------------------------------------ control

void RemoteControl::SetDependencies(DependencyStatus s) {
    std::lock_guard<std::mutex> lock(mutex_);
    deps_ = s;
}
DependencyStatus RemoteControl::Dependencies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deps_;
}
void RemoteControl::ForceFetchTask(TaskState t) {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = t;
}
void RemoteControl::ForceFetchStatus(LastFetchStatus status, FetchFailureReason reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Held apart from task_, so a script can force a completed task together with a failed status,
    // or the reverse.
    status_ = std::make_pair(status, reason);
}
void RemoteControl::ClearForcedFetch() {
    std::lock_guard<std::mutex> lock(mutex_);
    task_.reset();
    status_.reset();
}
std::optional<TaskState> RemoteControl::ForcedTask() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return task_;
}
std::optional<std::pair<LastFetchStatus, FetchFailureReason>> RemoteControl::ForcedStatus() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}
void RemoteControl::SetServerValue(const std::string& key, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    server_[key] = text;
}
std::map<std::string, std::string> RemoteControl::ServerValues() const {
    // Returns a copy, so the caller can use it after the lock is released.
    std::lock_guard<std::mutex> lock(mutex_);
    return server_;
}

bool RemoteControl::LoadServerFile(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadSettingsFile(path, text, error)) return false;
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        error = path + ": not valid JSON: " + JsonProblem(e);
        return false;
    }
    if (!j.is_object()) {
        error = path + ": expected an object of parameter names to values";
        return false;
    }
    // Collected here first, so that a bad entry halfway through the file leaves server_ untouched.
    std::map<std::string, std::string> values;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& v = *it;
        // Each value becomes text: true gives "true", a string stays as it is, and 5 gives "5".
        // Null, arrays and nested objects are refused below.
        if (v.is_boolean())
            values[it.key()] = v.get<bool>() ? "true" : "false";
        else if (v.is_string())
            values[it.key()] = v.get<std::string>();
        else if (v.is_number())
            values[it.key()] = v.dump();
        else {
            error = path + ": " + it.key() + ": expected true/false, a number or a text, got " + v.dump();
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Merged over the present parameters: keys in the file win, keys missing from it keep their
    // values.
    for (auto& [k, v] : values) server_[k] = v;
    return true;
}

// ------------------------------------------------------------------------------------ service

RemoteConfig& RemoteConfig::Get() { return Of(Engine::Current()); }

RemoteConfig& RemoteConfig::Of(Engine& e) {
    RemoteConfig& r = e.RequireModule<RemoteConfig>();
    // The asynchronous methods dereference engine_ without a check, so the module must be obtained
    // through Of or Get before they are called.
    r.engine_ = &e;
    return r;
}

RemoteConfig::RemoteConfig()
    : control_(std::make_shared<RemoteControl>()), thread_(std::make_unique<ServiceThread>("remote configuration")) {}
// Joins the service thread first, while the maps and the control its jobs use still exist.
RemoteConfig::~RemoteConfig() { thread_.reset(); }

void RemoteConfig::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    Engine& e = *engine_;
    // Read before the job is handed over. A request at real time 10.0 is delivered at the first
    // frame that reaches 10.5.
    const double now = e.time().realTime;
    // The job shares ownership, so SetControl can replace the control without pulling it from
    // under a job.
    auto control = control_;
    thread_->Call(e.mainThread(), [&e, now, control, done = std::move(done)]() -> std::function<void()> {
        const DependencyStatus s = control->Dependencies();
        return DeliverAt(e, now + RemoteControl::kLatency, [done, s] {
            if (done) done(s);
        });
    });
}

void RemoteConfig::SetDefaultsAsync(std::map<std::string, std::string> defaults, std::function<void()> done) {
    Engine& e = *engine_;
    const double now = e.time().realTime;
    thread_->Call(e.mainThread(), [&e, now, this, defaults = std::move(defaults), done = std::move(done)]() -> std::function<void()> {
        return DeliverAt(e, now + RemoteControl::kLatency, [this, defaults, done] {
            // Adds to the defaults already set; a repeated key takes the new text.
            for (const auto& [k, v] : defaults) defaults_[k] = v;
            if (done) done();
        });
    });
}

void RemoteConfig::FetchAsync(double cacheExpirationSeconds, std::function<void(const FetchTask&)> done) {
    Engine& e = *engine_;
    const double now = e.time().realTime;
    const double clock = e.device().localClockSeconds;
    const bool online = e.device().internetReachable;
    // An expiration of 0 always asks the server. With 60 and a last fetch at clock 1000, a call at
    // 1059 uses the cache and one at 1060 does not.
    const bool cached = everFetched_ && cacheExpirationSeconds > 0 && clock - info_.fetchTime < cacheExpirationSeconds;
    auto control = control_;
    thread_->Call(e.mainThread(), [&e, now, clock, online, cached, control, this, done = std::move(done)]() -> std::function<void()> {
        FetchTask task;
        ConfigInfo info;
        info.fetchTime = 0;
        std::map<std::string, std::string> values;
        // Later steps override earlier ones: first the connection, then the cache, then whatever a
        // script forces.
        if (online) {
            task.state = TaskState::Completed;
            info.lastFetchStatus = LastFetchStatus::Success;
        } else {
            task.state = TaskState::Faulted;
            task.error = "The client is offline.";
            info.lastFetchStatus = LastFetchStatus::Failure;
            info.lastFetchFailureReason = FetchFailureReason::Error;
        }
        // A fresh cache succeeds even when the device is offline.
        if (cached) {
            task = FetchTask{};
            info.lastFetchStatus = LastFetchStatus::Success;
        }
        // Changes the task alone; whether values are taken over depends on the status below.
        if (auto t = control->ForcedTask()) {
            task.state = *t;
            task.error = *t == TaskState::Faulted ? "The fetch failed." : "";
        }
        if (auto s = control->ForcedStatus()) {
            info.lastFetchStatus = s->first;
            info.lastFetchFailureReason = s->second;
        }
        // The end lies 3600 seconds after the request: clock 1000 gives 4600.
        if (info.lastFetchStatus == LastFetchStatus::Failure && info.lastFetchFailureReason == FetchFailureReason::Throttled)
            info.throttledEndTime = clock + 3600;
        // Decided by the status, not the task, so a forced faulted task with a success status
        // still brings in the values.
        const bool fetched = info.lastFetchStatus == LastFetchStatus::Success && !cached;
        if (fetched) values = control->ServerValues();
        return DeliverAt(e, now + RemoteControl::kLatency, [this, task, info, fetched, values, clock, done] {
            // info is replaced whole, but its fetchTime is 0 here, so the time of the last
            // successful fetch is carried over unless this one succeeded.
            const double lastFetch = info_.fetchTime;
            info_ = info;
            info_.fetchTime = lastFetch;
            if (fetched) {
                fetched_ = values;
                // The clock at the request, not at the delivery, so the cache age counts from when
                // the fetch was asked for.
                info_.fetchTime = clock;
                everFetched_ = true;
            }
            if (done) done(task);
        });
    });
}

void RemoteConfig::ActivateAsync(std::function<void(bool)> done) {
    Engine& e = *engine_;
    const double now = e.time().realTime;
    thread_->Call(e.mainThread(), [&e, now, this, done = std::move(done)]() -> std::function<void()> {
        return DeliverAt(e, now + RemoteControl::kLatency, [this, done] {
            // Compared before the copy. The active map is replaced whole, so a key missing from
            // fetched_ falls back to its default.
            const bool changed = active_ != fetched_;
            active_ = fetched_;
            if (done) done(changed);
        });
    });
}

ConfigValue RemoteConfig::GetValue(const std::string& key) const {
    if (auto it = active_.find(key); it != active_.end()) return {it->second, ValueSource::Remote};
    if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, ValueSource::Default};
    return {"", ValueSource::Static};
}

void RemoteConfig::Push(const std::string& key, const std::string& text) {
    // The server changes at once, on the calling thread; listeners hear of it after the latency.
    control_->SetServerValue(key, text);
    Engine& e = *engine_;
    const double now = e.time().realTime;
    thread_->Call(e.mainThread(), [&e, now, this, key, text]() -> std::function<void()> {
        return DeliverAt(e, now + RemoteControl::kLatency, [this, key, text] {
            // Tested at delivery, so a listener added after the push but before its due time is
            // still told.
            if (OnConfigUpdateListener.Empty()) return;  // nobody listens: the server alone changed
            // The new text goes to fetched_ alone; a listener must call ActivateAsync before
            // GetValue returns it.
            fetched_[key] = text;
            info_.fetchTime = engine_->device().localClockSeconds;
            ConfigUpdateEventArgs args;
            args.UpdatedKeys = {key};
            OnConfigUpdateListener.Invoke(args);
        });
    });
}

void RemoteConfig::PushError(int code) {
    Engine& e = *engine_;
    const double now = e.time().realTime;
    thread_->Call(e.mainThread(), [&e, now, this, code]() -> std::function<void()> {
        return DeliverAt(e, now + RemoteControl::kLatency, [this, code] {
            // UpdatedKeys stays empty and no stored value changes.
            ConfigUpdateEventArgs args;
            args.Error = code;
            OnConfigUpdateListener.Invoke(args);
        });
    });
}

}  // namespace tq::remote
