#include "engine/save_aside.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "engine/kv_store.h"
#include "engine/sqlite_reason.h"
#include "engine/sqlite_store.h"

namespace tq {

namespace fs = std::filesystem;

namespace {

// How long a look at the file waits for another connection to let go of it.
constexpr int kBusyTimeoutMs = 200;

// The first bytes of every SQLite database file.
constexpr char kSqliteMagic[] = "SQLite format 3";  // with its terminating NUL: 16 bytes
// No database is shorter than one page of the smallest size.
constexpr std::uintmax_t kSmallestPage = 512;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A name for a file moved aside is free when neither it nor any companion of it exists.
bool Taken(const std::string& aside) {
    if (Exists(aside)) return true;
    for (const char* suffix : kSaveCompanions)
        if (Exists(aside + suffix)) return true;
    return false;
}

// A non-empty file that is not even the start of a database: SQLite would take a file shorter than
// its header for an empty database and write a fresh one over it.
bool TooShortOrForeign(const std::string& path, std::string& reason) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size == 0) return false;
    char head[sizeof kSqliteMagic] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(head, sizeof head);
    if (in.gcount() < static_cast<std::streamsize>(sizeof head) || !std::equal(head, head + sizeof head, kSqliteMagic)) {
        reason = size < sizeof head ? "not an SQLite database (" + std::to_string(size) + " byte" + (size == 1 ? "" : "s") + ")"
                                    : "not an SQLite database";
        return true;
    }
    if (size < kSmallestPage) {
        reason = "damaged: " + std::to_string(size) + " bytes, shorter than one page of a database";
        return true;
    }
    return false;
}

// Whether a failure to read the file says that the file is at fault rather than the machine (a
// busy, unreadable or full disk): its header, schema or pages are not what SQLite can read ("file is
// not a database", "unsupported file format", "malformed database schema"), or a value in it is
// larger than any the game stores.
bool IsDamage(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
        case SQLITE_INTERRUPT:
            return false;
        default:
            return true;
    }
}

// What kind of thing other than a regular file stands at p ("a folder", "a FIFO"), empty for a
// regular file or nothing. A save and its companions must be files: SQLite would block for ever
// on a FIFO, and fail every write on a folder.
std::string NotAFile(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);  // a link to a file is as good as the file
    switch (st.type()) {
        case fs::file_type::not_found:
        case fs::file_type::regular:
            return "";
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::block:
        case fs::file_type::character:
            return "a device";
        default:
            return Exists(p) ? "a link to nothing" : "";
    }
}

// The first value (or key) of the table larger than the game stores, as a reason; empty when there
// is none, or the scan failed (rc then says why). The connection's row limit makes SQLite refuse a
// row far larger without reading it into memory; the lengths find the rest.
std::string TooLargeValue(sqlite3* db, int& rc) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT key, length(CAST(key AS BLOB)), length(CAST(value AS BLOB)) FROM prefs", -1, &st,
                            nullptr);
    if (rc != SQLITE_OK) return "";
    const auto keyOf = [](sqlite3_stmt* s) {
        const auto* k = static_cast<const char*>(sqlite3_column_blob(s, 0));
        return std::string(k != nullptr ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    };
    const auto limit = static_cast<sqlite3_int64>(kLargestStoredText);
    std::string last, found;
    bool any = false;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        last = keyOf(st);
        any = true;
        if (sqlite3_column_int64(st, 1) > limit) found = "damaged: it holds a key larger than 1 MB (" + QuotedForLog(last) + ")";
        if (sqlite3_column_int64(st, 2) > limit) found = "damaged: the value of " + QuotedForLog(last) + " is larger than 1 MB";
        if (!found.empty()) break;
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        rc = SQLITE_OK;
        return found;
    }
    if ((rc & 0xff) != SQLITE_TOOBIG) return "";
    rc = SQLITE_OK;
    // The rows come in key order: the one refused is the next after the last one read.
    std::string key;
    if (sqlite3_prepare_v2(db,
                           any ? "SELECT key FROM prefs WHERE key > ?1 ORDER BY key LIMIT 1"
                               : "SELECT key FROM prefs ORDER BY key LIMIT 1",
                           -1, &st, nullptr) == SQLITE_OK) {
        if (any) sqlite3_bind_text(st, 1, last.data(), static_cast<int>(last.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) key = keyOf(st);
        sqlite3_finalize(st);
    }
    return key.empty() ? "damaged: it holds a key larger than 1 MB" : "damaged: the value of " + QuotedForLog(key) + " is larger than 1 MB";
}

// Runs a query of one integer column on a connection used only for inspection.
bool QueryInt(sqlite3* db, const char* sql, long long& out, int& rc) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return false;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        out = sqlite3_column_int64(st, 0);
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        out = 0;
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc == SQLITE_OK;
}

// The columns of the table of values as the store makes it, each "name" with " key" for the
// primary key, in order.
constexpr const char* kOurColumns = "key key, type, value";

// The columns of the table "prefs" in the form of kOurColumns.
int TableColumns(sqlite3* db, std::string& out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    out.clear();
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out +=
            (out.empty() ? "" : ", ") + std::string(name != nullptr ? name : "") + (sqlite3_column_int(st, 1) != 0 ? " key" : "");
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Decides whether the file at path is a save this version can use. Damage and foreign content make
// it Unusable (moved aside); a file we cannot open or that is locked is an Error (left alone).
SaveInspection InspectSqlite(const std::string& path) {
    SaveInspection out;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    auto fail = [&](int code, const std::string& what) {
        const int primary = code & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            out.verdict = SaveVerdict::Error;
            out.reason = SqliteFailureReason(db, code, path);
        } else if (IsDamage(code)) {
            out.verdict = SaveVerdict::Unusable;
            out.reason = primary == SQLITE_NOTADB
                             ? "not an SQLite database"
                             : "damaged: " + std::string(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        } else {
            out.verdict = SaveVerdict::Error;
            out.reason = what + ": " + SqliteFailureReason(db, code, path);
        }
        return out;
    };
    if (rc != SQLITE_OK) {
        SaveInspection r = fail(rc, "cannot open it");
        sqlite3_close_v2(db);
        return r;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, static_cast<int>(kLargestStoredRow));
    // A look changes nothing: the log is not folded into the file when the connection closes.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The save's lock is held: the look needs no shared-memory index beside the file, which a full
    // or read-only disk could not make.
    if (const int lockRc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr); lockRc != SQLITE_OK) {
        SaveInspection r = fail(lockRc, "cannot read it");
        sqlite3_close_v2(db);
        return r;
    }
    long long appId = 0, version = 0, tables = 0, ours = 0;
    if (!QueryInt(db, "PRAGMA application_id", appId, rc) || !QueryInt(db, "PRAGMA user_version", version, rc) ||
        !QueryInt(db, "SELECT count(*) FROM sqlite_master", tables, rc) ||
        !QueryInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", ours, rc)) {
        SaveInspection r = fail(rc, "cannot read it");
        sqlite3_close_v2(db);
        return r;
    }
    if (appId == 0 && version == 0 && tables == 0) {
        sqlite3_close_v2(db);
        return out;  // an empty database (or an empty file): a fresh save starts in it
    }
    if (appId != SqliteStore::kApplicationId) {
        sqlite3_close_v2(db);
        out.verdict = SaveVerdict::Unusable;
        out.reason = "not a Torquelle save";
        return out;
    }
    if (version > SqliteStore::kSchemaVersion) {
        sqlite3_close_v2(db);
        out.verdict = SaveVerdict::Unusable;
        out.reason = "written by a newer version of the game (save format " + std::to_string(version) +
                     ", this version reads up to " + std::to_string(SqliteStore::kSchemaVersion) + ")";
        return out;
    }
    if (version >= 1 && ours == 0) {
        sqlite3_close_v2(db);
        out.verdict = SaveVerdict::Unusable;
        out.reason = "damaged: its table of values is missing";
        return out;
    }
    if (version >= 1) {
        std::string columns;
        rc = TableColumns(db, columns);
        if (rc != SQLITE_OK) {
            SaveInspection r = fail(rc, "cannot read it");
            sqlite3_close_v2(db);
            return r;
        }
        // Reads and writes name these columns and upsert on the key: any other table is not ours.
        if (columns != kOurColumns) {
            sqlite3_close_v2(db);
            out.verdict = SaveVerdict::Unusable;
            out.reason = "damaged: its table of values has the columns (" + columns + "), not (" + kOurColumns + ")";
            return out;
        }
    }
    if (version >= 1) {
        const std::string tooLarge = TooLargeValue(db, rc);
        if (rc != SQLITE_OK) {
            SaveInspection r = fail(rc, "cannot read it");
            sqlite3_close_v2(db);
            return r;
        }
        if (!tooLarge.empty()) {
            sqlite3_close_v2(db);
            out.verdict = SaveVerdict::Unusable;
            out.reason = tooLarge;
            return out;
        }
    }
    // The full check, not the quick one: only it finds rows out of key order, where a key can no
    // longer be found and a write of it would go unseen after the next start. A save of a few
    // kilobytes takes it in well under a millisecond.
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    std::string check;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (t != nullptr && std::string(t) != "ok" && check.size() < 200)
                check += (check.empty() ? "" : "; ") + std::string(t);
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
        SaveInspection r = fail(rc, "cannot check it");
        sqlite3_close_v2(db);
        return r;
    }
    sqlite3_close_v2(db);
    if (!check.empty()) {
        out.verdict = SaveVerdict::Unusable;
        out.reason = "damaged: " + check;
    }
    return out;
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

SaveInspection InspectSave(const std::string& path) {
    SaveInspection out;
    // Something else than a file at the path itself is no save that went wrong: it is left alone.
    if (const std::string kind = NotAFile(path); !kind.empty()) {
        out.verdict = SaveVerdict::Error;
        out.reason = "it is " + kind + ", not a file";
        return out;
    }
    for (const char* suffix : kSaveCompanions) {
        if (const std::string kind = NotAFile(path + suffix); !kind.empty()) {
            out.verdict = SaveVerdict::Unusable;
            out.reason = "unusable: beside it " + Quoted(path + suffix) + " is " + kind + ", not a file";
            return out;
        }
    }
    if (TooShortOrForeign(path, out.reason)) {
        out.verdict = SaveVerdict::Unusable;
        return out;
    }
    // SQLite makes an empty log beside a database in WAL mode when it opens it: one the look made is
    // removed again, so that the files are as they were found.
    bool had[std::size(kSaveCompanions)];
    for (std::size_t i = 0; i < std::size(kSaveCompanions); ++i) had[i] = Exists(path + kSaveCompanions[i]);
    out = InspectSqlite(path);
    for (std::size_t i = 0; i < std::size(kSaveCompanions); ++i) {
        const std::string companion = path + kSaveCompanions[i];
        std::error_code ec;
        if (!had[i] && Exists(companion) && fs::file_size(companion, ec) == 0 && !ec) fs::remove(companion, ec);
    }
    return out;
}

bool SaveFileExists(const std::string& path) { return Exists(path); }

void RemoveFreshSave(const std::string& path) {
    ::unlink(path.c_str());
    for (const char* suffix : kSaveCompanions) ::unlink((path + suffix).c_str());
    SyncSaveDirectory(path);
}

void SyncSaveDirectory(const std::string& path) {
    const fs::path dir = fs::path(path).parent_path();
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

std::string MoveSaveAside(const std::string& path, std::string& error) {
    const std::string base = path + ".corrupt-" + TimeStamp();
    std::string aside = base;
    for (int n = 2; Taken(aside); ++n) aside = base + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        error = "cannot move it to " + Quoted(aside) + ": " + ec.message();
        return "";
    }
    for (const char* suffix : kSaveCompanions) {
        const std::string from = path + suffix;
        if (!Exists(from)) continue;
        fs::rename(from, aside + suffix, ec);
        if (ec) {
            // A stale log left at the path would be replayed into the fresh save: stop instead.
            error = "moved it to " + Quoted(aside) + " but cannot move " + Quoted(from) + ": " + ec.message();
            return "";
        }
    }
    SyncSaveDirectory(path);
    return aside;
}

std::string MoveStrandedCompanions(const std::string& path, std::string& error) {
    error.clear();
    if (Exists(path)) return "";
    std::vector<const char*> stranded;
    for (const char* suffix : kSaveCompanions)
        if (Exists(path + suffix)) stranded.push_back(suffix);
    if (stranded.empty()) return "";

    // The files moved aside are named for the time of the move: the newest sorts last.
    const fs::path file(path);
    const std::string prefix = file.filename().string() + ".corrupt-";
    std::vector<std::string> asides;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(file.parent_path().empty() ? fs::path(".") : file.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        bool companion = false;
        for (const char* suffix : kSaveCompanions) {
            const std::string s = suffix;
            companion = companion || (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0);
        }
        if (!companion) asides.push_back((file.parent_path() / name).string());
    }
    std::sort(asides.begin(), asides.end());
    std::string target;
    for (auto it = asides.rbegin(); it != asides.rend() && target.empty(); ++it) {
        bool lacksAll = true;
        for (const char* suffix : stranded) lacksAll = lacksAll && !Exists(*it + suffix);
        if (lacksAll) target = *it;
    }
    const bool ownName = target.empty();
    if (ownName) {
        const std::string base = path + ".corrupt-" + TimeStamp();
        target = base;
        for (int n = 2; Taken(target); ++n) target = base + "-" + std::to_string(n);
    }
    std::string moved;
    for (const char* suffix : stranded) {
        fs::rename(path + suffix, target + suffix, ec);
        if (ec) {
            error = "there is no save file at " + Quoted(path) + " but there is " + Quoted(path + suffix) +
                    ", which cannot be moved to " + Quoted(target + suffix) + ": " + ec.message();
            return "";
        }
        moved += (moved.empty() ? "" : " and ") + Quoted(path + suffix);
    }
    SyncSaveDirectory(path);
    return "The save file " + Quoted(path) + " was missing but " + moved + " of it " + (stranded.size() == 1 ? "was" : "were") +
           " still there (a move aside cut short, or a file deleted by hand); " +
           (stranded.size() == 1 ? "it was" : "they were") + " moved beside " + Quoted(target) +
           (ownName ? "" : ", the file moved aside last") + ", so that a fresh save does not take " +
           (stranded.size() == 1 ? "it" : "them") + " for its own";
}

}  // namespace tq
