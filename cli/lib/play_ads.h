#pragma once
// What the simulated ad networks put on the screen, for the terminal view: the banners on show,
// and the full-screen ad that is up with the time it has left. Reads the ad network module of the
// engine when it has one; an engine without one shows no ads.
#include "cli/lib/play_view.h"

namespace tq::play {

class AdWatch {
public:
    // The ads on show now. The countdown starts when a full-screen ad is first seen up.
    AdsOnScreen Query(Engine& engine);

private:
    bool up_ = false;
    int format_ = -1;
    std::string label_;
    double openedAt_ = 0;
};

// The player closes the full-screen ad now (before its end a rewarded ad pays nothing). False when
// no ad is up.
bool CloseAdScreen(Engine& engine);

}  // namespace tq::play
