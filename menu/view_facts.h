#pragma once
// What the menu adds to the view model (engine/view_model.h): the car's paint on show, as the
// top-level "car" entry {"paint": [r, g, b, a], "second": [r, g, b, a]} (the body and the decal
// colour). On the paint screen it is the colour being painted; elsewhere the stored colours
// ("CarColor", "DecalColor"), each left out while none is stored. The car on show in the garage
// (the paint screen's meshes) takes the role "car".
namespace tq {

// Registers the "car" entry and the "menu-roles" pass. Harmless to call again.
void RegisterMenuViewFacts();

}  // namespace tq
