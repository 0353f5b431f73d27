#pragma once
// The post-processing effect on a camera: its enabled flag is all the game switches.
#include "engine/component.h"

namespace tq {

class PostProcessEffect : public Component {
public:
    TQ_TYPE_NAME("PostProcessEffect")
    float intensity = 1;
    static void Bind(ClassBinder<PostProcessEffect>& b) { b.Field("intensity", &PostProcessEffect::intensity); }
};

}  // namespace tq
