#include "cli/lib/serve_view.h"

#include <nlohmann/json.hpp>

#include "engine/engine.h"

namespace tq::serve {

namespace {

using nlohmann::json;

// The merge patch (RFC 7386) that turns `a` into `b`.
json MergeDiff(const json& a, const json& b) {
    if (!a.is_object() || !b.is_object()) return b;
    json patch = json::object();
    for (auto it = a.begin(); it != a.end(); ++it)
        if (!b.contains(it.key())) patch[it.key()] = nullptr;
    for (auto it = b.begin(); it != b.end(); ++it) {
        const auto old = a.find(it.key());
        if (old == a.end()) patch[it.key()] = *it;
        else if (*old != *it) patch[it.key()] = MergeDiff(*old, *it);
    }
    return patch;
}

json Build(Engine& engine) {
    json v;
    v["scene"] = engine.ActiveScene() != nullptr ? engine.ActiveScene()->name() : "";
    v["scenes"] = json::array();
    for (Scene* s : engine.LoadedScenes()) v["scenes"].push_back(s->name());
    v["time"] = {{"scale", engine.time().timeScale}, {"paused", engine.IsPaused()}};
    v["screen"] = {{"w", engine.device().screenWidth}, {"h", engine.device().screenHeight}};
    return v;
}

}  // namespace

struct ViewStream::State {
    json before, now;
};

ViewStream::ViewStream() : state_(std::make_unique<State>()) {}
ViewStream::~ViewStream() = default;

void ViewStream::Update(Engine& engine) {
    state_->before = std::move(state_->now);
    state_->now = Build(engine);
}

std::string ViewStream::Snapshot(std::int64_t frame) const {
    return json{{"type", "snapshot"}, {"frame", frame}, {"view", state_->now}}.dump();
}

std::string ViewStream::Delta(std::int64_t frame, std::uint64_t ack, bool ackChanged) const {
    const json patch = MergeDiff(state_->before, state_->now);
    if (patch.empty() && !ackChanged) return "";
    return json{{"type", "delta"}, {"frame", frame}, {"ack", ack}, {"patch", patch}}.dump();
}

}  // namespace tq::serve
