#pragma once
// Cycles hint texts on a loading panel: from the panel's first frame, a random hint at once and
// then a new one every 1.5 s (repeats allowed).
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ui/text.h"

class LoadingScreen : public tq::Component {
public:
    TQ_TYPE_NAME("LoadingScreen")

    static constexpr float kHintSeconds = 1.5f;

    bool isInstructionsOn = true;
    tq::Ref<tq::Text> InstructiosText;
    std::vector<std::string> LoadingInstrucitons;

    void OnFirstFrame() override;
    // Shows one hint picked at random.
    void ShowRandomInstruction();

    static void Bind(tq::ClassBinder<LoadingScreen>& b) {
        b.OnePerObject();
        b.Field("isInstructionsOn", &LoadingScreen::isInstructionsOn);
        b.Field("InstructiosText", &LoadingScreen::InstructiosText);
        b.Field("LoadingInstrucitons", &LoadingScreen::LoadingInstrucitons);
        b.Operation("ShowRandomInstruction", &LoadingScreen::ShowRandomInstruction);
    }

private:
    bool reportedEmpty_ = false;
};
