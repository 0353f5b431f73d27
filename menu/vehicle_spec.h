#pragma once
// The stats of one car as the garage shows them on its four bars, each 0 to 1.
#include "engine/registry.h"

struct VehicleSpec {
    TQ_TYPE_NAME("VehicleSpec")
    float TopSpeed = 1;  // engine bar
    float Break = 1;     // brake bar
    float Handling = 1;  // handling bar
    float RoadGrip = 1;  // controls bar

    static void Bind(tq::ClassBinder<VehicleSpec>& b) {
        b.Field("TopSpeed", &VehicleSpec::TopSpeed);
        b.Field("Break", &VehicleSpec::Break);
        b.Field("Handling", &VehicleSpec::Handling);
        b.Field("RoadGrip", &VehicleSpec::RoadGrip);
    }
};
