#pragma once
// The outcome of a write to the store: committed, or failed with the reason. A write that failed
// changed nothing. The type is [[nodiscard]]: a caller that drops it by accident does not compile,
// and one that means to go on regardless hands it to KeyValueStore::Report, which logs it.
#include <string>
#include <utility>

namespace tq {

class [[nodiscard]] WriteStatus {
public:
    WriteStatus() = default;  // committed

    // key: the value the write was for (empty for a clear or a flush); reason: what went wrong, in
    // a few words ("no space left on device"); message: a sentence naming the write, the file and
    // the reason.
    static WriteStatus Failed(std::string key, std::string reason, std::string message) {
        WriteStatus s;
        s.failed_ = true;
        s.key_ = std::move(key);
        s.reason_ = std::move(reason);
        s.message_ = std::move(message);
        return s;
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return !failed_; }
    const std::string& key() const { return key_; }
    const std::string& reason() const { return reason_; }
    const std::string& message() const { return message_; }

private:
    bool failed_ = false;
    std::string key_, reason_, message_;
};

}  // namespace tq
