// Scenario commands for driving: `drive` sets the spawned car's inputs, which it keeps until the
// next `drive`; `place` puts any object at a point or at another object's world pose.
//
//   drive throttle 1 steer 0.4 handbrake on
//   drive throttle 0 steer 0 brake 1
//   place @LevelController.currentVehicle 0 0 35 90
//   place @LevelController.currentVehicle at /Modes/Mode0/Level0/Gate1
#include <optional>
#include <string>

#include "cli/lib/scenario.h"
#include "engine/math.h"
#include "gameplay/level_controller.h"
#include "gameplay/car_controller.h"

namespace tq::scenario {

namespace {

// The limits are tested as one negated range, so NaN, which fails both comparisons, is refused
// too. The token is kept before Number consumes it, so that the message can show it as written.
double Bounded(Args& a, const std::string& what, double lo, double hi, const char* range) {
    const std::string written = a.Empty() ? std::string() : a.Peek(0).text;
    const double v = a.Number(what);
    if (!(v >= lo && v <= hi)) a.Fail(what + " must be " + range + ", got " + written);
    return v;
}

// The car the level controller spawned; else the first live car in the loaded scenes.
CarController* SpawnedCar(Engine& engine) {
    if (const LevelController* levels = LevelController::GetInstance())
        if (levels->currentVehicle)
            if (auto* car = levels->currentVehicle->ComponentOn<CarController>()) return car;
    return engine.FindComponent<CarController>();
}

// On success `out` is non-null. On failure `error` says why and `out` may be untouched, so callers
// start it at null.
bool ObjectAt(Runtime& rt, const Address& a, SceneObject*& out, std::string& error) {
    Place p;
    if (!rt.Resolve(a, p, error)) return false;
    out = p.ObjectOf();
    if (out == nullptr) {
        error = a.text + " is " + Describe(p.Read()) + ", not an object";
        return false;
    }
    return true;
}

// The initializer runs at static initialization and registers both commands. Each parser reads its
// Args once and returns a Step that captures the parsed values by copy, since the Step runs later.
const bool registered = [] {
    RegisterCommand("drive", "drive throttle T steer S [brake B] [handbrake on|off]", [](Args& a) -> Step {
        if (!a.Accept("throttle")) a.Fail("expected throttle T");
        const float throttle = static_cast<float>(Bounded(a, "throttle", -1, 1, "from -1 to 1"));
        if (!a.Accept("steer")) a.Fail("expected steer S");
        const float steer = static_cast<float>(Bounded(a, "steer", -1, 1, "from -1 to 1"));
        // These defaults are sent when the words are left out: `drive throttle 0 steer 0` also
        // releases a handbrake that an earlier `drive` had set. Both options may come in either
        // order, and a repeated one takes its last value.
        float brake = 0;
        bool handbrake = false;
        while (!a.Empty()) {
            if (a.Accept("brake")) {
                brake = static_cast<float>(Bounded(a, "brake", 0, 1, "from 0 to 1"));
            } else if (a.Accept("handbrake")) {
                handbrake = a.OneOf("on|off", {"on", "off"}) == "on";
            } else {
                // Nothing is consumed here, so the loop ends only because Fail does not return.
                a.Fail("expected brake B or handbrake on|off, got " + a.Peek(0).text);
            }
        }
        return [throttle, steer, brake, handbrake](Runtime& rt) {
            // The car is looked up when the step runs, not when the script is read, as it may be
            // spawned by then.
            CarController* car = SpawnedCar(rt.session().engine());
            if (car == nullptr) return Outcome::Fail("no car to drive: none has been spawned");
            car->SetInputs(throttle, steer, brake, handbrake);
            return Outcome::Pass();
        };
    });

    RegisterCommand("place", "place ADDRESS X Y Z [YAW] | place ADDRESS at ADDRESS", [](Args& a) -> Step {
        const Address what = a.Addr("ADDRESS");
        if (a.Accept("at")) {
            const Address where = a.Addr("ADDRESS");
            a.End();
            return [what, where](Runtime& rt) {
                SceneObject *o = nullptr, *target = nullptr;
                std::string error;
                if (!ObjectAt(rt, what, o, error) || !ObjectAt(rt, where, target, error)) return Outcome::Fail(error);
                // The pose is copied once: if the target moves later, the placed object does not
                // follow.
                o->transform().SetPositionAndRotation(target->transform().position(), target->transform().rotation());
                return Outcome::Pass();
            };
        }
        Vec3 p;
        p.x = static_cast<float>(a.Number("X"));
        p.y = static_cast<float>(a.Number("Y"));
        p.z = static_cast<float>(a.Number("Z"));
        // Kept optional so that a missing yaw differs from 0: `0 0 35` leaves the rotation alone,
        // while `0 0 35 0` resets it.
        std::optional<float> yaw;
        if (!a.Empty()) yaw = static_cast<float>(a.Number("YAW"));
        a.End();
        return [what, p, yaw](Runtime& rt) {
            SceneObject* o = nullptr;
            std::string error;
            if (!ObjectAt(rt, what, o, error)) return Outcome::Fail(error);
            o->transform().SetPosition(p);
            // This replaces the whole rotation, so pitch and roll become 0.
            if (yaw) o->transform().SetRotation(math::FromEuler(Vec3(0, *yaw, 0)));
            return Outcome::Pass();
        };
    });
    return true;
}();

}  // namespace

}  // namespace tq::scenario
