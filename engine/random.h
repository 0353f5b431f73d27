#pragma once
// The one seedable random generator. An integer range excludes its upper bound (and gives the
// lower bound when both are equal); a float range includes both ends.
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tq {

// Where an integer draw was asked for, filled in at the call by the compiler (a decided draw that
// does not fit names its caller). The compiler's own builtins are used because clang 14 cannot
// build the standard library's source_location.
struct CallSite {
    constexpr CallSite(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                       const char* function = __builtin_FUNCTION())
        : file(file), line(line), function(function) {}
    const char* file;
    unsigned line;
    const char* function;
};

class RandomGenerator {
public:
    explicit RandomGenerator(std::uint32_t seed = 5489u) : engine_(seed) {}
    void Seed(std::uint32_t seed) { engine_.seed(seed); }
    int Range(int minInclusive, int maxExclusive, CallSite caller = {});
    float Range(float minInclusive, float maxInclusive);
    float Value01();  // [0, 1]
    std::uint32_t Next() { return static_cast<std::uint32_t>(engine_()); }

    // Decided draws, for tests and scripts that choose an outcome: the next integer draws return
    // these values in order. A decided draw still takes its number from the generator, so the
    // draws after it are the ones the seed gives. A value outside its draw's range is not used:
    // that draw draws as usual and the fault, naming the range and the caller, waits in
    // TakeDecidedFault.
    void DecideNext(const std::vector<int>& values);
    std::vector<int> DecidedLeft() const { return {decided_.begin(), decided_.end()}; }
    void ClearDecided() { decided_.clear(); }
    // The first fault since the last call, once.
    std::optional<std::string> TakeDecidedFault();

private:
    std::mt19937 engine_;
    std::deque<int> decided_;
    std::optional<std::string> fault_;
};

}  // namespace tq
