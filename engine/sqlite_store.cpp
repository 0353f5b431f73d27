/*
 * Keeps a game's saved values in an SQLite file, with a full copy in memory that answers reads.
 * Open takes the save's lock, sets an unusable file aside and runs Init, which configures the
 * connection, creates the schema and loads the rows. Commit writes to the database first and
 * updates the memory copy after it succeeds, so the two stay in step. Flush makes earlier commits
 * durable, and Close releases the lock last. A separate path loads a save from a read-only disk
 * into a memory store that refuses writes.
 */
#include "engine/sqlite_store.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/kill_point_vfs.h"
#include "engine/log.h"
#include "engine/save_aside.h"
#include "engine/sqlite_reason.h"

namespace tq {

namespace fs = std::filesystem;

namespace {

// How long an open waits for another connection to let go of the file.
constexpr int kBusyTimeoutMs = 200;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Kinds other than Set and Delete count as Clear, matching Step, which falls back to the
// delete-all statement.
WriteJournal::Op JournalOp(StoreWrite::Kind kind) {
    switch (kind) {
        case StoreWrite::Kind::Set:
            return WriteJournal::Op::Set;
        case StoreWrite::Kind::Delete:
            return WriteJournal::Op::Delete;
        default:
            return WriteJournal::Op::Clear;
    }
}

// A column of a row as a log message shows it: 12, 0.5, "text" or NULL.
std::string ColumnForLog(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_column_int64(st, i));
        case SQLITE_FLOAT:
            return fmt::format("{}", sqlite3_column_double(st, i));
        case SQLITE_NULL:
            return "NULL";
        default: {
            // SQLite returns null for a zero-length value, hence the empty fallback. The length
            // comes from the byte count, so embedded zero bytes survive.
            const auto* b = static_cast<const char*>(sqlite3_column_blob(st, i));
            return QuotedForLog(std::string(b != nullptr ? b : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i))));
        }
    }
}

// On failure problem says why and value is left alone, but key is filled in either way so that the
// caller can name the bad row.
bool ReadRow(sqlite3_stmt* st, std::string& key, StoredValue& value, std::string& problem) {
    const auto* k = static_cast<const char*>(sqlite3_column_blob(st, 0));
    key.assign(k != nullptr ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const std::string type = t != nullptr ? t : "";
    // Read before the value is fetched, since SQLite leaves a column's type undefined after a
    // fetch has converted it.
    const int col = sqlite3_column_type(st, 2);
    if (type == "int") {
        const long long v = sqlite3_column_int64(st, 2);
        // Guards the narrowing cast: SQLite integers have 64 bits, so 3000000000 is a valid column
        // value but exceeds 2147483647 and is refused.
        if (col != SQLITE_INTEGER || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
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
        // An INTEGER column is accepted because a whole number may be stored that way. Infinity
        // passes, but a finite value such as 1e39 is beyond a float's range and is refused rather
        // than cast.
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

// Returns null on failure, with the cause in warning. A store that did open can also come with a
// warning, when files had to be moved first.
std::shared_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string& warning, Log* openLog) {
    warning.clear();
    // Appends to an earlier notice instead of replacing it, so the caller learns both that files
    // were moved and why the open failed. The log gets just the new message, having had the
    // earlier one already.
    auto fail = [&](const std::string& msg) {
        warning = warning.empty() ? msg : warning + ". " + msg;
        if (openLog != nullptr) openLog->Error(msg);
        return nullptr;
    };
    const fs::path dir = fs::path(path).parent_path();
    // A bare file name has no parent path, and there is no directory to create.
    if (!dir.empty()) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return fail("Cannot create the save directory " + Quoted(dir.string()) + ": " + ec.message());
    }
    // Nothing is looked at, opened or moved before this process owns the save.
    SaveLock::Outcome outcome = SaveLock::Outcome::Failed;
    std::string lockError;
    std::unique_ptr<SaveLock> lock = SaveLock::Take(path, outcome, lockError);
    if (!lock) return fail("Cannot use the save file " + Quoted(path) + ": " + lockError);

    std::string error;
    const std::string stranded = MoveStrandedCompanions(path, error);
    if (!error.empty()) return fail("Cannot use the save file " + Quoted(path) + ": " + error);
    // A notice, not a failure: the open goes on, and the text reaches the caller through warning.
    if (!stranded.empty()) {
        warning = stranded;
        if (openLog != nullptr) openLog->Warning(stranded);
    }
    // Asked before Init, whose open creates a missing file and would hide the difference.
    const bool existed = SaveFileExists(path);
    bool movedAside = false;
    if (existed) {
        const SaveInspection look = InspectSave(path);
        if (look.verdict == SaveVerdict::Error) return fail("Cannot use the save file " + Quoted(path) + ": " + look.reason);
        // An inspection error stops the open with the file left in place; only a file judged
        // unusable is moved, and if the move fails the open fails too rather than overwrite it.
        if (look.verdict == SaveVerdict::Unusable) {
            const std::string aside = MoveSaveAside(path, error);
            if (aside.empty()) return fail("The save file " + Quoted(path) + " is " + look.reason + " and " + error);
            const std::string moved = "The save file " + Quoted(path) + " is " + look.reason + "; it was moved to " +
                                      Quoted(aside) + " and a fresh save was started";
            warning = warning.empty() ? moved : warning + ". " + moved;
            if (openLog != nullptr) openLog->Warning(moved);
            movedAside = true;
        }
    }
    std::shared_ptr<SqliteStore> store(new SqliteStore(path));
    // Stays false when an old save was moved aside, so CloseAndDiscardIfEmpty does not delete that
    // replacement.
    store->startedTheSave_ = !existed;
    // Set before Init, which logs its warnings through log().
    store->SetLog(openLog);
    // The crash tests' aids, before the first change of the files so that they see every one. The
    // store may open before any log exists: a test that asked for an aid must hear of a bad one.
    const auto aidError = [openLog](const std::string& e) {
        if (e.empty()) return;
        if (openLog != nullptr) openLog->Error(e);
        std::fprintf(stderr, "%s\n", e.c_str());
    };
    std::string aid;
    store->journal_ = WriteJournal::FromEnvironment(aid);
    aidError(aid);
    store->vfs_ = KillPointVfs::FromEnvironment(aid);
    aidError(aid);
    if (store->vfs_ != nullptr && store->journal_) KillPointVfs::SetObserver(&SqliteStore::FileChanged, store.get());
    if (!store->Init(error)) {
        // Closes the database before its files are removed. The lock is still held by the local
        // variable here, so no other process can take the save in between. A save that existed and
        // was not moved is left untouched.
        store.reset();
        // A save this open began and could not finish is not left half made at the path.
        if (!existed || movedAside) RemoveFreshSave(path);
        if (!existed) lock->RemoveAndRelease();
        return fail("Cannot open the save file " + Quoted(path) + ": " + error);
    }
    // The store takes over the lock only after Init succeeded; until then the failure path above
    // needs it.
    store->lock_ = std::move(lock);
    if (!existed || movedAside || !stranded.empty()) SyncSaveDirectory(path);
    if (store->journal_) store->journal_->Opened(path);
    return store;
}

// Gives a memory store holding the save's values that refuses writes. A missing save gives an
// empty one. Returns null with error set when the file system is writable, cannot be queried, or
// the file cannot be read.
std::shared_ptr<KeyValueStore> SqliteStore::ReadOnReadOnlyDisk(const std::string& path, std::string& error) {
    struct statvfs fsInfo {};
    const fs::path dir = fs::path(path).parent_path();
    if (::statvfs(dir.empty() ? "." : dir.c_str(), &fsInfo) != 0 || (fsInfo.f_flag & ST_RDONLY) == 0) {
        error = "the save's file system is not read-only";
        return nullptr;
    }
    auto copy = std::make_shared<MemoryStore>();
    if (!SaveFileExists(path)) {
        copy->FailWrites("read-only file system");
        return copy;
    }
    // immutable: no locks and no index beside the file, which a read-only disk could not hold.
    const std::string uri = "file:" + path + "?immutable=1";
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* st = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, static_cast<int>(kLargestStoredRow));
        rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    }
    // Each row resets rc to SQLITE_OK to keep the loop going, so a complete read ends with
    // SQLITE_DONE. A failed open or prepare skips the loop and keeps its own code, which the check
    // below treats as failure. Malformed rows are left out of the copy.
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string key, problem;
        StoredValue value;
        if (ReadRow(st, key, value, problem)) (void)copy->Set(key, value);
        rc = SQLITE_OK;
    }
    // Worked out before the close, because the message may come from the connection. SQLite can
    // hand back a connection even when the open failed, so it is closed on both paths.
    if (rc != SQLITE_DONE) error = "cannot read it: " + SqliteFailureReason(db, rc, path);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    if (rc != SQLITE_DONE) return nullptr;
    // Switched on after the rows are in, since filling the copy goes through Set as well.
    copy->FailWrites("read-only file system");
    return copy;
}

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)) {}

// A plain function for the VFS to call; store is the pointer registered with SetObserver in Open.
void SqliteStore::FileChanged(void* store, long long number, const char* call, const char* path) {
    auto* self = static_cast<SqliteStore*>(store);
    if (self->journal_) self->journal_->FileChange(number, call, path);
}

SqliteStore::~SqliteStore() { Close(); }

// Statements are finalized before the connection, which could not fully close while they exist.
// The handles are nulled and SQLite accepts null, so the destructor may run this again after an
// explicit Close.
void SqliteStore::Close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_finalize(deleteAll_);
    upsert_ = delete_ = deleteAll_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // Removed after the close, which may itself still write to the files, so the journal hears of
    // those changes too.
    if (vfs_ != nullptr && journal_) KillPointVfs::SetObserver(nullptr, nullptr);
    lock_.reset();  // after the database is closed: the next owner finds the files at rest
}

// Discards the save only if this open began it and no values are left; one whose values were
// written and then deleted counts as empty. Returns whether it was discarded.
bool SqliteStore::CloseAndDiscardIfEmpty() {
    const bool discard = db_ != nullptr && startedTheSave_ && values_.empty();
    if (!discard) {
        Close();
        return false;
    }
    // Taken out of the member so that Close does not release it: the files must be gone before
    // another process can own the save.
    std::unique_ptr<SaveLock> lock = std::move(lock_);
    Close();
    RemoveFreshSave(path_);
    if (lock) lock->RemoveAndRelease();
    return true;
}

std::string SqliteStore::Reason(int rc) const { return SqliteFailureReason(db_, rc, path_); }

int SqliteStore::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

bool SqliteStore::Exec(const char* sql, std::string& error) {
    const int rc = Exec(sql);
    if (rc == SQLITE_OK) return true;
    error = Reason(rc);
    return false;
}

// On failure the connection and statements made so far stay in the members, and the destructor's
// Close frees them.
bool SqliteStore::Init(std::string& error) {
    if (const int rc =
            sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, vfs_);
        rc != SQLITE_OK) {
        // SQLite leaves the handle null only when it could not allocate one, and then there is no
        // connection to ask for a message.
        error = db_ != nullptr ? Reason(rc) : "out of memory";
        return false;
    }
    // Later result codes carry the detailed cause, such as a failed write or sync instead of a
    // general I/O error, for Reason to use.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Larger strings or rows are refused by SQLite with an error. ReadOnReadOnlyDisk sets the same
    // limit.
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, static_cast<int>(kLargestStoredRow));
    // The game holds its save for as long as it runs: no other process can change the file behind
    // the in-memory copy, and a commit needs no file locking (a third of the cost of a write).
    // Small pages keep each commit's log frame small; they apply to a new file only.
    if (!Exec("PRAGMA locking_mode=EXCLUSIVE", error) || !Exec("PRAGMA page_size=1024", error)) return false;

    sqlite3_stmt* st = nullptr;
    if (const int rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &st, nullptr); rc != SQLITE_OK) {
        error = Reason(rc);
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
        if (log() != nullptr)
            log()->Warning("The save file " + Quoted(path_) + " cannot use write-ahead logging (journal mode \"" + mode +
                           "\"); writes will be slower");
    }
    // In WAL mode commits are then not synced one by one: a power cut may lose the latest ones but
    // does not corrupt the file. Flush is what makes them durable.
    if (!Exec("PRAGMA synchronous=NORMAL", error)) return false;

    // Create or migrate the schema in one transaction, so a crash leaves the old form or the new.
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    long long version = 0;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr);
    // A row turns rc back into SQLITE_OK; a step that gives no row leaves another code and is
    // treated as an error.
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        version = sqlite3_column_int64(st, 0);
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
        error = Reason(rc);
        // ROLLBACK gets its own string so that its result cannot overwrite the error being
        // reported.
        std::string ignored;
        Exec("ROLLBACK", ignored);
        return false;
    }
    bool ok = true;
    // A new database file reads as version 0. The table, the application id and the version are
    // committed together, so a nonzero version implies that the table exists.
    if (version == 0) {
        // The value column has no declared type, so SQLite applies no conversion: numbers and text
        // come back in the storage class they were bound with, which ReadRow checks.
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

    // Tells SQLite that these statements will be kept and reused for a long time, here until
    // Close.
    const unsigned persistent = SQLITE_PREPARE_PERSISTENT;
    if (sqlite3_prepare_v3(db_,
                           "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                           "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
                           -1, persistent, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, "DELETE FROM prefs WHERE key = ?1", -1, persistent, &delete_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, "DELETE FROM prefs", -1, persistent, &deleteAll_, nullptr) != SQLITE_OK) {
        error = Reason(sqlite3_errcode(db_));
        return false;
    }

    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
        error = Reason(sqlite3_errcode(db_));
        return false;
    }
    // Loads the whole save, as later reads never go to the database. A malformed row is kept out
    // of values_ but stays in the file, and the load goes on with the rest.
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
    // Anything but SQLITE_DONE means the read broke off early; going on would present part of the
    // save as all of it.
    if (rc != SQLITE_DONE) {
        error = Reason(rc);
        return false;
    }
    if (log() != nullptr)
        for (const auto& w : openWarnings_) log()->Warning(w);
    return true;
}

// Runs one write on its prepared statement without opening a transaction; Commit does that when
// several belong together.
int SqliteStore::Step(const StoreWrite& w) {
    sqlite3_stmt* st = deleteAll_;
    if (w.kind == StoreWrite::Kind::Set) {
        st = upsert_;
        const std::string& key = *w.key;
        const StoredValue& value = *w.value;
        // SQLITE_STATIC makes SQLite use the caller's bytes without a copy, so key and value must
        // outlive the step below. Clearing the bindings afterwards drops those pointers.
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, StoredTypeName(value), -1, SQLITE_STATIC);
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            sqlite3_bind_int(st, 3, *i);
        } else if (const auto* f = std::get_if<float>(&value)) {
            // Widening a float to double is exact, so the cast back in ReadRow restores the same
            // value.
            sqlite3_bind_double(st, 3, static_cast<double>(*f));
        } else {
            const auto& s = std::get<std::string>(value);
            sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
    } else if (w.kind == StoreWrite::Kind::Delete) {
        st = delete_;
        sqlite3_bind_text(st, 1, w.key->data(), static_cast<int>(w.key->size()), SQLITE_STATIC);
    }
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // A finished write reports SQLITE_DONE; mapping it to SQLITE_OK lets Commit test for a single
    // success code. Deleting an absent key also succeeds.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::optional<StoredValue> SqliteStore::ReadCommitted(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::pair<std::string, StoredValue>> SqliteStore::AllCommitted() const { return {values_.begin(), values_.end()}; }

// Writes to the database, then to the memory copy, and brackets both with journal entries if a
// journal is on. An empty span succeeds without touching the database.
WriteStatus SqliteStore::Commit(std::span<const StoreWrite> writes) {
    const std::string where = "in the save file " + Quoted(path_);
    if (db_ == nullptr) return FailedWrites(writes, where, "the save is closed");
    std::vector<std::uint64_t> seqs;
    if (journal_ && writes.size() > 1) journal_->Together(writes.size());
    if (journal_)
        for (const StoreWrite& w : writes) seqs.push_back(journal_->Begin(JournalOp(w.kind), w.key, w.value));
    // One write commits on its own; several commit in one database transaction, all or none.
    const bool together = writes.size() > 1;
    int rc = together ? Exec("BEGIN IMMEDIATE") : SQLITE_OK;
    // Stops at the first failure: if the second of three writes fails, the third is not run,
    // COMMIT is skipped, and the rollback below undoes the first.
    for (std::size_t i = 0; i < writes.size() && rc == SQLITE_OK; ++i) rc = Step(writes[i]);
    if (together && rc == SQLITE_OK) rc = Exec("COMMIT");
    WriteStatus status;
    if (rc != SQLITE_OK) {
        // Read before the rollback, which would replace the connection's error message.
        const std::string reason = Reason(rc);
        // Autocommit is 0 while a transaction is open. After some errors, such as a full disk,
        // SQLite may already have rolled back by itself, and another ROLLBACK would then fail.
        if (sqlite3_get_autocommit(db_) == 0) Exec("ROLLBACK");
        status = FailedWrites(writes, where, reason);
        lastError_ = status.message();
    } else {
        // The copy follows the database: a write the database refused is not seen either.
        ApplyWrites(values_, writes);
        lastError_.clear();
    }
    if (journal_)
        for (std::size_t i = 0; i < writes.size(); ++i)
            journal_->End(seqs[i], status.ok(), JournalOp(writes[i].kind), writes[i].key, writes[i].value);
    return status;
}

WriteStatus SqliteStore::Flush() {
    const auto failed = [this](int rc) {
        const std::string reason = Reason(rc);
        WriteStatus s = WriteStatus::Failed(
            "", reason, "Cannot make the saved values durable in the save file " + Quoted(path_) + ": " + reason);
        lastError_ = s.message();
        return s;
    };
    if (db_ == nullptr)
        return WriteStatus::Failed(
            "", "the save is closed",
            "Cannot make the saved values durable in the save file " + Quoted(path_) + ": the save is closed");
    // A full checkpoint syncs the log, copies it into the database and syncs the database. When a
    // reader elsewhere keeps part of the log from being copied, the log itself is synced, which
    // makes every commit durable all the same.
    int logFrames = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &copied);
    // With 10 frames in the log and 7 copied, the last 3 exist only in the log, so the log must be
    // synced. Without WAL both counts come back as -1 and this test passes.
    if (rc != SQLITE_OK || copied < logFrames) {
        sqlite3_file* wal = nullptr;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) == SQLITE_OK && wal != nullptr &&
            wal->pMethods != nullptr) {
            // A successful sync of the log is enough even if the checkpoint itself failed, so the
            // checkpoint's code is reported only when there is no open log to sync.
            if (const int sync = wal->pMethods->xSync(wal, SQLITE_SYNC_FULL); sync != SQLITE_OK) return failed(sync);
        } else if (rc != SQLITE_OK) {
            return failed(rc);
        }
    }
    SyncSaveDirectory(path_);
    lastError_.clear();
    return WriteStatus();
}

}  // namespace tq
