#pragma once
// The keys of `torquelle play`: what a key press does on the view the player last saw, and the car's
// inputs from the driving keys held.
//
// A terminal reports key presses, never releases: a driving key counts as held for a moment after
// each press (long enough to bridge the keyboard's delay before it repeats a held key), and the
// opposite key lets go of it at once.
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
    static constexpr double kFirstHold = 0.55;   // a driving key held after its first press, seconds
    static constexpr double kRepeatHold = 0.15;  // ... and after each repeat

    // One key pressed at wall-clock time `now` (seconds) on the view last drawn.
    void Key(int key, const View& view, Engine& engine, double now);
    // Sets the car's inputs from the driving keys held at `now`; once a frame, before it runs.
    void Drive(Engine& engine, double now);
    // Keeps what the view settled on (the focus) for the next frame.
    void Saw(const View& view);

    ViewState& state() { return state_; }
    bool quit() const { return quit_; }

private:
    struct Hold {
        double until = -1;
        bool On(double now) const { return now < until; }
        void Press(double now) { until = now + (On(now) ? kRepeatHold : kFirstHold); }
        void Clear() { until = -1; }
    };
    void Activate(const Control& c);
    void MoveFocus(const View& view, int key);
    void Step(const Control& c, int direction);
    void Escape(const View& view);
    void ClearHolds();

    ViewState state_;
    bool quit_ = false;
    bool drove_ = false;  // the car has inputs from the keys that must be let go
    Hold up_, down_, left_, right_, handbrake_;
};

}  // namespace tq::play
