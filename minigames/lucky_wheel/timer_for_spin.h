#pragma once
// The lucky wheel's hourly free spin. While enabled it counts down from the stored time of the last
// grant ("TIMER_KEY", the device's default date and time text); when the hour has passed it grants
// one free spin and deactivates its own object, so at most one spin is granted per creation of the
// wheel however long the player was away. A stored text that does not parse counts as long past.
// The time is stored whenever the timer is disabled, the app pauses or quits. A spin granted while
// the wheel's own spin is still to be paid leaves the spin button to the wheel, which turns it on
// once that prize is paid.
#include <limits>
#include <string>

#include "engine/component.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace Quilmora {

class FortuneWheel;

class TimerForSpin : public tq::Component {
public:
    TQ_TYPE_NAME("Quilmora.TimerForSpin")

    static constexpr const char* kTimerKey = "TIMER_KEY";
    static inline double nextFreeTurn = 3600;  // seconds between grants
    static inline bool isSpinActivated = false;

    tq::Ref<tq::Text> timerText;
    tq::Ref<tq::Button> SpinButton;
    tq::Ref<tq::Text> PriceText;
    double timeStamp = 0;  // local clock seconds of the last grant

    // The wheel whose spins it grants; set by the wheel at its creation.
    void SetWheel(FortuneWheel* wheel);

    void OnEnabled() override;
    void Update() override;
    void OnDisabled() override;
    void OnAppPause(bool paused) override;
    void OnAppQuit() override;

    // "Free Spin in: H:MM:SS" for the whole seconds of a remaining time (negative parts keep their sign).
    static std::string CountdownText(double remainingSeconds);
    // The earliest date the store's text form can hold, for a stored time that does not parse.
    static double EarliestTime();

    static void Bind(tq::ClassBinder<TimerForSpin>& b) {
        b.Field("timerText", &TimerForSpin::timerText);
        b.Field("SpinButton", &TimerForSpin::SpinButton);
        b.Field("PriceText", &TimerForSpin::PriceText);
        b.Field("timeStamp", &TimerForSpin::timeStamp);
    }

private:
    // The whole second the countdown text shows, so the text is made only when it changes.
    long long shownSecond_ = std::numeric_limits<long long>::min();
    tq::Ref<FortuneWheel> wheel_;

    void Grant(double now);
    void StoreTime();
};

}  // namespace Quilmora
