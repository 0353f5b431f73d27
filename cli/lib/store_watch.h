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

    std::optional<StoredValue> Get(const std::string& key) const override { return inner_->Get(key); }
    void Set(const std::string& key, const StoredValue& value) override;
    bool HasKey(const std::string& key) const override { return inner_->HasKey(key); }
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    void Save() override;
    std::vector<std::pair<std::string, StoredValue>> All() const override { return inner_->All(); }

    // Forgets what happened before now.
    void Mark();
    // The order numbers of the key's last write and of the last flush since the mark; 0 for none.
    std::uint64_t LastWrite(const std::string& key) const;
    std::uint64_t LastFlush() const { return lastFlush_; }

private:
    std::shared_ptr<KeyValueStore> inner_;
    std::uint64_t count_ = 0;
    std::uint64_t lastFlush_ = 0;
    std::unordered_map<std::string, std::uint64_t> writes_;  // a deleted key counts as written
};

}  // namespace tq::scenario
