/*
 * Turns a failed SQLite call into one short reason. The result code is tested first for a full
 * disk and a busy file; then, for I/O, open and read-only failures, the errno SQLite kept and the
 * state of the file system decide. What fits no case gets SQLite's own text.
 */
#include "engine/sqlite_reason.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tq {

namespace {

std::string LowerFirst(std::string s) {
    if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

// Asks about the folder, so the save itself need not exist; a bare file name means the current
// folder, and a failed statvfs counts as not read-only.
bool ReadOnlyFileSystem(const std::string& path) {
    struct statvfs st {};
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    return ::statvfs(dir.empty() ? "." : dir.c_str(), &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
}

}  // namespace

std::string SqliteFailureReason(sqlite3* db, int rc, const std::string& path) {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR.
    const int primary = rc & 0xff;
    // SQLite keeps the errno of some failures only (opening, some reads and writes).
    const int sys = db != nullptr ? sqlite3_system_errno(db) : 0;
    const std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (primary == SQLITE_FULL) return "no space left on device";
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return "it is in use by another running copy of the game (" + text + ")";
    if (primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY) return text;
    if (sys == ENOSPC) return "no space left on device";
    if (sys == EDQUOT) return "disk quota exceeded";
    if (sys == EROFS || ReadOnlyFileSystem(path)) return "read-only file system";
    if (primary == SQLITE_READONLY) return "the file or its folder cannot be written (" + text + ")";
    if (primary == SQLITE_IOERR)
        return sys == 0 || sys == EIO ? "disk I/O error" : "disk I/O error (" + LowerFirst(std::strerror(sys)) + ")";
    return sys != 0 ? text + " (" + LowerFirst(std::strerror(sys)) + ")" : text;
}

}  // namespace tq
