/*
 * Turns the game's view models into JSON messages for pages, holding the last two so that a delta
 * is their difference. Update must come before Delta in a frame, and only once: a second Update
 * would drop the first one's change from the delta.
 */
#include "cli/lib/serve_view.h"

#include "engine/engine.h"
#include "engine/view_model.h"

namespace tq::serve {

struct ViewStream::State {
    ViewModel before, now;
    bool stale = true;
};

ViewStream::ViewStream() : state_(std::make_unique<State>()) {}
ViewStream::~ViewStream() = default;

void ViewStream::Update(Engine& engine) {
    state_->before = std::move(state_->now);
    state_->now = BuildViewModel(engine);
    state_->stale = false;
}

void ViewStream::Forget() {
    if (state_->stale) return;
    state_->stale = true;
    state_->before = {};
    state_->now = {};
}

std::string ViewStream::Snapshot(Engine& engine, std::int64_t frame) {
    if (state_->stale) {
        state_->now = BuildViewModel(engine);
        // With both sides equal, a Delta taken before the next Update has no change to report.
        state_->before = state_->now;
        state_->stale = false;
    }
    return R"({"type":"snapshot","frame":)" + std::to_string(frame) + R"(,"view":)" + EncodeSnapshot(state_->now) + "}";
}

std::string ViewStream::Delta(std::int64_t frame, std::uint64_t ack, bool ackChanged) const {
    std::string patch = EncodeDelta(state_->before, state_->now);
    if (patch.empty() && !ackChanged) return "";
    // An acknowledgement can go out alone; the empty object keeps the message valid JSON.
    if (patch.empty()) patch = "{}";
    return R"({"type":"delta","frame":)" + std::to_string(frame) + R"(,"ack":)" + std::to_string(ack) + R"(,"patch":)" +
           patch + "}";
}

}  // namespace tq::serve
