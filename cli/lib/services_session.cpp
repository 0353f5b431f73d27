/*
 * A start hook, registered while static objects are initialized, gives each app start's engine the
 * same session-held ad and remote configuration controls, so their state carries over from one
 * start to the next. The settings files are loaded into those controls before the first hand-over.
 */
#include "cli/lib/services_session.h"

#include <filesystem>

#include "cli/lib/game_session.h"
#include "platform/ads/ad_network.h"
#include "platform/analytics/analytics.h"

ServicesSessionState& ServicesOf(tq::GameSession& session) { return session.Service<ServicesSessionState>(); }

namespace {

void ReadSettings(tq::GameSession& session, ServicesSessionState& state) {
    const std::string dir = session.dataDir();
    if (dir.empty()) return;
    // With an error code, exists returns false instead of throwing when the check itself fails,
    // and the file is then passed over without a notice.
    std::error_code ec;
    std::string error;
    // A file that cannot be used is not used at all: the defaults stand, and the person is told.
    const std::string ads = dir + "/ads.json";
    if (std::filesystem::exists(ads, ec) && !state.ads->LoadSettings(ads, error)) {
        session.Notice(error + " (the file is not used: the default ad settings apply)");
        session.engine().log().Error("Ad settings not used: " + error);
    }
    const std::string remote = dir + "/remote_config.json";
    // Keeps the ad file's message out of the second notice.
    error.clear();
    if (std::filesystem::exists(remote, ec) && !state.remote->LoadServerFile(remote, error)) {
        session.Notice(error + " (the file is not used: the remote configuration's defaults apply)");
        session.engine().log().Error("Remote configuration file not used: " + error);
    }
}

const bool registered = [] {
    tq::GameSession::AddStartHook("services", [](tq::GameSession& session) {
        ServicesSessionState& state = ServicesOf(session);
        if (!state.settingsRead) {
            // Set before reading, so a rejected file or an empty data directory is not tried again
            // at later starts.
            state.settingsRead = true;
            ReadSettings(session, state);
        }
        tq::Engine& engine = session.engine();
        tq::ads::AdNetwork::Of(engine).SetControl(state.ads);
        tq::remote::RemoteConfig::Of(engine).SetControl(state.remote);
        if (!session.dataDir().empty()) engine.RequireModule<tq::Analytics>().SetFile(session.dataDir() + "/analytics.jsonl");
    });
    return true;
}();

}  // namespace
