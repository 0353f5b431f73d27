/*
 * Only registers the component; its per-frame turn is inline in the header.
 */
#include "menu/camera_rotation.h"

TQ_REGISTER(CameraRotation);
