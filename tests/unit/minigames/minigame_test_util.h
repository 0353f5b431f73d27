/*
 * The store keeps the base class's in-memory behaviour and adds one ordered list of operations, so
 * a test can check both what was written and when it was flushed. Installing it replaces the
 * engine's store, so do that before loading anything whose writes should be seen. The log searches
 * match substrings of the engine's collected lines.
 */
#pragma once
// Helpers shared by the mini-game tests: a store that records its writes and flushes, log
// searches, and a text reader.
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/kv_store.h"
#include "engine/ui/text.h"

namespace minigametest {

// Records "set KEY=VALUE" and "save" in order.
class RecordingStore : public tq::MemoryStore {
public:
    std::vector<std::string> ops;
    int Saves() const {
        int n = 0;
        for (const auto& o : ops) n += o == "save" ? 1 : 0;
        return n;
    }

protected:
    tq::WriteStatus Commit(std::span<const tq::StoreWrite> writes) override {
        for (const tq::StoreWrite& w : writes) {
            // Other kinds of write leave no trace in ops but still reach the base class below.
            if (w.kind != tq::StoreWrite::Kind::Set) continue;
            // Only a 32-bit integer is recorded with its value, as in "set totalGold=100"; other
            // types leave just the key.
            if (const auto* i = std::get_if<std::int32_t>(w.value)) ops.push_back("set " + *w.key + "=" + std::to_string(*i));
            else ops.push_back("set " + *w.key);
        }
        return tq::MemoryStore::Commit(writes);
    }
    tq::WriteStatus Flush() override {
        ops.push_back("save");
        return tq::WriteStatus();
    }
};

inline std::shared_ptr<RecordingStore> UseRecordingStore(tq::Engine& e) {
    auto s = std::make_shared<RecordingStore>();
    e.SetStore(s);
    return s;
}

// Counts lines, not occurrences, and the level must match exactly.
inline int CountLog(tq::Engine& e, const std::string& part, tq::LogLevel level) {
    int n = 0;
    for (const auto& l : e.log().Lines()) n += (l.level == level && l.text.find(part) != std::string::npos) ? 1 : 0;
    return n;
}
inline bool Logged(tq::Engine& e, const std::string& part) {
    for (const auto& l : e.log().Lines())
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

inline tq::Text* AddText(tq::Engine& e, const std::string& name, tq::Transform* parent = nullptr) {
    return e.CreateObject(name, parent)->CreateComponent<tq::Text>();
}

}  // namespace minigametest
