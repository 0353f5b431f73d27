#pragma once
// The garage of the menu: shows one car at a time. For now only its shared instance and the car
// on show, which the player data store reads to key the car's unlock flag "UnlockCar"+vehicleIndex;
// the menu fills in the rest.
#include "engine/component.h"

class VehicleSelection : public tq::Component {
public:
    TQ_TYPE_NAME("VehicleSelection")

    // Index of the car on show.
    int vehicleIndex = 0;

    static tq::Ref<VehicleSelection> Instance;

    void Awake() override;

    static void Bind(tq::ClassBinder<VehicleSelection>& b) { b.Field("vehicleIndex", &VehicleSelection::vehicleIndex); }
};
