/*
 * Ties the global time scale to the component's enabled state.
 */
#include "gameplay/time_scale.h"

#include "engine/engine.h"

TQ_REGISTER(TimeScale);

void TimeScale::OnEnabled() { engine().time().SetScale(0); }

void TimeScale::OnDisabled() { engine().time().SetScale(1); }
