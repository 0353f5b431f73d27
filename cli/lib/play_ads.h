#pragma once
// What the simulated ad networks put on the screen, for the terminal view: the banners on show,
// and the full-screen ad that is up with the time it has left, as the view model carries them
// ("facts"/"ads", from the ad network itself). A view without them shows no ads.
#include "cli/lib/play_view.h"

namespace tq::play {

AdsOnScreen AdsOf(const ViewModel& model);

// The player closes the full-screen ad now (before its end a rewarded ad pays nothing). False when
// no ad is up.
bool CloseAdScreen(Engine& engine);

}  // namespace tq::play
