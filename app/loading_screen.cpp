/*
 * Shows a random hint on a repeating call, started at the first frame if hints are on.
 */
#include "app/loading_screen.h"

#include "engine/engine.h"

TQ_REGISTER(LoadingScreen);

void LoadingScreen::OnFirstFrame() {
    if (isInstructionsOn) CallRepeatedly("ShowRandomInstruction", 0, kHintSeconds);
}

void LoadingScreen::ShowRandomInstruction() {
    if (LoadingInstrucitons.empty()) {
        // The call repeats, so the flag keeps the error to one log line.
        if (!reportedEmpty_)
            engine().log().Error("LoadingScreen on " + object().Path() + ": LoadingInstrucitons is empty; no hint shown");
        reportedEmpty_ = true;
        return;
    }
    // The indexing relies on Range leaving out its upper bound.
    const int i = engine().random().Range(0, static_cast<int>(LoadingInstrucitons.size()));
    if (InstructiosText) InstructiosText->SetText(LoadingInstrucitons[static_cast<std::size_t>(i)]);
}
