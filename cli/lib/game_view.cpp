/*
 * Puts the view fact registrations of app, ads, gameplay, menu and mini-games behind one call, so
 * front ends need no others.
 */
#include "cli/lib/game_view.h"

#include "app/view_facts.h"
#include "gameplay/view_facts.h"
#include "menu/view_facts.h"
#include "minigames/common/view_facts.h"
#include "services/ads_view_facts.h"

namespace tq {

void RegisterGameViewFacts() {
    RegisterAppViewFacts();
    RegisterAdsViewFacts();
    RegisterGameplayViewFacts();
    RegisterMenuViewFacts();
    RegisterMiniGameViewFacts();
}

}  // namespace tq
