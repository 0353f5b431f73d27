#pragma once
// The persistent key-value store on SQLite: one row per key in a WAL-mode database.
//
// Every write outside a transaction is its own committed database transaction when it returns; a
// transaction's writes are one database transaction (synchronous=NORMAL: a crash of the process
// loses nothing that returned; a power cut may lose the last commits). Save() makes all of it
// durable against power loss. Reads come from an in-memory copy of the table that every commit
// updates after the database accepted it, so the copy and the database stay in step. A write the
// database refuses (a full disk, a read-only file system, an I/O error) changes neither, and its
// status says why in plain words ("no space left on device").
//
// Open first takes the save's lock (engine/save_lock.h): another process (a second copy of the
// game, the prefs command) that finds it held gets an "in use" error and touches nothing. Only then
// is the file looked at: one that is not a save of ours, is corrupt, or was written by a newer
// version is never overwritten or deleted, but moved aside under a name that carries the time
// ("save.db.corrupt-20261223-141500") and a fresh save is started (engine/save_aside.h). The store
// also holds the database file exclusively while it is open, so the in-memory copy is never stale.
//
// With TQ_WRITE_JOURNAL set, every write is also recorded before it starts and after it committed
// (engine/write_journal.h), for tests that kill the process and check the file afterwards.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/kv_store.h"
#include "engine/save_lock.h"
#include "engine/write_journal.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tq {

class SqliteStore : public KeyValueStore {
public:
    // The save format; PRAGMA user_version. Open migrates older versions up to this one.
    static constexpr int kSchemaVersion = 1;
    // PRAGMA application_id of a Torquelle save ("TQSV").
    static constexpr int kApplicationId = 0x54515356;

    // Opens (or creates) the save at path, creating its directory when missing. When the file there
    // is unusable it is moved aside and `warning` names both files (also logged as a warning).
    // Null when no store can be opened at all; `warning` then says why. What goes wrong is also
    // written to `openLog` when there is one (the store is often opened before any engine exists).
    static std::shared_ptr<SqliteStore> Open(const std::string& path, std::string& warning, Log* openLog = nullptr);

    // The values of the save at path as they stand, for reading only, when the save lies on a
    // read-only file system: there no process can change it, so it is read without the lock (whose
    // file cannot be opened for writing there) and without SQLite's shared-memory index. Null with
    // `error` saying why when the file system is writable (use Open), or the file cannot be read.
    // Every write to the copy fails with "read-only file system".
    static std::shared_ptr<KeyValueStore> ReadOnReadOnlyDisk(const std::string& path, std::string& error);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    const std::string& path() const { return path_; }
    // The message of the last failed commit or Save, empty when the last one succeeded.
    const std::string& lastError() const { return lastError_; }
    // What Open found wrong in single values (a row that is not of its type), one message each. They
    // are logged too, but a store often opens before any log exists.
    const std::vector<std::string>& openWarnings() const { return openWarnings_; }
    // Whether there was no file at the path when this store opened, so that it started the save.
    bool startedTheSave() const { return startedTheSave_; }

    // Closes the store. When it started the save and the save holds no value, its files and its
    // lock file are removed too, so that a command whose writes all failed leaves no save behind;
    // true then. Every later write fails.
    bool CloseAndDiscardIfEmpty();

protected:
    std::optional<StoredValue> ReadCommitted(const std::string& key) const override;
    bool HasCommitted(const std::string& key) const override { return values_.count(key) != 0; }
    std::vector<std::pair<std::string, StoredValue>> AllCommitted() const override;
    WriteStatus Commit(std::span<const StoreWrite> writes) override;
    WriteStatus Flush() override;

private:
    explicit SqliteStore(std::string path);
    bool Init(std::string& error);
    int Exec(const char* sql);
    bool Exec(const char* sql, std::string& error);
    int Step(const StoreWrite& w);
    void Close();
    // The reason of a failed database call in a few words ("no space left on device").
    std::string Reason(int rc) const;

    std::string path_;
    std::unique_ptr<SaveLock> lock_;
    bool startedTheSave_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    std::unordered_map<std::string, StoredValue> values_;
    std::string lastError_;
    std::vector<std::string> openWarnings_;
    std::unique_ptr<WriteJournal> journal_;  // null unless asked for
    const char* vfs_ = nullptr;              // the counting file layer when asked for, else the default
    static void FileChanged(void* store, long long number, const char* call, const char* path);
};

}  // namespace tq
