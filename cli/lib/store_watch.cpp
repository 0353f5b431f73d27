#include "cli/lib/store_watch.h"

namespace tq::scenario {

void StoreWatch::Set(const std::string& key, const StoredValue& value) {
    inner_->Set(key, value);
    writes_[key] = ++count_;
}

void StoreWatch::DeleteKey(const std::string& key) {
    inner_->DeleteKey(key);
    writes_[key] = ++count_;
}

void StoreWatch::DeleteAll() {
    for (const auto& [key, value] : inner_->All()) writes_[key] = count_ + 1;
    inner_->DeleteAll();
    ++count_;
}

void StoreWatch::Save() {
    inner_->Save();
    lastFlush_ = ++count_;
}

void StoreWatch::Mark() {
    writes_.clear();
    lastFlush_ = 0;
}

std::uint64_t StoreWatch::LastWrite(const std::string& key) const {
    auto it = writes_.find(key);
    return it == writes_.end() ? 0 : it->second;
}

}  // namespace tq::scenario
