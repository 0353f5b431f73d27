#pragma once
// Why the running level was lost, for the fail panel: the first fail zone or clock that reported
// since the level started ("water", "pit", "time"), or "" while nothing has.
#include <string>

namespace tq {

// Keeps the first reason given since the last ClearFailReason.
void NoteFailReason(const char* reason);
void ClearFailReason();
const std::string& FailReason();

}  // namespace tq
