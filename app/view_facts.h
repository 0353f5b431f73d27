#pragma once
// What the app adds to the view model (engine/view_model.h): the player's music and effects
// volumes (the settings the sound managers apply), so that a front end plays at the same levels.
namespace tq {

// Registers the "app-audio" pass. Harmless to call again.
void RegisterAppViewFacts();

}  // namespace tq
