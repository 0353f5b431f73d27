#pragma once
// The engine's graphics quality level and the level the device's memory earns at start-up.
namespace tq {
class Engine;
}

namespace GraphicsQuality {

inline constexpr int kLowest = 0;
inline constexpr int kHighest = 2;

// Sets the engine's quality level. A stored level outside 0..2 is applied as the nearest level
// (the stored value itself is left alone); a debug line names it.
void Apply(tq::Engine& engine, int level);

// 2 from `highGB` gigabytes of memory, 1 from `mediumGB`, else 0 (each bound included).
int ForMemory(float gigabytes, float highGB, float mediumGB);

}  // namespace GraphicsQuality
