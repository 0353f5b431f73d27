#pragma once
// How a car looks, in numbers a front end builds a low-poly model from: the body's size and
// stance, the cabin on it, the wheels and a few extras. Each car template carries one, and so does
// the garage's model of the same car, so the two are drawn alike. Sizes are metres; the car's
// forward is +z, its centre the middle of the body's footprint at the ground.
#include <string>

#include "engine/component.h"

namespace tq {

class CarLook : public Component {
public:
    TQ_TYPE_NAME("CarLook")

    float length = 3.9f;       // bumper to bumper
    float width = 1.7f;
    float bodyHeight = 0.6f;   // the lower body, from its underside to the waist
    float rideHeight = 0.3f;   // the underside above the ground
    float cabinLength = 2.0f;  // the glasshouse along the body
    float cabinHeight = 0.55f;
    float cabinShift = -0.2f;  // the cabin's middle ahead (+) or behind (-) the body's middle
    float cabinTaper = 0.25f;  // how much narrower the roof is than the cabin's foot (0 to 0.9)
    float noseDrop = 0.1f;     // how far the bonnet falls towards the front bumper
    float wheelRadius = 0.33f;
    bool spoiler = false;      // a wing over the tail
    bool openBed = false;      // a load bed behind the cabin (no roof over it)
    bool stripes = false;      // the decal colour as twin stripes over the body

    static void Bind(ClassBinder<CarLook>& b);
};

// Registers the "car-looks" pass: every shown car (an object whose role is "car", so the pass is
// registered after the passes that set the roles) with a CarLook gets its numbers under
// facts.looks[object id]. Harmless to call again.
void RegisterCarLookFacts();

}  // namespace tq
