#pragma once
// The reason of a failed SQLite call on a save, in the plain words a player or a script reads:
// "no space left on device", "read-only file system", "disk I/O error", "it is in use by another
// running copy of the game", or SQLite's own message for anything else.
#include <string>

struct sqlite3;

namespace tq {

// rc is the call's result code; db the connection (or null); path the save file, whose file system
// is looked at when SQLite kept no errno to tell a read-only one by.
std::string SqliteFailureReason(sqlite3* db, int rc, const std::string& path);

}  // namespace tq
