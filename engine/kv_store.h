#pragma once
// The persistent key-value store: int, float and string values under string keys, read with a
// default when absent. A value stored under another type reads as the default (logged once per key).
//
// Every write returns its WriteStatus: outside a transaction it has committed (or failed, changing
// nothing) when it returns. Inside a transaction (engine/save_transaction.h) writes wait for the
// transaction's commit, which stores all of them or none; reads inside see them meanwhile.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/log.h"
#include "engine/write_status.h"

namespace tq {

using StoredValue = std::variant<std::int32_t, float, std::string>;
// The largest stored text (a value or a key), in bytes. A write of a larger one is refused, naming
// its key, and a save that holds one is damaged (engine/save_aside.h): a value that size is no
// value of the game's, and holding it would cost the game its memory.
inline constexpr std::size_t kLargestStoredText = std::size_t{1} << 20;
// The largest row of the SQLite store's table: a key and a value at that limit, with room for the
// type and the row's header. SQLite refuses to read or write a larger one without holding it.
inline constexpr std::size_t kLargestStoredRow = 2 * kLargestStoredText + 4096;
const char* StoredTypeName(const StoredValue& v);  // "int", "float", "string"
// A stored text as log messages quote it: "text", a long one cut to its first 60 bytes with its
// length, so that a message can name a bad value (or key) without repeating a megabyte of it.
std::string QuotedForLog(const std::string& text);
// A stored value as log messages show it: 12, 0.5 or a text as QuotedForLog quotes it.
std::string StoredValueForLog(const StoredValue& v);

// One change of a commit, as a backend receives it; key and value point into the caller's storage.
struct StoreWrite {
    enum class Kind { Set, Delete, Clear };
    Kind kind = Kind::Set;
    const std::string* key = nullptr;    // Set and Delete
    const StoredValue* value = nullptr;  // Set
};

// Applies a commit's writes, in order, to a map of values (the in-memory store, and the SQLite
// store's copy of what its database holds).
void ApplyWrites(std::unordered_map<std::string, StoredValue>& values, std::span<const StoreWrite> writes);

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    std::optional<StoredValue> Get(const std::string& key) const;
    bool HasKey(const std::string& key) const;
    std::vector<std::pair<std::string, StoredValue>> All() const;  // sorted by key

    std::int32_t GetInt(const std::string& key, std::int32_t def = 0) const;
    float GetFloat(const std::string& key, float def = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& def = "") const;

    WriteStatus Set(const std::string& key, const StoredValue& value);
    WriteStatus SetInt(const std::string& key, std::int32_t v) { return Set(key, v); }
    WriteStatus SetFloat(const std::string& key, float v) { return Set(key, v); }
    WriteStatus SetString(const std::string& key, const std::string& v) { return Set(key, v); }
    WriteStatus DeleteKey(const std::string& key);
    WriteStatus DeleteAll();
    // Makes every committed write durable against power loss. Inside a transaction it happens
    // right after the commit, and the commit's status includes it.
    WriteStatus Save();

    // ---- transactions; game code uses the SaveTransaction scope rather than these.
    // Opens a transaction, or joins the one open (a nested scope).
    void BeginTransaction();
    // Ends one scope; the end of the outermost commits every write of the transaction at once, or
    // none of them, and returns the outcome. Inner ends return ok (their writes wait for the outer).
    WriteStatus EndTransaction();
    bool InTransaction() const { return depth_ > 0; }
    // Counts the outermost transactions begun, so that a scope can tell whether the transaction it
    // joined is still the open one.
    std::uint64_t TransactionNumber() const { return transactionNumber_; }
    // Ends every scope of the open transaction at once and commits it (the frame loop does this when
    // a scope outlived its frame). Ok when none is open.
    WriteStatus CloseTransaction();

    // For game code that plays on after a failed write: logs the failure as an error, once per key
    // and reason, until a write of that key commits again; an ok status does nothing.
    void Report(const WriteStatus& status);

    // Where the store's warnings (a value of another type) and reported failures are written; the
    // engine that holds the store sets its log. Without one they are dropped.
    void SetLog(Log* log) { log_ = log; }
    Log* log() const { return log_; }

    // Listeners told of every write, commit or flush that failed, as it fails (the front ends tell
    // the player; the player data store puts its labels back to what is stored). An id to remove
    // the listener by.
    using FailureListener = std::function<void(const WriteStatus&)>;
    int AddFailureListener(FailureListener listener);
    void RemoveFailureListener(int id);

protected:
    // What the backend holds, without the writes of an open transaction.
    virtual std::optional<StoredValue> ReadCommitted(const std::string& key) const = 0;
    virtual bool HasCommitted(const std::string& key) const { return ReadCommitted(key).has_value(); }
    virtual std::vector<std::pair<std::string, StoredValue>> AllCommitted() const = 0;
    // Stores the writes, in order, all or none. A Clear comes first when there is one.
    virtual WriteStatus Commit(std::span<const StoreWrite> writes) = 0;
    virtual WriteStatus Flush() = 0;

    // The status of failed writes: their first key, the reason and a message naming the change(s)
    // and `where` ("in the save file \"...\"").
    static WriteStatus FailedWrites(std::span<const StoreWrite> writes, const std::string& where, const std::string& reason);

private:
    WriteStatus CommitOne(const StoreWrite& write);
    // Commit, or the refusal of writes with a text larger than kLargestStoredText.
    WriteStatus CommitChecked(std::span<const StoreWrite> writes);
    WriteStatus CommitPending();
    void Committed(std::span<const StoreWrite> writes);
    void WrongType(const std::string& key, const char* wanted, const StoredValue& found) const;

    Log* log_ = nullptr;
    int depth_ = 0;
    std::uint64_t transactionNumber_ = 0;
    // The open transaction's changes, one per key (the last one made), in the order first made;
    // nullopt is a deletion. A clear drops those before it and comes first.
    std::vector<std::pair<std::string, std::optional<StoredValue>>> pending_;
    std::unordered_map<std::string, std::size_t> pendingIndex_;
    bool pendingClear_ = false;
    bool pendingFlush_ = false;

    WriteStatus Told(WriteStatus status);  // tells the listeners of a failure; returns it
    std::vector<std::pair<int, FailureListener>> failureListeners_;
    int nextListener_ = 0;

    mutable std::vector<std::string> warnedKeys_;
    std::unordered_map<std::string, std::string> reported_;  // key -> reason of the failure logged
};

class MemoryStore : public KeyValueStore {
public:
    // From now on every commit and flush fails with this reason and changes nothing (a test's full
    // disk); an empty reason lets writes commit again.
    void FailWrites(std::string reason) { failReason_ = std::move(reason); }

protected:
    std::optional<StoredValue> ReadCommitted(const std::string& key) const override;
    bool HasCommitted(const std::string& key) const override { return values_.count(key) != 0; }
    std::vector<std::pair<std::string, StoredValue>> AllCommitted() const override;
    WriteStatus Commit(std::span<const StoreWrite> writes) override;
    WriteStatus Flush() override;

private:
    std::unordered_map<std::string, StoredValue> values_;
    std::string failReason_;
};

// The store as game code uses it (Engine::saves()): a write that fails is logged
// (KeyValueStore::Report) and the game plays on. Writes that belong together go in one
// tq::SaveTransaction scope (engine/save_transaction.h).
class Saves {
public:
    explicit Saves(KeyValueStore& store) : store_(store) {}
    std::int32_t GetInt(const std::string& key, std::int32_t def = 0) const { return store_.GetInt(key, def); }
    float GetFloat(const std::string& key, float def = 0.0f) const { return store_.GetFloat(key, def); }
    std::string GetString(const std::string& key, const std::string& def = "") const { return store_.GetString(key, def); }
    bool HasKey(const std::string& key) const { return store_.HasKey(key); }
    void SetInt(const std::string& key, std::int32_t v) { store_.Report(store_.SetInt(key, v)); }
    void SetFloat(const std::string& key, float v) { store_.Report(store_.SetFloat(key, v)); }
    void SetString(const std::string& key, const std::string& v) { store_.Report(store_.SetString(key, v)); }
    void DeleteKey(const std::string& key) { store_.Report(store_.DeleteKey(key)); }
    void DeleteAll() { store_.Report(store_.DeleteAll()); }
    void Save() { store_.Report(store_.Save()); }

private:
    KeyValueStore& store_;
};

}  // namespace tq
