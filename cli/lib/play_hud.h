#pragma once
// The driving HUD of the terminal view: the speed as a number and a bar (with the brake lights and
// a reverse mark), the way to the next gate as an arrow with its distance, and the drift score in
// hand with its multiplier and the level's target. Drawn at the foot of the map while a car is
// driven; the game's own panels are written over it.
#include <string>
#include <vector>

#include "cli/lib/play_view.h"
#include "gameplay/hud_facts.h"

namespace tq::play {

// The arrow for a bearing (degrees clockwise from the car's heading) and its word: '^' "ahead",
// '/' "ahead-right", '>' "right", ... 'v' "behind".
char GateArrow(float bearing);
std::string GateSide(float bearing);

// The HUD's lines for these facts, none without a car; each at most `width` columns. With
// `stickyThrottle` the speed line says the throttle is held by t.
std::vector<std::string> HudLines(const HudFacts& facts, int width, bool stickyThrottle = false);

// The HUD's facts as the view model carries them ("facts"/"hud"); no car without them.
HudFacts HudFactsOf(const ViewModel& model);

// Writes the HUD into the bottom right of `area`.
void DrawHud(const ViewModel& model, Grid& grid, const Rect& area, bool stickyThrottle);

}  // namespace tq::play
