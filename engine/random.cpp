#include "engine/random.h"

#include "engine/engine.h"

namespace tq {

int RandomGenerator::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    const std::uint64_t r = (static_cast<std::uint64_t>(Next()) * span) >> 32;
    return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(r));
}

float RandomGenerator::Value01() { return static_cast<float>(Next() / 4294967295.0); }

float RandomGenerator::Range(float lo, float hi) { return lo + (hi - lo) * Value01(); }

namespace Random {
int Range(int lo, int hi) { return Engine::Current().random().Range(lo, hi); }
float Range(float lo, float hi) { return Engine::Current().random().Range(lo, hi); }
float value() { return Engine::Current().random().Value01(); }
void InitState(std::uint32_t seed) { Engine::Current().random().Seed(seed); }
}  // namespace Random

}  // namespace tq
