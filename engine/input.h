#pragma once
// Player input as the game reads it: named axes ("Mouse X", "Mouse Y", "Horizontal"...), mouse
// buttons and keys. The terminal view and the scenario runner set them; each frame reads them.
#include <map>
#include <set>
#include <string>

#include "engine/math.h"

namespace tq {

namespace Input {
float GetAxis(const std::string& name);
void SetAxis(const std::string& name, float value);
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
void SetMouseButton(int button, bool down);  // a down or up edge is seen for one frame
Vec2 mousePosition();
void SetMousePosition(Vec2 p);
bool GetKey(const std::string& key);
void SetKey(const std::string& key, bool down);
// Clears the one-frame edges; the engine calls it at the end of each frame.
void EndFrame();
void Reset();
}  // namespace Input

}  // namespace tq
