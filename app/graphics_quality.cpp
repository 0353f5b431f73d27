/*
 * Limits a quality level to the range the engine has, and turns an amount of memory into a level.
 */
#include "app/graphics_quality.h"

#include <string>

#include "engine/engine.h"

namespace GraphicsQuality {

void Apply(tq::Engine& engine, int level) {
    int applied = level;
    // For example, 5 becomes 2 and -1 becomes 0.
    if (applied < kLowest) applied = kLowest;
    if (applied > kHighest) applied = kHighest;
    if (applied != level)
        engine.log().Warning("Graphics level " + std::to_string(level) +
                             " (the stored SelectedGraphics) does not exist; using level " + std::to_string(applied));
    engine.device().qualityLevel = applied;
}

int ForMemory(float gigabytes, float highGB, float mediumGB) {
    // The higher bound must be tested first: with bounds 4 and 2, 4 GB gives 2 and 3 GB gives 1.
    if (gigabytes >= highGB) return 2;
    if (gigabytes >= mediumGB) return 1;
    return 0;
}

}  // namespace GraphicsQuality
