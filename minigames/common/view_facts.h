#pragma once
// What the mini-games add to the view model (engine/view_model.h): the reward category an image
// shows, taken from its icon sprite ("icon_gold" is gold), so that a front end can draw the
// category's own icon: gold, energy, life, money, gems, coins, diamonds or stars.
#include <string>

namespace tq {

// The category of an icon sprite; "" for any other sprite.
std::string RewardCategoryOfSprite(const std::string& sprite);

// Registers the "reward-categories" pass. Harmless to call again.
void RegisterMiniGameViewFacts();

}  // namespace tq
