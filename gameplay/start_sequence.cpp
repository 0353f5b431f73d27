/*
 * One coroutine, begun on the first frame, runs the whole sequence; the helpers it calls skip a
 * missing text or car, so the count goes on without them.
 */
#include "gameplay/start_sequence.h"

#include "engine/engine.h"
#include "gameplay/count_down_timer.h"
#include "gameplay/level_controller.h"
#include "gameplay/car_controller.h"

TQ_REGISTER(StartSequence);

void StartSequence::OnFirstFrame() { StartRoutine(Run()); }

void StartSequence::Show(const std::string& text) {
    if (countdownText) countdownText->SetText(text);
}

void StartSequence::LockCar(bool locked) {
    // Looks the car up again on each call, so no pointer to it is held across the waits.
    const LevelController* levels = LevelController::GetInstance();
    if (levels == nullptr || !levels->currentVehicle) return;
    if (auto* car = levels->currentVehicle->ComponentOn<tq::CarController>()) car->inputLocked = locked;
}

tq::Routine StartSequence::Run() {
    // The level controller starts in the frame its group is activated; its car exists from the next.
    co_await tq::NextFrame();
    LockCar(true);
    // A countFrom of 0 or less skips the count and its waits, and goes straight to the go text.
    for (int n = countFrom; n > 0; --n) {
        Show(std::to_string(n));
        co_await tq::WaitForSeconds(stepSeconds);
    }
    if (CountDownTimer* clock = CountDownTimer::GetInstance()) clock->startTimer();
    LockCar(false);
    started = true;
    Show(goText);
    co_await tq::WaitForSeconds(goSeconds);
    Show("");
}
