#pragma once
// What the simulated services keep for a whole session, across app starts: the ad networks'
// behaviour and the remote configuration's server. Attached to every app start by a session hook,
// which also reads the data directory's settings files once per session (ads.json,
// remote_config.json) and points the analytics log at analytics.jsonl there.
#include <memory>

#include "platform/ads/ad_control.h"
#include "platform/remote_config/remote_config.h"

namespace tq {
class GameSession;
}

struct ServicesSessionState {
    std::shared_ptr<tq::ads::AdControl> ads = std::make_shared<tq::ads::AdControl>();
    std::shared_ptr<tq::remote::RemoteControl> remote = std::make_shared<tq::remote::RemoteControl>();
    bool settingsRead = false;
};

// The session's state (created on first use).
ServicesSessionState& ServicesOf(tq::GameSession& session);
