#include "gameplay/turn_me_off.h"

TQ_REGISTER(TurnMeOff);

void TurnMeOff::OnEnable() { Invoke("TurnOff", delay); }

void TurnMeOff::TurnOff() { gameObject().SetActive(false); }
