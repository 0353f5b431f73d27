/*
 * Copies the value unchanged, and only when both references are set.
 */
#include "gameplay/drag_demo_scene_ui_script.h"

TQ_REGISTER(DragDemoSceneUIScript);

void DragDemoSceneUIScript::UpdateSliderValue() {
    if (reflectionCam && slider) reflectionCam->viewAngle = slider->GetValue();
}
