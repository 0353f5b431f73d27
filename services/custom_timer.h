#pragma once
// A one-shot timer on real (unscaled) time: StartTimer(action) runs the action once `delay`
// seconds later, whatever the time scale. Starting it again before it fires restarts the count
// and replaces the pending action.
#include <functional>

#include "engine/component.h"

class CustomTimer : public tq::Component {
public:
    TQ_TYPE_NAME("CustomTimer")

    float elapsedTime = 0;  // real seconds since the start
    bool isRunning = false;
    float delay = 1;        // seconds to wait
    std::function<void()> customAction;

    void StartTimer(std::function<void()> actionToCall);
    void Update() override;

    static void Bind(tq::ClassBinder<CustomTimer>& b) {
        b.Field("elapsedTime", &CustomTimer::elapsedTime);
        b.Field("isRunning", &CustomTimer::isRunning);
        b.Field("delay", &CustomTimer::delay);
    }
};
