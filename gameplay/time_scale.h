#pragma once
// Stops game time while its object is shown (a help or pause panel): the time scale is 0 while the
// component is enabled and 1 again once it is disabled, whatever it was before.
#include "engine/component.h"

class TimeScale : public tq::Component {
public:
    TQ_TYPE_NAME("TimeScale")

    void OnEnabled() override;
    void OnDisabled() override;

    static void Bind(tq::ClassBinder<TimeScale>&) {}
};
