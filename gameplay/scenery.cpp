/*
 * Registers a component that only carries its kind and does no per-frame work.
 */
#include "gameplay/scenery.h"

TQ_REGISTER(Scenery);
