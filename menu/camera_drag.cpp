/*
 * Only registers the component; its drag forwarding is inline in the header.
 */
#include "menu/camera_drag.h"

TQ_REGISTER(CameraDrag);
