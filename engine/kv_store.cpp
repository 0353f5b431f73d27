/*
 * Serves typed values by key on top of the committed state that a backend supplies through virtual
 * calls. While depth_ is above zero, writes gather in pending_ and reads consult it before the
 * backend; the end of the outermost scope turns them into one batch. Outside a transaction each
 * write is a batch of one. Both paths run CommitChecked, then the backend's Commit, then Committed
 * on success, and Told passes a failure to the listeners. MemoryStore is a backend that keeps its
 * values in a map.
 */
#include "engine/kv_store.h"

#include <fmt/format.h>

#include <algorithm>

namespace tq {

// The cases follow the order of the alternatives in StoredValue, so a change to that order must be
// made here too.
const char* StoredTypeName(const StoredValue& v) {
    switch (v.index()) {
        case 0:
            return "int";
        case 1:
            return "float";
        default:
            return "string";
    }
}

std::string QuotedForLog(const std::string& text) {
    constexpr std::size_t kShown = 60;
    if (text.size() <= kShown) return "\"" + text + "\"";
    return "\"" + text.substr(0, kShown) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

std::string StoredValueForLog(const StoredValue& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&v)) return fmt::format("{}", *f);
    return QuotedForLog(std::get<std::string>(v));
}

namespace {
bool ByKey(const std::pair<std::string, StoredValue>& a, const std::pair<std::string, StoredValue>& b) {
    return a.first < b.first;
}
}  // namespace

// ---- reads

std::optional<StoredValue> KeyValueStore::Get(const std::string& key) const {
    if (depth_ > 0) {
        // A pending deletion is found here as nullopt and returned as such, which keeps the
        // committed value from showing through.
        if (auto it = pendingIndex_.find(key); it != pendingIndex_.end()) return pending_[it->second].second;
        if (pendingClear_) return std::nullopt;
    }
    return ReadCommitted(key);
}

bool KeyValueStore::HasKey(const std::string& key) const {
    if (depth_ > 0) {
        if (auto it = pendingIndex_.find(key); it != pendingIndex_.end()) return pending_[it->second].second.has_value();
        if (pendingClear_) return false;
    }
    return HasCommitted(key);
}

std::vector<std::pair<std::string, StoredValue>> KeyValueStore::All() const {
    std::vector<std::pair<std::string, StoredValue>> out;
    // After a pending clear the backend's values are left out altogether, and only changes made
    // since the clear can appear.
    if (!(depth_ > 0 && pendingClear_)) out = AllCommitted();
    if (depth_ > 0 && !pending_.empty()) {
        // Drops committed entries that have a pending change, so no key is listed twice. With a=1
        // and b=2 committed, then a deleted and b set to 3, the result is just b=3.
        std::erase_if(out, [this](const auto& kv) { return pendingIndex_.count(kv.first) != 0; });
        for (const auto& [key, value] : pending_)
            if (value) out.emplace_back(key, *value);
    }
    std::sort(out.begin(), out.end(), ByKey);
    return out;
}

void KeyValueStore::WrongType(const std::string& key, const char* wanted, const StoredValue& found) const {
    if (std::find(warnedKeys_.begin(), warnedKeys_.end(), key) != warnedKeys_.end()) return;
    // Recorded even when no log is set, so a log attached later does not hear of this key.
    warnedKeys_.push_back(key);
    if (log_ != nullptr)
        log_->Warning("Stored value " + QuotedForLog(key) + " is a " + StoredTypeName(found) + " (" + StoredValueForLog(found) +
                      "), not a " + wanted + "; using the default");
}

std::int32_t KeyValueStore::GetInt(const std::string& key, std::int32_t def) const {
    auto v = Get(key);
    if (!v) return def;
    if (auto* i = std::get_if<std::int32_t>(&*v)) return *i;
    WrongType(key, "int", *v);
    return def;
}

float KeyValueStore::GetFloat(const std::string& key, float def) const {
    auto v = Get(key);
    if (!v) return def;
    if (auto* f = std::get_if<float>(&*v)) return *f;
    WrongType(key, "float", *v);
    return def;
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& def) const {
    auto v = Get(key);
    if (!v) return def;
    if (auto* s = std::get_if<std::string>(&*v)) return *s;
    WrongType(key, "string", *v);
    return def;
}

// ---- writes

WriteStatus KeyValueStore::CommitChecked(std::span<const StoreWrite> writes) {
    // Every write is measured before Commit is called, so one text that is too large refuses the
    // whole batch with nothing stored.
    for (const StoreWrite& w : writes) {
        if (w.kind == StoreWrite::Kind::Clear) continue;
        std::size_t size = w.key->size();
        const char* what = "key";
        // Only the larger of key and text value is compared with the limit: if it fits, so does
        // the other. A 5-byte key with a 2,000,000-byte text is refused as a value.
        if (const auto* text = w.value != nullptr ? std::get_if<std::string>(w.value) : nullptr; text && text->size() > size) {
            size = text->size();
            what = "value";
        }
        if (size > kLargestStoredText) {
            const std::string reason = std::string(what) == "key" ? "the key " + QuotedForLog(*w.key) + " is larger than 1 MB"
                                                                  : fmt::format("the value of {} is larger than 1 MB ({} bytes)",
                                                                                QuotedForLog(*w.key), size);
            // FailedWrites words the message for the whole batch, but its status carries the first
            // key, so a new status is built around the offending one.
            const WriteStatus s = FailedWrites(writes, "in the save", reason);
            return WriteStatus::Failed(*w.key, reason, s.message());  // named by the key too big
        }
    }
    return Commit(writes);
}

WriteStatus KeyValueStore::CommitOne(const StoreWrite& write) {
    WriteStatus s = CommitChecked(std::span<const StoreWrite>(&write, 1));
    if (s) Committed(std::span<const StoreWrite>(&write, 1));
    return Told(std::move(s));
}

WriteStatus KeyValueStore::Told(WriteStatus status) {
    if (status) return status;
    // A copy: a listener may add or remove listeners.
    const auto listeners = failureListeners_;
    // Because of the copy, a listener removed during this loop is still called, and one added
    // hears only of later failures.
    for (const auto& [id, listener] : listeners) listener(status);
    return status;
}

int KeyValueStore::AddFailureListener(FailureListener listener) {
    // Ids count up from 1 and are not handed out again, so removing a stale id cannot hit another
    // listener.
    failureListeners_.emplace_back(++nextListener_, std::move(listener));
    return nextListener_;
}

void KeyValueStore::RemoveFailureListener(int id) {
    std::erase_if(failureListeners_, [id](const auto& l) { return l.first == id; });
}

WriteStatus KeyValueStore::Set(const std::string& key, const StoredValue& value) {
    if (depth_ == 0) return CommitOne({StoreWrite::Kind::Set, &key, &value});
    // A repeated write replaces the value in place, which keeps the positions in pendingIndex_
    // valid. Setting a, b and then a again leaves two entries, with a still first.
    if (auto it = pendingIndex_.find(key); it != pendingIndex_.end()) {
        pending_[it->second].second = value;
    } else {
        pendingIndex_.emplace(key, pending_.size());
        pending_.emplace_back(key, value);
    }
    return WriteStatus();
}

WriteStatus KeyValueStore::DeleteKey(const std::string& key) {
    if (depth_ == 0) return CommitOne({StoreWrite::Kind::Delete, &key, nullptr});
    if (auto it = pendingIndex_.find(key); it != pendingIndex_.end()) {
        pending_[it->second].second.reset();
    } else {
        pendingIndex_.emplace(key, pending_.size());
        // The deletion is recorded without asking whether the key exists, since the backend may
        // hold it.
        pending_.emplace_back(key, std::nullopt);
    }
    return WriteStatus();
}

WriteStatus KeyValueStore::DeleteAll() {
    if (depth_ == 0) return CommitOne({StoreWrite::Kind::Clear, nullptr, nullptr});
    // Changes made before the clear would be wiped by it anyway; later ones are collected afresh
    // and applied after it.
    pending_.clear();
    pendingIndex_.clear();
    pendingClear_ = true;
    return WriteStatus();
}

WriteStatus KeyValueStore::Save() {
    if (depth_ > 0) {
        // Flushing now would miss the pending writes, so the request waits for CommitPending.
        pendingFlush_ = true;
        return WriteStatus();
    }
    return Told(Flush());
}

WriteStatus KeyValueStore::FailedWrites(std::span<const StoreWrite> writes, const std::string& where, const std::string& reason) {
    std::string what;
    std::string key;
    if (writes.size() == 1) {
        const StoreWrite& w = writes[0];
        if (w.kind == StoreWrite::Kind::Clear) {
            what = "delete every value";
        } else {
            key = *w.key;
            what = (w.kind == StoreWrite::Kind::Set ? "store " : "delete ") + QuotedForLog(key);
        }
    } else {
        // A transaction: its changes are named, the first few by key.
        constexpr std::size_t kNamed = 6;
        std::string names;
        std::size_t named = 0;
        for (const StoreWrite& w : writes) {
            // Eight changes give six names followed by ", ...", while the count in the message
            // still says 8.
            if (named == kNamed) {
                names += ", ...";
                break;
            }
            // The status takes the first key found, skipping a leading clear, which has none.
            if (key.empty() && w.key != nullptr) key = *w.key;
            names += (named == 0 ? "" : ", ") +
                     (w.kind == StoreWrite::Kind::Clear ? std::string("every value deleted") : QuotedForLog(*w.key));
            ++named;
        }
        what = "store " + std::to_string(writes.size()) + " changes together (" + names + ")";
    }
    return WriteStatus::Failed(key, reason, "Cannot " + what + " " + where + ": " + reason);
}

// ---- transactions

void KeyValueStore::BeginTransaction() {
    if (depth_++ == 0) ++transactionNumber_;
}

WriteStatus KeyValueStore::EndTransaction() {
    // An end with no open transaction is ignored. That covers scopes still unwinding after
    // CloseTransaction, and keeps depth_ from going negative.
    if (depth_ == 0) return WriteStatus();
    if (--depth_ > 0) return WriteStatus();
    return CommitPending();
}

WriteStatus KeyValueStore::CloseTransaction() {
    if (depth_ == 0) return WriteStatus();
    depth_ = 0;
    return CommitPending();
}

WriteStatus KeyValueStore::CommitPending() {
    // These writes point into pending_, so it must stay untouched until Commit and Committed have
    // finished with them.
    std::vector<StoreWrite> writes;
    writes.reserve(pending_.size() + 1);
    if (pendingClear_) writes.push_back({StoreWrite::Kind::Clear, nullptr, nullptr});
    for (const auto& [key, value] : pending_)
        writes.push_back(value ? StoreWrite{StoreWrite::Kind::Set, &key, &*value}
                               : StoreWrite{StoreWrite::Kind::Delete, &key, nullptr});
    WriteStatus s;
    if (!writes.empty()) {
        s = CommitChecked(writes);
        if (s) Committed(writes);
    }
    const bool flush = pendingFlush_;
    // Cleared after a failure too: the changes are dropped, not retried. Doing it before Told
    // means listeners already read the committed state.
    pending_.clear();
    pendingIndex_.clear();
    pendingClear_ = false;
    pendingFlush_ = false;
    // Reached even when there was nothing to write, so a Save in an empty transaction still
    // flushes. A failed commit skips the flush and keeps its own status.
    if (s && flush) s = Flush();
    return Told(std::move(s));
}

// Forgets the logged failures of the keys just written, so the next failure of one is logged
// again; a clear forgets them all.
void KeyValueStore::Committed(std::span<const StoreWrite> writes) {
    if (reported_.empty()) return;
    for (const StoreWrite& w : writes) {
        if (w.kind == StoreWrite::Kind::Clear)
            reported_.clear();
        else
            reported_.erase(*w.key);
    }
}

void KeyValueStore::Report(const WriteStatus& status) {
    if (status) return;
    // Only the latest reason is kept per key: the same one again is silent, while a different one
    // replaces it and is logged.
    auto [it, added] = reported_.try_emplace(status.key(), status.reason());
    if (!added && it->second == status.reason()) return;
    it->second = status.reason();
    if (log_ != nullptr)
        log_->Error(status.message() + "; the game plays on (further failures of the same kind for " +
                    (status.key().empty() ? std::string("this store") : QuotedForLog(status.key())) + " are not logged)");
}

// ---- in memory

std::optional<StoredValue> MemoryStore::ReadCommitted(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::pair<std::string, StoredValue>> MemoryStore::AllCommitted() const { return {values_.begin(), values_.end()}; }

// Order matters: a Clear placed after a Set would wipe the value just stored.
void ApplyWrites(std::unordered_map<std::string, StoredValue>& values, std::span<const StoreWrite> writes) {
    for (const StoreWrite& w : writes) {
        switch (w.kind) {
            case StoreWrite::Kind::Set:
                values[*w.key] = *w.value;
                break;
            case StoreWrite::Kind::Delete:
                values.erase(*w.key);
                break;
            case StoreWrite::Kind::Clear:
                values.clear();
                break;
        }
    }
}

WriteStatus MemoryStore::Commit(std::span<const StoreWrite> writes) {
    // Tested before anything is applied, so a failing commit leaves the map as it was.
    if (!failReason_.empty()) return FailedWrites(writes, "in the store in memory", failReason_);
    ApplyWrites(values_, writes);
    return WriteStatus();
}

WriteStatus MemoryStore::Flush() {
    if (!failReason_.empty())
        return WriteStatus::Failed("", failReason_,
                                   "Cannot make the saved values durable in the store in memory: " + failReason_);
    return WriteStatus();
}

}  // namespace tq
