#include "gameplay/count_down_timer.h"

#include <cmath>

#include "app/number_text.h"
#include "engine/engine.h"
#include "gameplay/game_play_manager.h"

tq::Ref<CountDownTimer> CountDownTimer::Instance;

TQ_REGISTER(CountDownTimer);

CountDownTimer* CountDownTimer::Shared() {
    if (!Instance) Instance = tq::FindObjectOfType<CountDownTimer>(true);
    return Instance.get();
}

void CountDownTimer::Awake() { Instance = this; }

void CountDownTimer::startTimer() { StartGame = true; }

void CountDownTimer::Update() {
    if (!StartGame || !timerIsRunning) return;
    if (timeRemaining > 0) {
        timeRemaining -= tq::Time::deltaTime();
        DisplayTime(timeRemaining);
        return;
    }
    tq::Debug::Log("Time has run out!");
    timeRemaining = 0;
    timerIsRunning = false;
    if (GamePlayManager* flow = GamePlayManager::Shared()) flow->LevelFail();
}

std::string CountDownTimer::ClockText(float timeToDisplay) {
    const float u = timeToDisplay + 1;
    const float minutes = std::floor(u / 60);
    const float seconds = std::floor(std::fmod(u, 60.0f));
    return NumberText::TwoDigits(minutes) + ":" + NumberText::TwoDigits(seconds);
}

void CountDownTimer::DisplayTime(float timeToDisplay) {
    if (timeText) timeText->SetText(ClockText(timeToDisplay));
}
