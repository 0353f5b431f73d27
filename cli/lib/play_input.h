#pragma once
// The keys of `torquelle play`: what a key press does on the view the player last saw, and the car's
// inputs from the driving keys held.
//
// The driving keys are DrivingKeys' (play_driving.h): held until released where the terminal
// reports releases, for a moment after each press elsewhere.
#include "cli/lib/play_driving.h"
#include "cli/lib/play_view.h"

namespace tq {
class CarController;
}

namespace tq::play {

// Keys beyond the printable characters, as the terminal layer passes them on.
enum Key : int {
    kKeyUp = 0x1000,
    kKeyDown,
    kKeyLeft,
    kKeyRight,
    kKeyEnter,
    kKeyEscape,
    kKeyTab,
    kKeyBackTab,
    kKeyCtrlC,
    kKeyPageUp,
    kKeyPageDown,
};

// The car the keys drive: the first active car in the loaded scenes; null when there is none.
CarController* DrivenCar(Engine& engine);
// Whether the car takes the keys now: there is one, game time runs and the app is not paused.
bool Driving(Engine& engine);

class PlayController {
public:
    static constexpr double kFirstHold = DrivingKeys::kFirstHold;
    static constexpr double kRepeatHold = DrivingKeys::kRepeatHold;

    // One key pressed (or repeated) at wall-clock time `now` (seconds) on the view last drawn.
    void Key(int key, const View& view, Engine& engine, double now);
    // One key released, on a terminal that reports releases.
    void KeyUp(int key) { driving_.Release(key); }
    // Sets the car's inputs from the driving keys held at `now`; once a frame, before it runs.
    void Drive(Engine& engine, double now);
    // Keeps what the view settled on (the focus) for the next frame.
    void Saw(const View& view);

    ViewState& state() { return state_; }
    DrivingKeys& driving() { return driving_; }
    bool quit() const { return quit_; }

private:
    void Activate(const Control& c);
    void MoveFocus(const View& view, int key);
    void Step(const Control& c, int direction);
    void Escape(const View& view);

    ViewState state_;
    bool quit_ = false;
    bool drove_ = false;  // the car has inputs from the keys that must be let go
    DrivingKeys driving_;
};

}  // namespace tq::play
