#pragma once
// A store that passes everything to the save underneath and remembers, since its last mark, when
// each key was written and when the store was last flushed, so a script can check that a value it
// cares about was made durable (`expect flushed KEY`).
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/kv_store.h"

namespace tq::scenario {

class StoreWatch : public KeyValueStore {
public:
    explicit StoreWatch(std::shared_ptr<KeyValueStore> inner) : inner_(std::move(inner)) {}

    // Forgets what happened before now.
    void Mark();
    // The order numbers of the key's last write and of the last flush since the mark; 0 for none.
    std::uint64_t LastWrite(const std::string& key) const;
    std::uint64_t LastFlush() const { return lastFlush_; }
    // From now on every commit and flush fails with this reason and changes nothing, as on a full
    // disk (`pref fail "no space left on device"`); an empty reason lets them through again.
    void FailWrites(std::string reason) { failReason_ = std::move(reason); }

protected:
    std::optional<StoredValue> ReadCommitted(const std::string& key) const override { return inner_->Get(key); }
    bool HasCommitted(const std::string& key) const override { return inner_->HasKey(key); }
    std::vector<std::pair<std::string, StoredValue>> AllCommitted() const override { return inner_->All(); }
    // A batch goes to the save underneath as one transaction of its own, so it commits there all
    // or none, as it would without the watch.
    WriteStatus Commit(std::span<const StoreWrite> writes) override;
    WriteStatus Flush() override;

private:
    std::shared_ptr<KeyValueStore> inner_;
    std::uint64_t count_ = 0;
    std::uint64_t lastFlush_ = 0;
    std::unordered_map<std::string, std::uint64_t> writes_;  // a deleted key counts as written
    std::string failReason_;
};

}  // namespace tq::scenario
