#pragma once
// Esc, the phone's back key, the same in every front end: the top canvas's own way back is taken
// (its Back, Close, No, Resume or Pause button), a level's HUD on top pauses and its Pause panel on
// top resumes; otherwise nothing happens. Never a step in a panel underneath: what a finger could
// not reach now, Esc does not reach either.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui/canvas.h"

namespace tq {

// A button a player reads as "go back": Back, Close, No, Resume or Pause, in any case.
bool IsBackName(std::string name);

// Esc on `top`, the top canvas with a control a tap reaches, whose reached controls are
// `controls`: `press` takes its back button. True when Esc did something.
bool EscapeOn(const Canvas* top, const std::vector<SceneObject*>& controls, const std::function<void(SceneObject&)>& press);

// The top canvas with a button a tap reaches now (the engine's hit test at its middle), and those
// buttons of it, for a front end without its own record of what is in reach.
struct ReachedTop {
    const Canvas* canvas = nullptr;
    std::vector<SceneObject*> controls;
};
ReachedTop TopReached(Engine& engine);

}  // namespace tq
