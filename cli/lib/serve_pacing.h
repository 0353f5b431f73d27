#pragma once
// When the server's frames start. Frames keep a fixed beat of 60 a second: each one is due a
// frame after the one due before it, however late the thread woke, and only frames missed whole
// are skipped (the next one then runs the time they covered). A page's message starts a frame
// early, so a key press shows at once, but never sooner than half a frame after the last one; an
// early frame within half a frame of the one due is that frame, started early.
#include <chrono>

namespace tq::serve {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    explicit FramePacer(Clock::duration frame) : frame_(frame) {}

    // A frame starts at `now`; returns its length, the time since the last one started (one frame
    // for the first, at most a quarter of a second).
    double Start(Clock::time_point now);
    // When the next frame is due on the beat.
    Clock::time_point Due() const { return due_; }
    // The soonest a page's message may start the next frame.
    Clock::time_point Soonest() const { return last_ + frame_ / 2; }

private:
    Clock::duration frame_;
    Clock::time_point last_{}, due_{};
    bool started_ = false;
};

}  // namespace tq::serve
