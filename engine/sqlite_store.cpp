#include "engine/sqlite_store.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/log.h"

namespace tq {

namespace fs = std::filesystem;

namespace {

// The files SQLite keeps next to a database; they belong to it and move with it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// How long an open waits for another process to let go of the file.
constexpr int kBusyTimeoutMs = 200;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

void SyncDirectory(const fs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// What a look at an existing file found.
enum class Verdict { Usable, Unusable, Error };

struct Inspection {
    Verdict verdict = Verdict::Usable;
    std::string reason;
};

bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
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
Inspection Inspect(const std::string& path) {
    Inspection out;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    auto fail = [&](int code, const std::string& what) {
        const std::string detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        const int primary = code & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            out.verdict = Verdict::Error;
            out.reason = "it is in use by another running copy of the game (" + detail + ")";
        } else if (IsDamage(code)) {
            out.verdict = Verdict::Unusable;
            out.reason = (code & 0xff) == SQLITE_NOTADB ? "not an SQLite database" : "damaged: " + detail;
        } else {
            out.verdict = Verdict::Error;
            out.reason = what + ": " + detail;
        }
        return out;
    };
    if (rc != SQLITE_OK) {
        Inspection r = fail(rc, "cannot open it");
        sqlite3_close_v2(db);
        return r;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    long long appId = 0, version = 0, tables = 0, ours = 0;
    if (!QueryInt(db, "PRAGMA application_id", appId, rc) || !QueryInt(db, "PRAGMA user_version", version, rc) ||
        !QueryInt(db, "SELECT count(*) FROM sqlite_master", tables, rc) ||
        !QueryInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", ours, rc)) {
        Inspection r = fail(rc, "cannot read it");
        sqlite3_close_v2(db);
        return r;
    }
    if (appId == 0 && version == 0 && tables == 0) {
        sqlite3_close_v2(db);
        return out;  // an empty database (or an empty file): a fresh save starts in it
    }
    if (appId != SqliteStore::kApplicationId) {
        sqlite3_close_v2(db);
        out.verdict = Verdict::Unusable;
        out.reason = "not a Torquelle save";
        return out;
    }
    if (version > SqliteStore::kSchemaVersion) {
        sqlite3_close_v2(db);
        out.verdict = Verdict::Unusable;
        out.reason = "written by a newer version of the game (save format " + std::to_string(version) + ", this version reads up to " +
                     std::to_string(SqliteStore::kSchemaVersion) + ")";
        return out;
    }
    if (version >= 1 && ours == 0) {
        sqlite3_close_v2(db);
        out.verdict = Verdict::Unusable;
        out.reason = "damaged: its table of values is missing";
        return out;
    }
    if (version >= 1) {
        std::string columns;
        rc = TableColumns(db, columns);
        if (rc != SQLITE_OK) {
            Inspection r = fail(rc, "cannot read it");
            sqlite3_close_v2(db);
            return r;
        }
        // Reads and writes name these columns and upsert on the key: any other table is not ours.
        if (columns != kOurColumns) {
            sqlite3_close_v2(db);
            out.verdict = Verdict::Unusable;
            out.reason = "damaged: its table of values has the columns (" + columns + "), not (" + kOurColumns + ")";
            return out;
        }
    }
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    std::string check;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (t != nullptr && std::string(t) != "ok" && check.size() < 200) check += (check.empty() ? "" : "; ") + std::string(t);
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
        Inspection r = fail(rc, "cannot check it");
        sqlite3_close_v2(db);
        return r;
    }
    sqlite3_close_v2(db);
    if (!check.empty()) {
        out.verdict = Verdict::Unusable;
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

// Moves the file and its companions to a free name carrying the time. Empty on failure.
std::string MoveAside(const std::string& path, std::string& error) {
    const std::string base = path + ".corrupt-" + TimeStamp();
    std::string aside = base;
    for (int n = 2; Exists(aside) || Exists(aside + "-wal") || Exists(aside + "-shm"); ++n) aside = base + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        error = "cannot move it to " + Quoted(aside) + ": " + ec.message();
        return "";
    }
    for (const char* suffix : kCompanions) {
        const std::string from = path + suffix;
        if (!Exists(from)) continue;
        fs::rename(from, aside + suffix, ec);
        if (ec) {
            // A stale log left at the path would be replayed into the fresh save: stop instead.
            error = "moved it to " + Quoted(aside) + " but cannot move " + Quoted(from) + ": " + ec.message();
            return "";
        }
    }
    SyncDirectory(fs::path(path).parent_path());
    return aside;
}

// A column of a row as a log message shows it: 12, 0.5, "text" or NULL.
std::string ColumnForLog(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(st, i));
        case SQLITE_FLOAT: return fmt::format("{}", sqlite3_column_double(st, i));
        case SQLITE_NULL: return "NULL";
        default: {
            const auto* b = static_cast<const char*>(sqlite3_column_blob(st, i));
            return QuotedForLog(std::string(b != nullptr ? b : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i))));
        }
    }
}

bool ReadRow(sqlite3_stmt* st, std::string& key, StoredValue& value, std::string& problem) {
    const auto* k = static_cast<const char*>(sqlite3_column_blob(st, 0));
    key.assign(k != nullptr ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const std::string type = t != nullptr ? t : "";
    const int col = sqlite3_column_type(st, 2);
    if (type == "int") {
        const long long v = sqlite3_column_int64(st, 2);
        if (col != SQLITE_INTEGER || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
            problem = "not a 32-bit integer: " + ColumnForLog(st, 2);
            return false;
        }
        value = static_cast<std::int32_t>(v);
        return true;
    }
    if (type == "float") {
        // SQLite keeps no NaN: a stored NaN comes back as NULL.
        if (col == SQLITE_NULL) {
            value = std::numeric_limits<float>::quiet_NaN();
            return true;
        }
        const double d = sqlite3_column_double(st, 2);
        if ((col != SQLITE_FLOAT && col != SQLITE_INTEGER) || (std::isfinite(d) && std::fabs(d) > FLT_MAX)) {
            problem = "not a 32-bit float: " + ColumnForLog(st, 2);
            return false;
        }
        value = static_cast<float>(d);
        return true;
    }
    if (type == "string") {
        if (col != SQLITE_TEXT && col != SQLITE_BLOB) {
            problem = "not a string: " + ColumnForLog(st, 2);
            return false;
        }
        const auto* s = static_cast<const char*>(sqlite3_column_blob(st, 2));
        value = std::string(s != nullptr ? s : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
        return true;
    }
    problem = "unknown type " + QuotedForLog(type) + ", value " + ColumnForLog(st, 2);
    return false;
}

}  // namespace

std::shared_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string& warning) {
    warning.clear();
    const fs::path dir = fs::path(path).parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) {
            warning = "Cannot create the save directory " + Quoted(dir.string()) + ": " + ec.message();
            Debug::LogError(warning);
            return nullptr;
        }
    }
    const bool existed = Exists(path);
    if (existed) {
        const Inspection look = Inspect(path);
        if (look.verdict == Verdict::Error) {
            warning = "Cannot use the save file " + Quoted(path) + ": " + look.reason;
            Debug::LogError(warning);
            return nullptr;
        }
        if (look.verdict == Verdict::Unusable) {
            std::string error;
            const std::string aside = MoveAside(path, error);
            if (aside.empty()) {
                warning = "The save file " + Quoted(path) + " is " + look.reason + " and " + error;
                Debug::LogError(warning);
                return nullptr;
            }
            warning = "The save file " + Quoted(path) + " is " + look.reason + "; it was moved to " + Quoted(aside) +
                      " and a fresh save was started";
            Debug::LogWarning(warning);
        }
    }
    std::shared_ptr<SqliteStore> store(new SqliteStore(path));
    std::string error;
    if (!store->Init(error)) {
        const std::string msg = "Cannot open the save file " + Quoted(path) + ": " + error;
        warning = warning.empty() ? msg : warning + ". " + msg;
        Debug::LogError(msg);
        return nullptr;
    }
    if (!existed || !warning.empty()) SyncDirectory(dir);
    std::string journalError;
    store->journal_ = WriteJournal::FromEnvironment(journalError);
    if (!journalError.empty()) {
        // The store may open before any log exists; a test that asked for a journal must hear of it.
        Debug::LogError(journalError);
        std::fprintf(stderr, "%s\n", journalError.c_str());
    }
    if (store->journal_) store->journal_->Opened(path);
    return store;
}

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)) {}

SqliteStore::~SqliteStore() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_finalize(deleteAll_);
    sqlite3_close_v2(db_);
}

bool SqliteStore::Exec(const char* sql, std::string& error) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    error = msg != nullptr ? msg : sqlite3_errmsg(db_);
    sqlite3_free(msg);
    return false;
}

bool SqliteStore::Init(std::string& error) {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        error = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // The game holds its save for as long as it runs: no other process can change the file behind
    // the in-memory copy, and a commit needs no file locking (a third of the cost of a write).
    // Small pages keep each commit's log frame small; they apply to a new file only.
    if (!Exec("PRAGMA locking_mode=EXCLUSIVE", error) || !Exec("PRAGMA page_size=1024", error)) return false;

    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    std::string mode;
    if (sqlite3_step(st) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        mode = t != nullptr ? t : "";
    }
    sqlite3_finalize(st);
    if (mode != "wal") {
        // Commits stay atomic with a rollback journal; only the speed of a write suffers.
        Debug::LogWarning("The save file " + Quoted(path_) + " cannot use write-ahead logging (journal mode \"" + mode +
                          "\"); writes will be slower");
    }
    if (!Exec("PRAGMA synchronous=NORMAL", error)) return false;

    // Create or migrate the schema in one transaction, so a crash leaves the old form or the new.
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    long long version = 0;
    int rc = SQLITE_OK;
    if (!QueryInt(db_, "PRAGMA user_version", version, rc)) {
        error = sqlite3_errmsg(db_);
        Exec("ROLLBACK", error);
        return false;
    }
    bool ok = true;
    if (version == 0) {
        ok = Exec("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID", error) &&
             Exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str(), error) &&
             Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), error);
    }
    // Later formats add their steps here: `if (ok && version < 2) ok = <migrate 1 -> 2>;` and so on,
    // each ending with its PRAGMA user_version.
    if (!ok || !Exec("COMMIT", error)) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
        return false;
    }

    const unsigned persistent = SQLITE_PREPARE_PERSISTENT;
    if (sqlite3_prepare_v3(db_,
                           "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                           "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
                           -1, persistent, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, "DELETE FROM prefs WHERE key = ?1", -1, persistent, &delete_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, "DELETE FROM prefs", -1, persistent, &deleteAll_, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }

    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string key, problem;
        StoredValue value;
        if (ReadRow(st, key, value, problem))
            values_[key] = std::move(value);
        else
            openWarnings_.push_back("The saved value " + QuotedForLog(key) + " in " + Quoted(path_) + " is malformed (" +
                                    problem + "); it reads as the default until it is written again");
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    for (const auto& w : openWarnings_) Debug::LogWarning(w);
    return true;
}

void SqliteStore::Fail(const std::string& what) {
    lastError_ = "Cannot " + what + " in the save file " + Quoted(path_) + ": " + sqlite3_errmsg(db_);
    Debug::LogError(lastError_);
}

bool SqliteStore::Step(sqlite3_stmt* stmt, const std::string& what) {
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) Fail(what);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) return false;
    lastError_.clear();
    return true;
}

std::optional<StoredValue> SqliteStore::Get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void SqliteStore::Set(const std::string& key, const StoredValue& value) {
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(upsert_, 2, StoredTypeName(value), -1, SQLITE_STATIC);
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        sqlite3_bind_int(upsert_, 3, *i);
    } else if (const auto* f = std::get_if<float>(&value)) {
        sqlite3_bind_double(upsert_, 3, static_cast<double>(*f));
    } else {
        const auto& s = std::get<std::string>(value);
        sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    const std::uint64_t seq = journal_ ? journal_->Begin(WriteJournal::Op::Set, &key, &value) : 0;
    // The copy follows the database: a write the database refused is not seen either.
    const bool ok = Step(upsert_, "store " + Quoted(key));
    if (ok) values_[key] = value;
    if (journal_) journal_->End(seq, ok, WriteJournal::Op::Set, &key, &value);
}

bool SqliteStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void SqliteStore::DeleteKey(const std::string& key) {
    sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const std::uint64_t seq = journal_ ? journal_->Begin(WriteJournal::Op::Delete, &key) : 0;
    const bool ok = Step(delete_, "delete " + Quoted(key));
    if (ok) values_.erase(key);
    if (journal_) journal_->End(seq, ok, WriteJournal::Op::Delete, &key);
}

void SqliteStore::DeleteAll() {
    const std::uint64_t seq = journal_ ? journal_->Begin(WriteJournal::Op::Clear) : 0;
    const bool ok = Step(deleteAll_, "delete every value");
    if (ok) values_.clear();
    if (journal_) journal_->End(seq, ok, WriteJournal::Op::Clear);
}

void SqliteStore::Save() {
    // A full checkpoint syncs the log, copies it into the database and syncs the database. When a
    // reader elsewhere keeps part of the log from being copied, the log itself is synced, which
    // makes every commit durable all the same.
    int logFrames = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &copied);
    if (rc != SQLITE_OK || copied < logFrames) {
        sqlite3_file* wal = nullptr;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) == SQLITE_OK && wal != nullptr &&
            wal->pMethods != nullptr) {
            if (wal->pMethods->xSync(wal, SQLITE_SYNC_FULL) != SQLITE_OK) {
                Fail("make the saved values durable");
                return;
            }
        } else if (rc != SQLITE_OK) {
            Fail("make the saved values durable");
            return;
        }
    }
    SyncDirectory(fs::path(path_).parent_path());
    lastError_.clear();
}

std::vector<std::pair<std::string, StoredValue>> SqliteStore::All() const {
    std::vector<std::pair<std::string, StoredValue>> out(values_.begin(), values_.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

}  // namespace tq
