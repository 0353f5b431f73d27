#pragma once
// The view model: one plain copy of what a player sees and hears this frame, for the front ends
// (the browser page, the terminal view) to render from. The engine fills its generic part: the
// shown canvases and widgets with their screen rectangles, the world objects with their poses and
// visuals, the cameras, the sounds started this frame. The game folders add what only they know
// through providers they register here: facts (a JSON value under a key of their own) and passes
// that refine the engine's part (an object's role, a widget's reward category).
//
// Numbers are rounded when the view is built (positions to millimetres, rotations to 4 decimals,
// screen rectangles to a tenth of a pixel), so that the same picture builds the same view and the
// noise of the simulation does not make every frame a change. Every collection is sorted by its
// entries' ids (the objects' instance ids), so two views compare entry by entry.
//
// The wire form (web/PROTOCOL.md): EncodeSnapshot writes a whole view as JSON; EncodeDelta writes
// the JSON merge patch (RFC 7386) that turns one view into the next, comparing entry by entry so
// that only what changed is written.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tq {

class Engine;
class SceneObject;

using ViewVec2 = std::array<double, 2>;
using ViewVec3 = std::array<double, 3>;
using ViewVec4 = std::array<double, 4>;

struct ViewCanvas {
    std::uint64_t id = 0;
    std::string name;
    int order = 0;  // the canvas's sorting order
    bool shown = true;
    bool operator==(const ViewCanvas&) const = default;
};

struct ViewWidget {
    std::uint64_t id = 0;
    std::uint64_t canvas = 0;  // the object of the nearest canvas at or above it
    std::uint64_t parent = 0;  // the nearest widget above it; 0: none
    std::string name;
    int order = 0;             // draw order over all canvases: higher draws on top
    ViewVec4 rect{};           // screen rectangle x0, y0, x1, y1 (pixels, origin bottom-left)
    std::string kind;          // "panel", "text", "image", "button", "slider", "scrollbar", "scroll"
    std::string text;          // text widgets
    int size = 0;              // text: font size in screen pixels
    std::string align;         // text: alignment
    std::string sprite;        // image: sprite name
    std::string category;      // image: reward category, set by a game pass
    ViewVec4 color{1, 1, 1, 1};
    double fill = 1;           // image fill amount
    bool interactable = true;
    bool raycast = false;      // a touch can land on it
    bool hasValue = false;     // sliders and scroll bars
    double value = 0, min = 0, max = 1;
    bool operator==(const ViewWidget&) const = default;
};

struct ViewObject {
    std::uint64_t id = 0;
    std::string name;
    std::string scene;
    ViewVec3 pos{};             // world position of the object
    ViewVec4 rot{0, 0, 0, 1};   // world rotation, quaternion x, y, z, w
    ViewVec3 scale{1, 1, 1};    // world scale
    std::string shape;          // "box", "sphere", "mesh", "sprite", "circle2d", "box2d", "polygon2d", "" (none)
    ViewVec3 size{};            // box size, sphere diameter, 2D size: world units
    ViewVec3 center{};          // world position of the shape's centre
    std::vector<ViewVec2> points;  // polygon2d: the outline, scaled, in the object's axes
    ViewVec4 color{1, 1, 1, 1};
    std::string glyph;
    std::string sprite;
    bool solid = true;          // false for touch-only (trigger) shapes
    std::string tag;
    std::string role;           // set by a game pass
    bool is2d = false;
    bool operator==(const ViewObject&) const = default;
};

struct ViewCamera {
    std::uint64_t id = 0;
    ViewVec3 pos{};
    ViewVec4 rot{0, 0, 0, 1};
    double fov = 60;
    bool ortho = false;
    double orthoSize = 5;
    int depth = 0;
    bool is2d = false;
    bool main = false;  // tagged "MainCamera": the player's view (others render reflections and the like)
    bool operator==(const ViewCamera&) const = default;
};

struct ViewSound {
    std::uint64_t id = 0;  // counts up over the engine's life, so alike sounds of two frames differ
    std::string clip;
    double volume = 1;
    bool music = false;    // a looping source
    bool operator==(const ViewSound&) const = default;
};

struct ViewModel {
    std::string scene;                 // the active scene
    std::vector<std::string> scenes;   // loaded scenes, the persistent one last
    double gameTimeScale = 1;
    bool paused = false;
    int screenW = 0, screenH = 0;
    std::vector<ViewCanvas> canvases;  // each collection sorted by id
    std::vector<ViewWidget> widgets;
    std::vector<ViewObject> objects;
    std::vector<ViewCamera> cameras;
    std::vector<ViewSound> sounds;     // started this frame
    double listenerVolume = 1;
    double musicVolume = 1, effectsVolume = 1;  // set by a game pass
    bool hasSky = false;
    double skyRotation = 0;            // degrees
    // Providers' values: `sections` at the top level of the view, `facts` under "facts".
    std::map<std::string, nlohmann::json> sections;
    std::map<std::string, nlohmann::json> facts;
    bool operator==(const ViewModel&) const = default;

    // The entry of an id, or null.
    ViewObject* FindObject(std::uint64_t id);
    ViewWidget* FindWidget(std::uint64_t id);
    const ViewObject* FindObject(std::uint64_t id) const;
    const ViewWidget* FindWidget(std::uint64_t id) const;
};

// ---- providers
using ViewFactsProvider = std::function<nlohmann::json(Engine&)>;
using ViewPass = std::function<void(Engine&, ViewModel&)>;

// Registers facts under "facts"/key (a null value leaves the key out of the view). A key given again
// replaces the earlier provider, so registering twice is harmless.
void AddViewFacts(std::string key, ViewFactsProvider provider);
// The same at the top level of the view ("car"); the engine's own keys cannot be taken: false,
// nothing added. Registration runs before any engine, so there is no log to tell.
bool AddViewSection(std::string key, ViewFactsProvider provider);
// Registers a pass run over the engine's part after it is built, under a name (replaced when given
// again). Passes run in the order first registered.
void AddViewPass(std::string name, ViewPass pass);
// Inside a pass: each of the view's objects with the engine object it was built from, so that a
// pass refines them without walking the scenes again. Does nothing outside a pass.
void ForEachViewObject(ViewModel& view, const std::function<void(SceneObject&, ViewObject&)>& f);
// Forgets every provider (tests).
void ClearViewProviders();

// ---- building and encoding
ViewModel BuildViewModel(Engine& engine);
// Only the engine's generic part, without the providers.
ViewModel BuildEngineView(Engine& engine);

nlohmann::json ViewToJson(const ViewModel& view);
std::string EncodeSnapshot(const ViewModel& view);
// The merge patch from `before` to `after`; "" when nothing changed.
std::string EncodeDelta(const ViewModel& before, const ViewModel& after);
nlohmann::json DeltaJson(const ViewModel& before, const ViewModel& after);

// The rounding the view applies: to `decimals` places, with -0 made 0 and what is not finite 0.
double RoundView(double v, int decimals);

}  // namespace tq
