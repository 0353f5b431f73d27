/*
 * Registers the car stats type VehicleSpec with the engine's type registry.
 */
#include "menu/vehicle_spec.h"

TQ_REGISTER(VehicleSpec);
