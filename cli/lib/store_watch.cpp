/*
 * Numbers commits and flushes from one shared counter, so comparing two numbers tells which came
 * first. If a key's commit takes 1 and a flush takes 2, the flush covers the key; another commit
 * of it takes 3 and is not covered. Only operations that succeed take a number.
 */
#include "cli/lib/store_watch.h"

namespace tq::scenario {

WriteStatus StoreWatch::Commit(std::span<const StoreWrite> writes) {
    if (!failReason_.empty()) return FailedWrites(writes, "in the save", failReason_);
    // A clear writes every key the save holds before it.
    std::vector<std::string> cleared;
    // The keys are gathered before the transaction, because after the deletion there is nothing
    // left to list.
    for (const StoreWrite& w : writes)
        if (w.kind == StoreWrite::Kind::Clear)
            for (auto& [key, value] : inner_->All()) cleared.push_back(key);
    inner_->BeginTransaction();
    for (const StoreWrite& w : writes) {
        WriteStatus status;
        switch (w.kind) {
            case StoreWrite::Kind::Set: status = inner_->Set(*w.key, *w.value); break;
            case StoreWrite::Kind::Delete: status = inner_->DeleteKey(*w.key); break;
            case StoreWrite::Kind::Clear: status = inner_->DeleteAll(); break;
        }
        (void)status;  // inside the transaction a write only waits for the commit below
    }
    const WriteStatus committed = inner_->EndTransaction();
    if (!committed) return committed;
    // Every key of a batch shares one number, since the batch commits as a whole.
    ++count_;
    for (const std::string& key : cleared) writes_[key] = count_;
    for (const StoreWrite& w : writes)
        if (w.kind != StoreWrite::Kind::Clear) writes_[*w.key] = count_;
    return committed;
}

WriteStatus StoreWatch::Flush() {
    if (!failReason_.empty())
        return WriteStatus::Failed("", failReason_, "Cannot make the saved values durable in the save: " + failReason_);
    const WriteStatus status = inner_->Save();
    if (status) lastFlush_ = ++count_;
    return status;
}

// The counter itself runs on, so later numbers stay above 0, which means none.
void StoreWatch::Mark() {
    writes_.clear();
    lastFlush_ = 0;
}

std::uint64_t StoreWatch::LastWrite(const std::string& key) const {
    auto it = writes_.find(key);
    return it == writes_.end() ? 0 : it->second;
}

}  // namespace tq::scenario
