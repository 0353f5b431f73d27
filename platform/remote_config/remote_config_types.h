#pragma once
// Small value types of the remote configuration service, kept apart so that components holding
// them need not include the service itself.
#include <string>

namespace tq::remote {

// Result of the service's check of its dependencies on the device.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};
const char* DependencyStatusName(DependencyStatus s);

// How an asynchronous task of the service ended.
enum class TaskState { Completed, Cancelled, Faulted };

// The service's record of its last fetch.
enum class LastFetchStatus { Success, Failure, Pending, Other };
enum class FetchFailureReason { Unknown, Error, Throttled };

// A finished fetch, as handed to its continuation.
struct FetchTask {
    TaskState state = TaskState::Completed;
    std::string error;  // set when faulted
};

}  // namespace tq::remote
