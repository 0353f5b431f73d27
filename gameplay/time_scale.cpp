#include "gameplay/time_scale.h"

#include "engine/engine.h"

TQ_REGISTER(TimeScale);

void TimeScale::OnEnable() { tq::Time::SetTimeScale(0); }

void TimeScale::OnDisable() { tq::Time::SetTimeScale(1); }
