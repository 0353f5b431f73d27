#include "engine/save_transaction.h"

namespace tq {

SaveTransaction::SaveTransaction(std::shared_ptr<KeyValueStore> store) : keep_(std::move(store)), store_(keep_.get()) {
    store_->BeginTransaction();
    number_ = store_->TransactionNumber();
}

SaveTransaction::SaveTransaction(KeyValueStore& store) : store_(&store) {
    store_->BeginTransaction();
    number_ = store_->TransactionNumber();
}

SaveTransaction::~SaveTransaction() {
    if (!ended_) store_->Report(Commit());
}

WriteStatus SaveTransaction::Commit() {
    if (ended_) return WriteStatus();
    ended_ = true;
    // The frame loop may have closed the transaction this scope joined: its writes were committed
    // then, and nothing is left to end.
    if (!store_->InTransaction() || store_->TransactionNumber() != number_) return WriteStatus();
    return store_->EndTransaction();
}

}  // namespace tq
