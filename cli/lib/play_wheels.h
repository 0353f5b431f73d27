#pragma once
// The reward wheels of the terminal view (the knife hit, the prize wheel, the lucky wheel) drawn as
// a player needs them: the disc cut into its pieces, each numbered and labelled with its reward
// around the rim and turning with the wheel, the pointer and the piece under it, the knife waiting,
// flying and stuck, and a caption line saying what stands where. The wheel is fitted to the map
// whatever the zoom, so it is neither tiny nor cut.
#include <optional>
#include <string>
#include <vector>

#include "cli/lib/play_view.h"

namespace tq::play {

struct WheelSlice {
    Vec2 middle;        // a world point in the middle of the piece (its outline's centroid)
    std::string label;  // its reward: "gold 50", "FREE SPIN"
};

struct WheelKnife {
    Vec2 tail, tip;      // world points
    bool stuck = false;  // in a piece
    bool flying = false;
};

// A wheel as the view draws it, read from the game (ReadWheel) or made up by a test.
struct WheelScene {
    Vec2 centre;
    float radius = 0;  // world units
    std::vector<WheelSlice> slices;
    int marked = -1;   // the piece under the pointer, aimed at or holding the knife
    std::optional<Vec2> pointer;
    char pointerGlyph = '<';
    std::optional<Vec2> stand;  // where the knife waits
    std::optional<WheelKnife> knife;
    std::string caption;
};

// The wheel game on show in the loaded scenes, if one is.
std::optional<WheelScene> ReadWheel(Engine& engine);

// The index of the slice whose middle lies nearest the direction from the centre to `p`.
int SliceToward(const WheelScene& wheel, Vec2 p);

// Draws the wheel into `area` (the right of it when it is wide, where the game's panels leave room).
void DrawWheel(const WheelScene& wheel, Grid& grid, const Rect& area);

}  // namespace tq::play
