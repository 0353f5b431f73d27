#pragma once
// The persistent key-value store on SQLite: one row per key in a WAL-mode database.
//
// Every Set is its own committed transaction when it returns (synchronous=NORMAL: a crash of the
// process loses nothing that returned; a power cut may lose the last commits). Save() makes all of
// it durable against power loss. Reads come from an in-memory copy of the table that every write
// updates after the database accepted it, so the copy and the database stay in step.
//
// A file at the path that is not a save of ours, is corrupt, or was written by a newer version is
// never overwritten or deleted: it is moved aside under a name that carries the time
// ("save.db.corrupt-20261223-141500") and a fresh save is started.
//
// The store holds the file exclusively while it is open: another process (a second copy of the
// game, the prefs command) cannot open the same save meanwhile and gets an "in use" error, so the
// in-memory copy is never stale.
//
// With TQ_WRITE_JOURNAL set, every write is also recorded before it starts and after it committed
// (engine/write_journal.h), for tests that kill the process and check the file afterwards.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/kv_store.h"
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
    // Null when no store can be opened at all; `warning` then says why.
    static std::shared_ptr<SqliteStore> Open(const std::string& path, std::string& warning);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::optional<StoredValue> Get(const std::string& key) const override;
    void Set(const std::string& key, const StoredValue& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    void Save() override;
    std::vector<std::pair<std::string, StoredValue>> All() const override;

    const std::string& path() const { return path_; }
    // The last database error of a write or Save, empty when the last one succeeded.
    const std::string& lastError() const { return lastError_; }
    // What Open found wrong in single values (a row that is not of its type), one message each. They
    // are logged too, but a store often opens before any log exists.
    const std::vector<std::string>& openWarnings() const { return openWarnings_; }

private:
    explicit SqliteStore(std::string path);
    bool Init(std::string& error);
    bool Exec(const char* sql, std::string& error);
    bool Step(sqlite3_stmt* stmt, const std::string& what);
    void Fail(const std::string& what);

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    std::unordered_map<std::string, StoredValue> values_;
    std::string lastError_;
    std::vector<std::string> openWarnings_;
    std::unique_ptr<WriteJournal> journal_;  // null unless asked for
};

}  // namespace tq
