/*
 * Turns a dependency status into fixed text spelled like its enumerator, through one stateless
 * switch; the results are string literals, which callers must not free.
 */
#include "platform/remote_config/remote_config_types.h"

namespace tq::remote {

const char* DependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // Reached only by a value outside the enumeration, such as a cast integer.
    return "UnavailableOther";
}

}  // namespace tq::remote
