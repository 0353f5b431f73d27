#pragma once
// Pieces of `torquelle demo` shared between its source files.
#include <string>

#include "cli/lib/game_session.h"

namespace tq::demo {

// Plays the session from now on at wall-clock speed: every frame waits for its time to come, and
// the play view of the running app is drawn on standard output, with the demo's latest lines under it.
void EnableRealtime(GameSession& session);
// Whether the session plays at wall-clock speed.
bool IsRealtime(GameSession& session);
// Whether the player stopped the realtime demo (q or Esc): the app has quit.
bool StoppedByPlayer(GameSession& session);
// A line the demo printed, shown under the view (realtime only).
void ShowLine(GameSession& session, const std::string& line);
// Clears the screen the view drew on (before the summary).
void EndRealtime(GameSession& session);

}  // namespace tq::demo
