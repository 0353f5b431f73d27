/*
 * Keeps one reason string for the whole process: the first note stays until a clear empties it.
 */
#include "gameplay/fail_reason.h"

namespace tq {

namespace {

std::string& Reason() {
    static std::string reason;
    return reason;
}

}  // namespace

void NoteFailReason(const char* reason) {
    if (Reason().empty()) Reason() = reason;
}

void ClearFailReason() { Reason().clear(); }

const std::string& FailReason() { return Reason(); }

}  // namespace tq
