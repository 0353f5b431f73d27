#pragma once
// On the car templates: a gate passed by the car (a trigger volume tagged "CheckPoint") counts with
// the level controller and plays the checkpoint sound.
#include "engine/component.h"

class LevelController;

class CheckPointManager : public tq::Component {
public:
    TQ_TYPE_NAME("CheckPointManager")

    tq::Ref<LevelController> levelController;  // found by a scene search at the first frame

    void OnFirstFrame() override;
    void OnTouchBegin(tq::Shape& other) override;

    static void Bind(tq::ClassBinder<CheckPointManager>& b);
};
