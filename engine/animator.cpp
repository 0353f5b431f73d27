#include "engine/animator.h"

namespace tq {

TQ_REGISTER(Animator);

}  // namespace tq
