/*
 * Drives the engine-wide time scale from the enable and disable callbacks alone.
 */
#include "gameplay/time_scale.h"

#include "engine/engine.h"

TQ_REGISTER(TimeScale);

void TimeScale::OnEnabled() { tq::Time::SetTimeScale(0); }

void TimeScale::OnDisabled() { tq::Time::SetTimeScale(1); }
