#pragma once
// The ads a player sees, as facts of the view model (engine/view_model.h) under "ads": the banners
// on show with their corners, and the full-screen ad that is up with the seconds it has left.
namespace tq {

class Engine;

// Registers the "ads" facts. Harmless to call again.
void RegisterAdsViewFacts();

}  // namespace tq
