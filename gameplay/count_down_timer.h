#pragma once
// The level's countdown clock. It counts in game time once the start sequence has called
// startTimer and the level controller has set it running; at zero it fails the level.
#include <string>

#include "engine/component.h"
#include "engine/ui/text.h"

class CountDownTimer : public tq::Component {
public:
    TQ_TYPE_NAME("CountDownTimer")

    static tq::Ref<CountDownTimer> Instance;  // set at creation
    // The slot, or the scene's clock (inactive too) when the slot is empty.
    static CountDownTimer* GetInstance();

    float timeRemaining = 60;
    bool timerIsRunning = false;
    tq::Ref<tq::Text> timeText;
    bool StartGame = false;

    void OnCreate() override;
    void Update() override;

    void startTimer();
    void DisplayTime(float timeToDisplay);

    // "mm:ss" of the time left t: minutes and seconds of t + 1, each at least two digits.
    static std::string ClockText(float timeToDisplay);

    static void Bind(tq::ClassBinder<CountDownTimer>& b) {
        b.OnePerObject();
        b.Field("timeRemaining", &CountDownTimer::timeRemaining);
        b.Field("timerIsRunning", &CountDownTimer::timerIsRunning);
        b.Field("timeText", &CountDownTimer::timeText);
        b.Field("StartGame", &CountDownTimer::StartGame);
        b.Operation("startTimer", &CountDownTimer::startTimer);
        b.Operation("DisplayTime", &CountDownTimer::DisplayTime);
    }

private:
    // The whole minutes and seconds the clock shows for a time left.
    static void ClockParts(float timeToDisplay, float& minutes, float& seconds);
    static std::string FormatClock(float minutes, float seconds);

    // The last text made and what it shows: the clock changes once a second but is asked every
    // frame, so the text is made again only when the minutes or seconds change.
    std::string clockText_;
    float clockMinutes_ = 0, clockSeconds_ = 0;
    bool hasClockText_ = false;
};
