/*
 * Gives view widgets a reward category by looking up the name of their icon sprite in a fixed
 * table, as a registered pass over the view model.
 */
#include "minigames/common/view_facts.h"

#include <string_view>

#include "engine/view_model.h"

namespace tq {

std::string RewardCategoryOfSprite(const std::string& sprite) {
    static constexpr std::string_view kPrefix = "icon_";
    // The icon's word, as the content names it, and the category it shows.
    static constexpr std::pair<std::string_view, const char*> kIcons[] = {
        {"gold", "gold"},   {"energy", "energy"}, {"life", "life"},         {"money", "money"},
        {"gem", "gems"},    {"gems", "gems"},     {"coin", "coins"},        {"coins", "coins"},
        {"diamond", "diamonds"}, {"diamonds", "diamonds"}, {"star", "stars"}, {"stars", "stars"}};
    const std::string_view s(sprite);
    if (!s.starts_with(kPrefix)) return "";
    const std::string_view word = s.substr(kPrefix.size());
    // The whole word must match: "icon_gem" gives "gems", but "icon_gem_big" gives "".
    for (const auto& [icon, category] : kIcons)
        if (word == icon) return category;
    return "";
}

void RegisterMiniGameViewFacts() {
    AddViewPass("reward-categories", [](Engine&, ViewModel& view) {
        // A sprite without a match clears the category; a widget without a sprite keeps its own.
        for (ViewWidget& w : view.widgets)
            if (!w.sprite.empty()) w.category = RewardCategoryOfSprite(w.sprite);
    });
}

}  // namespace tq
