#include "gameplay/count_down_timer.h"

#include <cmath>

#include "app/number_text.h"
#include "engine/engine.h"
#include "gameplay/fail_reason.h"
#include "gameplay/game_play_manager.h"

tq::Ref<CountDownTimer> CountDownTimer::Instance;

TQ_REGISTER(CountDownTimer);

CountDownTimer* CountDownTimer::GetInstance() {
    if (!Instance) Instance = tq::Engine::Current().FindComponent<CountDownTimer>(true);
    return Instance.get();
}

void CountDownTimer::OnCreate() { Instance = this; }

void CountDownTimer::startTimer() { StartGame = true; }

void CountDownTimer::Update() {
    if (!StartGame || !timerIsRunning) return;
    if (timeRemaining > 0) {
        timeRemaining -= engine().time().FrameTime();
        DisplayTime(timeRemaining);
        return;
    }
    engine().log().Info("Time has run out!");
    timeRemaining = 0;
    timerIsRunning = false;
    tq::LevelFailReason::Of(engine()).Note("time");
    if (GamePlayManager* flow = GamePlayManager::GetInstance()) flow->LevelFail();
}

namespace {
// fmod(u, 60) for a float, exactly as the float function gives it. Below 2^40 the quotient taken
// in double cannot round across a whole number (a float's distance from a multiple of 60 is far
// above the double's rounding), so the remainder worked out from it is exact; fmodf itself costs
// several times more, and the clock asks every frame.
float Remainder60(float u) {
    if (!(std::fabs(u) < 1099511627776.0f)) return std::fmod(u, 60.0f);  // 2^40 and above, infinite or NaN
    const double q = std::trunc(static_cast<double>(u) / 60.0);
    if (q == 0) return u;
    const auto r = static_cast<float>(static_cast<double>(u) - 60.0 * q);
    return r == 0 ? std::copysign(0.0f, u) : r;  // a whole minute keeps the sign, as fmod does
}
}  // namespace

void CountDownTimer::ClockParts(float timeToDisplay, float& minutes, float& seconds) {
    const float u = timeToDisplay + 1;
    minutes = std::floor(u / 60);
    seconds = std::floor(Remainder60(u));
}

std::string CountDownTimer::FormatClock(float minutes, float seconds) {
    return NumberText::TwoDigits(minutes) + ":" + NumberText::TwoDigits(seconds);
}

std::string CountDownTimer::ClockText(float timeToDisplay) {
    float minutes = 0, seconds = 0;
    ClockParts(timeToDisplay, minutes, seconds);
    return FormatClock(minutes, seconds);
}

void CountDownTimer::DisplayTime(float timeToDisplay) {
    if (!timeText) return;
    float minutes = 0, seconds = 0;
    ClockParts(timeToDisplay, minutes, seconds);
    // Equal parts make an equal text (a NaN never compares equal, so it is always made again).
    if (!hasClockText_ || minutes != clockMinutes_ || seconds != clockSeconds_) {
        clockText_ = FormatClock(minutes, seconds);
        clockMinutes_ = minutes;
        clockSeconds_ = seconds;
        hasClockText_ = true;
    }
    // Written only when the label shows something else (another writer, or a new time).
    if (timeText->GetText() != clockText_) timeText->SetText(clockText_);
}
