/*
 * Turns a stored local-clock time into a countdown and, once the wait has run out, into one free
 * spin. Enabling loads the time, each update compares it with the clock, and a grant restarts the
 * wait and switches the object off. Pausing, quitting and disabling write the time back, so the
 * wait also runs down while the app is closed.
 */
#include "minigames/lucky_wheel/timer_for_spin.h"

#include <cmath>
#include <cstdlib>
#include <exception>

#include "app/number_text.h"
#include "engine/device.h"
#include "engine/engine.h"
#include "engine/kv_store.h"
#include "minigames/lucky_wheel/lucky_wheel.h"

namespace Quilmora {

TQ_REGISTER(TimerForSpin);

namespace {
double Now(const tq::Component& c) { return c.engine().device().localClockSeconds; }

// A whole number with at least `digits` digits, its sign in front ("05", "-05").
std::string Digits(long long v, int digits) {
    std::string s = std::to_string(v < 0 ? -v : v);
    while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), '0');
    return v < 0 ? "-" + s : s;
}
}  // namespace

double TimerForSpin::EarliestTime() { return tq::FromLocalDateTime(tq::LocalDateTime{1, 1, 1, 0, 0, 0}); }

// Hours wrap at 24, so 90000 s reads 1:00:00, as 3600 s does. Each part keeps its own sign: -5 s
// gives 0:00:-05.
std::string TimerForSpin::CountdownText(double remaining) {
    const long long whole = static_cast<long long>(std::trunc(remaining));
    return "Free Spin in: " + Digits(whole / 3600 % 24, 1) + ":" + Digits(whole / 60 % 60, 2) + ":" + Digits(whole % 60, 2);
}

void TimerForSpin::OnEnabled() {
    // Forgetting the shown second makes the next countdown update write its text even if the
    // second is unchanged.
    shownSecond_ = std::numeric_limits<long long>::min();
    // With nothing stored, the current time is the default, so a new player waits the full hour.
    const std::string stored = engine().saves().GetString(kTimerKey, tq::FormatDeviceDateTime(Now(*this)));
    double parsed = 0;
    if (tq::ParseDeviceDateTime(stored, parsed)) {
        timeStamp = parsed;
        return;
    }
    engine().log().Warning(std::string("TimerForSpin: the stored \"") + kTimerKey + "\" " + tq::QuotedForLog(stored) +
                           " is not a date and time; the hour counts as long past");
    timeStamp = EarliestTime();
}

void TimerForSpin::Update() {
    const double now = Now(*this);
    try {
        const double remaining = nextFreeTurn - (now - timeStamp);
        // The flag is static and outlives this object: after a grant, the next update of any timer
        // takes this branch once, even with no time remaining, and clears it.
        if (remaining > 0 || isSpinActivated) {
            const long long second = static_cast<long long>(std::trunc(remaining));
            if (timerText && second != shownSecond_) {
                timerText->SetText(CountdownText(remaining));
                shownSecond_ = second;
            }
            isSpinActivated = false;
            return;
        }
        shownSecond_ = std::numeric_limits<long long>::min();
        if (timerText) timerText->SetText("One Free Spin Available");
    } catch (const std::exception& e) {
        engine().log().Error(std::string("TimerForSpin: ") + e.what());
    }
    Grant(now);
}

void TimerForSpin::SetWheel(FortuneWheel* wheel) { wheel_ = wheel; }

void TimerForSpin::Grant(double now) {
    FortuneWheel::SetFreeSpins(NumberText::SaturatingAdd(FortuneWheel::FreeSpins(), 1));
    if (PriceText) PriceText->SetText(FortuneWheel::FreeSpinLabel(FortuneWheel::FreeSpins()));
    isSpinActivated = true;
    // Must precede the deactivation below, because OnDisabled stores this value; otherwise the old
    // time would be saved and the hour would count as passed again.
    timeStamp = now;
    if (SpinButton && !(wheel_ && wheel_->SpinInProgress())) SpinButton->SetInteractable(true);
    object().SetActiveFlag(false);
}

void TimerForSpin::StoreTime() {
    engine().saves().SetString(kTimerKey, tq::FormatDeviceDateTime(timeStamp));
    engine().saves().Save();
}

void TimerForSpin::OnDisabled() { StoreTime(); }
void TimerForSpin::OnAppPause(bool paused) {
    if (paused) StoreTime();
}
void TimerForSpin::OnAppQuit() { StoreTime(); }

}  // namespace Quilmora
