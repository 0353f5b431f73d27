#pragma once
// The gameplay scene's start sequence: once the level controller has spawned the car, the car's
// input is held while the HUD counts down (3, 2, 1, one step a second of game time); then the
// countdown clock starts (startTimer) and the car is handed to the player. The count stands
// still while the game is paused.
#include <string>

#include "engine/component.h"
#include "engine/ui/text.h"

class StartSequence : public tq::Component {
public:
    TQ_TYPE_NAME("StartSequence")

    tq::Ref<tq::Text> countdownText;  // on the HUD
    int countFrom = 3;
    float stepSeconds = 1;
    std::string goText = "GO!";
    float goSeconds = 1;  // how long goText stays up
    bool started = false;  // the player has the car

    void OnFirstFrame() override;

    static void Bind(tq::ClassBinder<StartSequence>& b) {
        b.Field("countdownText", &StartSequence::countdownText);
        b.Field("countFrom", &StartSequence::countFrom);
        b.Field("stepSeconds", &StartSequence::stepSeconds);
        b.Field("goText", &StartSequence::goText);
        b.Field("goSeconds", &StartSequence::goSeconds);
        b.Field("started", &StartSequence::started);
    }

private:
    tq::Routine Run();
    void Show(const std::string& text);
    void LockCar(bool locked);
};
