#pragma once
// The game's part of the view model: registers every game folder's providers (the HUD facts and
// object roles, the car's paint, the ads on screen, the audio volumes, the reward categories), so
// that BuildViewModel (engine/view_model.h) gives the whole picture a player sees.
namespace tq {

// Harmless to call again.
void RegisterGameViewFacts();

}  // namespace tq
