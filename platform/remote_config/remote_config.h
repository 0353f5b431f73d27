#pragma once
// The remote configuration service stand-in: the dependency check, defaults, fetch with a cache
// expiration, the last fetch's status (with the failure reason and the end of throttling),
// activation, values by key with the service's own conversions, and the configuration-update
// notification. Every asynchronous step runs on the service's thread and completes on the main
// thread after a short latency on real time.
//
// The server side is RemoteControl: the parameters the server holds (a JSON file in the data
// directory, or set by script) and any outcome a script forces on the dependency check and on
// fetches. Without a forced outcome a fetch succeeds while the device is online and fails with an
// error when it is offline.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/event.h"
#include "platform/remote_config/remote_config_types.h"
#include "platform/service_thread.h"

namespace tq::remote {

enum class ValueSource { Static, Default, Remote };

// A value as the service keeps it: text, read through conversions.
struct ConfigValue {
    std::string text;
    ValueSource source = ValueSource::Static;

    // "1", "true", "t", "yes", "y", "on" (any case) read as true; anything else as false.
    bool BooleanValue() const;
    double DoubleValue() const;  // 0 when the text is not a number
    long long LongValue() const;
    const std::string& StringValue() const { return text; }
};

struct ConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Other;  // no fetch yet
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Unknown;
    double fetchTime = 0;         // device local clock, seconds; the last successful fetch
    double throttledEndTime = 0;  // device local clock, seconds
};

struct ConfigUpdateEventArgs {
    std::vector<std::string> UpdatedKeys;
    std::optional<int> Error;  // an error code instead of an update
};

// The server and the forced outcomes; kept across app starts of a session. Thread-safe.
class RemoteControl {
public:
    static constexpr double kLatency = 0.5;  // real seconds per asynchronous step

    void SetDependencies(DependencyStatus s);
    DependencyStatus Dependencies() const;
    // Forces how the next fetches end (until changed). Either part may be left as it is.
    void ForceFetchTask(TaskState t);
    void ForceFetchStatus(LastFetchStatus status, FetchFailureReason reason);
    // Back to the natural outcome (success online, an error offline).
    void ClearForcedFetch();
    std::optional<TaskState> ForcedTask() const;
    std::optional<std::pair<LastFetchStatus, FetchFailureReason>> ForcedStatus() const;

    void SetServerValue(const std::string& key, const std::string& text);
    std::map<std::string, std::string> ServerValues() const;
    // Reads the server's parameters: a JSON object of key to true/false, number or text. False with
    // `error` naming the file and key; nothing changes then.
    bool LoadServerFile(const std::string& path, std::string& error);

private:
    mutable std::mutex mutex_;
    DependencyStatus deps_ = DependencyStatus::Available;
    std::optional<TaskState> task_;
    std::optional<std::pair<LastFetchStatus, FetchFailureReason>> status_;
    std::map<std::string, std::string> server_;
};

class RemoteConfig : public EngineModule {
public:
    static RemoteConfig& Get();
    static RemoteConfig& Of(Engine& engine);
    RemoteConfig();
    ~RemoteConfig() override;

    RemoteControl& control() { return *control_; }
    void SetControl(std::shared_ptr<RemoteControl> c) { control_ = std::move(c); }

    // ---- the service surface
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
    // Values as text ("true" for a boolean true).
    void SetDefaultsAsync(std::map<std::string, std::string> defaults, std::function<void()> done);
    // Fetches the server's parameters unless the last successful fetch is younger than
    // cacheExpirationSeconds (then the cached values stand).
    void FetchAsync(double cacheExpirationSeconds, std::function<void(const FetchTask&)> done);
    // Makes the fetched values the active ones; `done(true)` when anything changed.
    void ActivateAsync(std::function<void(bool)> done);
    const ConfigInfo& Info() const { return info_; }
    ConfigValue GetValue(const std::string& key) const;
    Event<const ConfigUpdateEventArgs&> OnConfigUpdateListener;

    // ---- server pushes (scripts): a changed parameter, or an error, to the update listeners.
    void Push(const std::string& key, const std::string& text);
    void PushError(int code);

    std::thread::id threadId() const { return thread_->id(); }

private:
    Engine* engine_ = nullptr;
    std::shared_ptr<RemoteControl> control_;
    std::unique_ptr<ServiceThread> thread_;
    std::map<std::string, std::string> defaults_, fetched_, active_;
    ConfigInfo info_;
    bool everFetched_ = false;
};

}  // namespace tq::remote
