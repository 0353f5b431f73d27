/*
 * Starts a routine that checks `particles` only after its wait, so an empty reference is skipped.
 */
#include "gameplay/disable_when_active.h"

#include "engine/engine.h"

TQ_REGISTER(disableWhenActive);

void disableWhenActive::OnEnabled() { StartRoutine(DestroyLater()); }

tq::Routine disableWhenActive::DestroyLater() {
    co_await tq::WaitForSeconds(1);
    if (particles) engine().Destroy(particles.get());
}
