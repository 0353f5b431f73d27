#pragma once
// What the gameplay adds to the view model (engine/view_model.h): the HUD's facts under "hud"
// (gameplay/hud_facts.h), and the role of each world object the driving scene shows, so that a
// front end draws a car as a car and the next gate apart from the others:
//   car        the driven car (its controller)
//   gate       a gate (tagged "CheckPoint"); gate-next  the one the car must pass next
//   fail-water a fail zone that fails every time; fail-pit  one that fails once
//   cone       a cone; barrier  another obstacle that costs the drift score
//   zone       another zone the car sets off (banks the score, raises the multiplier)
//   sea        the scrolling sea; sky  the sky dome
//   road, kerb, line, wall, pad, tyres, hill, tree, rock, building: a course's look (gameplay/scenery.h)
namespace tq {

// Registers the "hud" facts and the "gameplay-roles" pass. Harmless to call again.
void RegisterGameplayViewFacts();

}  // namespace tq
