#include "services/custom_timer.h"

#include <utility>

#include "engine/engine.h"

TQ_REGISTER(CustomTimer);

void CustomTimer::StartTimer(std::function<void()> actionToCall) {
    customAction = std::move(actionToCall);
    elapsedTime = 0;
    isRunning = true;
}

void CustomTimer::Update() {
    if (!isRunning) return;
    elapsedTime += engine().time().RealFrameTime();
    if (elapsedTime < delay) return;
    isRunning = false;
    // The action may restart the timer; take it out first so a restart keeps its new action.
    auto action = std::move(customAction);
    customAction = nullptr;
    if (action) action();
}
