#pragma once
// The driving keys of `torquelle play`: which of throttle, brake/reverse, steering and handbrake are
// held, turned into the car's inputs once a frame.
//
// A terminal that reports key releases (the progressive-enhancement keyboard protocol) says when a
// key goes up: a driving key is held from its press to its release, and any number are held at
// once. Other terminals report presses only, and repeat just the last key held: there a driving key
// counts as held for a moment after each press (long enough to bridge the keyboard's delay before
// it repeats a held key), and the opposite key lets go of it at once. On either, `t` holds the
// throttle down until it is pressed again (the brake key still brakes while it is held).
#include <array>

namespace tq::play {

struct DrivingInputs {
    float throttle = 0;  // -1..1: negative brakes, then reverses
    float steer = 0;     // -1..1: positive turns right
    bool handbrake = false;
};

class DrivingKeys {
public:
    static constexpr double kFirstHold = 0.55;   // a key held after its first press, seconds
    static constexpr double kRepeatHold = 0.15;  // ... and after each repeat

    // Whether the terminal reports releases: keys are then held until released.
    void SetReleasesReported(bool reported);
    bool releasesReported() const { return releases_; }

    // A driving key pressed (or repeated by the terminal) at `now`, seconds; false for a key that
    // does not drive (`t` included: see ToggleStickyThrottle).
    bool Press(int key, double now);
    // A driving key let go; false for a key that does not drive.
    bool Release(int key);
    void ToggleStickyThrottle() { sticky_ = !sticky_; }
    bool stickyThrottle() const { return sticky_; }

    DrivingInputs At(double now) const;
    // Lets go of everything, the sticky throttle included (the car stopped taking the keys).
    void Clear();

private:
    enum Way { kUp, kDown, kLeft, kRight, kHandbrake, kWays };
    static int WayOf(int key);  // -1: not a driving key
    struct Hold {
        double until = -1;      // timed holds
        bool down = false;      // released holds
        long order = 0;         // when it went down, to let the later of two opposite keys win
    };
    bool On(const Hold& h, double now) const { return releases_ ? h.down : now < h.until; }

    std::array<Hold, kWays> holds_{};
    bool releases_ = false;
    bool sticky_ = false;
    long presses_ = 0;
};

}  // namespace tq::play
