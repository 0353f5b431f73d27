#include "engine/animation_states.h"

namespace tq {

TQ_REGISTER(AnimationStates);

}  // namespace tq
