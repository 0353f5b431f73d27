/*
 * Applies TQ_REGISTER to PostProcessEffect, which the included header provides.
 */
#include "platform/post_effect/post_effect.h"

namespace tq {
TQ_REGISTER(PostProcessEffect);
}
