#include "menu/vehicle_selection.h"

tq::Ref<VehicleSelection> VehicleSelection::Instance;

void VehicleSelection::Awake() { Instance = this; }

TQ_REGISTER(VehicleSelection);
