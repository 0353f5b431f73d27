#include "cli/lib/serve_pacing.h"

#include <algorithm>

namespace tq::serve {

double FramePacer::Start(Clock::time_point now) {
    const double frameSeconds = std::chrono::duration<double>(frame_).count();
    if (!started_) {
        started_ = true;
        last_ = now;
        due_ = now + frame_;
        return frameSeconds;
    }
    const double length = std::min(0.25, std::chrono::duration<double>(now - last_).count());
    last_ = now;
    // The beat goes on from where it was due; frames whose whole time has passed are skipped. A
    // frame started early within half a frame of the one due takes that one's place, so a page
    // that sends often does not double the rate and its next message rarely finds the last frame
    // too recent to start another.
    if (now >= due_) due_ += frame_ * ((now - due_) / frame_ + 1);
    else if (now >= due_ - frame_ / 2) due_ += frame_;
    return length;
}

}  // namespace tq::serve
