#pragma once
// What the player's page sends, applied to the game on its own thread: the screen size, pointers
// through the UI hit test (a press and release on the same control is a tap; a move while pressed
// drags a slider, a scroll bar or a drag handler), the driving keys held (several at once) or a
// gamepad's axes, Escape as the top panel's way back, P as pause, and the full-screen ad's close.
// The engine has no scroll view: a drag that starts on the level list (on anything in its window
// that does not take drags itself) moves the list's scroll bar, so the list follows the finger.
#include <map>
#include <set>
#include <string>

#include "cli/lib/serve_message.h"
#include "engine/engine.h"
#include "engine/math.h"

namespace tq::serve {

class ServeInput {
public:
    // A press moves this far (screen pixels) before it counts as a drag rather than a tap.
    static constexpr float kDragSlop = 8;

    void Apply(const Input& input, Engine& engine);
    // Sets the car's inputs from what is held; once a frame, before it runs.
    void Drive(Engine& engine);
    // The page went away or another page took over: every key and pointer let go.
    void Release(Engine& engine);
    // While the page is held upright no frame runs (as behind the terminal's too-small screen).
    bool Standing() const { return upright_; }

private:
    struct Press {
        Ref<SceneObject> receiver;  // may be empty for a press on the list's empty window
        Ref<Component> list;       // the level list the press started on, if any
        Vec2 start{0, 0}, last{0, 0};
        bool dragging = false;
    };
    void Pointer(const PointerInput& p, Engine& engine);
    void Key(const KeyInput& k, Engine& engine);
    void Escape(Engine& engine);
    void TogglePause();

    std::map<int, Press> presses_;
    std::set<std::string> held_;
    DriveInput pad_;
    bool drove_ = false;  // the car has inputs from here that must be let go
    bool upright_ = false;
};

}  // namespace tq::serve
