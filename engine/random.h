#pragma once
// The one seedable random generator. An integer range excludes its upper bound (and gives the
// lower bound when both are equal); a float range includes both ends.
#include <cstdint>
#include <random>

namespace tq {

class RandomGenerator {
public:
    explicit RandomGenerator(std::uint32_t seed = 5489u) : engine_(seed) {}
    void Seed(std::uint32_t seed) { engine_.seed(seed); }
    int Range(int minInclusive, int maxExclusive);
    float Range(float minInclusive, float maxInclusive);
    float Value01();  // [0, 1]
    std::uint32_t Next() { return static_cast<std::uint32_t>(engine_()); }

private:
    std::mt19937 engine_;
};

// Facade on the current engine's generator.
namespace Random {
int Range(int minInclusive, int maxExclusive);
float Range(float minInclusive, float maxInclusive);
float value();
void InitState(std::uint32_t seed);
}  // namespace Random

}  // namespace tq
