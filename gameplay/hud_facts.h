#pragma once
// What the driving HUD tells a player beyond the scene's own texts: where the next gate is, how
// fast the car goes and whether it reverses, and the drift score in hand. Every front end (the
// terminal view, the browser page) reads the same facts from here.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/math.h"

namespace tq {

class Engine;

struct GateFacts {
    int index = 0;       // the gate's place in the level's order, from 0
    int passed = 0;      // gates passed so far
    int total = 0;       // gates that win the level
    Vec3 position;       // world position of the gate
    float distance = 0;  // metres from the car, on the ground plane
    float bearing = 0;   // degrees from the car's heading to the gate, clockwise seen from above
};

struct DriftFacts {
    std::int32_t points = 0;      // the running score, not yet banked
    std::int32_t multiplier = 1;  // what banking it now would multiply it by
    std::int32_t total = 0;       // banked so far this level
    std::int32_t target = 0;      // the total that wins a drift-point level; 0 on other levels
    bool drifting = false;        // the car drifted this frame
};

struct HudFacts {
    bool car = false;             // a car is driven in the active scenes
    float speedKmh = 0;           // signed speed along the car's heading; negative when reversing
    float topSpeedKmh = 0;        // the car's forward speed limit
    bool reversing = false;       // moving backwards
    bool braking = false;         // the brake lights: a brake, the handbrake, or throttle against the motion
    float steer = 0;              // the steering input, -1 (full left) to 1 (full right)
    bool handbrake = false;       // the handbrake is pulled
    float slip = 0;               // degrees between heading and motion, positive when the car slides to its right
    std::optional<float> timeLeft;  // seconds left on a timed level's clock
    std::string failReason;       // why the level was lost ("water", "pit", "time"); "" while it is not
    std::optional<GateFacts> gate;    // the gate to pass next, on a checkpoint level
    std::optional<DriftFacts> drift;  // the drift scorer's state, where one runs
};

HudFacts ReadHudFacts(Engine& engine);

}  // namespace tq
