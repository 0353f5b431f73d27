// Every app start of a session that has a data directory appends its analytics events to
// DATA_DIR/analytics.jsonl, one JSON object a line.
#include "cli/lib/game_session.h"
#include "platform/analytics/analytics.h"

namespace tq {
namespace {
const bool registered = [] {
    GameSession::AddStartHook("analytics file", [](GameSession& s) {
        if (!s.dataDir().empty()) Analytics::Get().SetFile(s.dataDir() + "/analytics.jsonl");
    });
    return true;
}();
}  // namespace
}  // namespace tq
