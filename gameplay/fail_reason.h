#pragma once
// Why the running level was lost, for the fail panel: the first fail zone or clock that reported
// since the level started ("water", "pit", "time"), or "" while nothing has. One per engine.
#include <string>

#include "engine/engine.h"

namespace tq {

class LevelFailReason : public EngineModule {
public:
    // Keeps the first reason given since the last Clear.
    void Note(const char* reason) {
        if (reason_.empty()) reason_ = reason;
    }
    void Clear() { reason_.clear(); }
    const std::string& reason() const { return reason_; }

    static LevelFailReason& Of(Engine& engine) { return engine.RequireModule<LevelFailReason>(); }

private:
    std::string reason_;
};

}  // namespace tq
