#pragma once
// Which controls of the terminal view a finger would reach, and the keys they keep.
//
// A key goes only to a control that a tap on its rectangle reaches through the UI's hit test, and
// pressing it is that tap. Keys stay put: every canvas holding a reached control takes a block of
// keys, one for each of its controls in scene order (hidden, locked and covered ones included), so a
// button keeps its key for as long as its canvas is shown. The blocks go to the canvases from the
// top one down; when they need more keys than there are, they are shown a page at a time.
#include <string_view>
#include <vector>

#include "cli/lib/play_view.h"

namespace tq::play {

// The keys buttons take, in order: no driving key (w a s d, space, t for the held throttle), no q
// (quit), no x (closes an ad).
inline constexpr std::string_view kHotkeys = "1234567890bcefghijklmnopruvyzBCEFGHIJKLMNOPRUVYZ";

// Finds where a tap reaches each control: its rectangle's centre, or else the first of a few more
// points inside it that the hit test gives to the control.
void FindReach(std::vector<Control>& controls);

// Sets each control's slot and hands out the keys of the `page` shown (clamped). Returns the number
// of pages.
int AssignKeys(std::vector<Control>& controls, const std::vector<Canvas*>& canvasOfLayer, int page);

}  // namespace tq::play
