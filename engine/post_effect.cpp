/*
 * Registers PostProcessEffect during static initialisation, so it can be found by name.
 */
#include "engine/post_effect.h"

namespace tq {
TQ_REGISTER(PostProcessEffect);
}
