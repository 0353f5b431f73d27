/*
 * Each enabling schedules TurnOff by name, and that deactivates the object.
 */
#include "gameplay/turn_me_off.h"

TQ_REGISTER(TurnMeOff);

void TurnMeOff::OnEnabled() { CallLater("TurnOff", delay); }

void TurnMeOff::TurnOff() { object().SetActiveFlag(false); }
