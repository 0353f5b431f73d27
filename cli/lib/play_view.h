#pragma once
// The terminal view of `torquelle play`, as a pure function of the game's view model (the one the
// browser page draws from, engine/view_model.h) and the panels it shows: a grid of characters with
// attributes, and the controls the player can reach on it. Nothing here talks to the terminal, so
// the view is built and checked the same way without one.
//
// The screen, top to bottom and back to front:
//   - row 0: the status line (scene, coins, time scale, frame rate, the car's speed);
//   - the world: a top-down map of the active scene drawn from its objects' glyphs (x-z for 3D
//     scenes, following the car; x-y for 2D scenes, fitted to the objects);
//   - the UI: every shown canvas in draw order (sorting order, then scene order). The first one and
//     bar-shaped ones are written straight over the world, one under the other; every later one is
//     a framed box over what is under it (a full-screen one, by its rectangle or for want of one,
//     also dims everything under it and takes it out of reach). Texts take lines of their own, buttons flow along a line
//     as "[k] Label" (k is the hotkey; dimmed when the button cannot be pressed, or when a tap on it
//     would land on something over it: keys go only where a finger would reach), sliders and
//     scroll bars read "[k] Label <====------> 0.70", fill bars "Engine [####------]", icons their
//     sprite's word with their amount ("gold 50"); a canvas only to read that lets touches
//     through (a pay table) is a box at the right edge; a canvas whose controls a finger cannot
//     reach (another panel takes the touches) is dimmed. Keys: play_keys.h; words: play_words.h;
//   - banners as small boxes at their corners, a full-screen ad over everything;
//   - the help box.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/view_model.h"

namespace tq::play {

inline constexpr int kMinWidth = 80;
inline constexpr int kMinHeight = 24;

enum Attr : std::uint8_t { kBold = 1, kDim = 2, kReverse = 4, kUnderline = 8 };

struct Cell {
    char ch = ' ';
    std::uint8_t attr = 0;
};

struct Rect {
    int col = 0, row = 0, width = 0, height = 0;
    int right() const { return col + width; }    // one past the last column
    int bottom() const { return row + height; }  // one past the last row
    bool Intersects(const Rect& o) const {
        return col < o.right() && o.col < right() && row < o.bottom() && o.row < bottom();
    }
};

class Grid {
public:
    Grid() = default;
    Grid(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    const Cell& at(int col, int row) const { return cells_[static_cast<std::size_t>(row * width_ + col)]; }
    bool Inside(int col, int row) const { return col >= 0 && row >= 0 && col < width_ && row < height_; }
    // Writes are clipped to the grid (and to `limit` columns for Write).
    void Put(int col, int row, char ch, std::uint8_t attr = 0);
    void Write(int col, int row, std::string_view text, std::uint8_t attr = 0, int limit = 1 << 20);
    void AddAttr(const Rect& r, std::uint8_t attr);
    void Fill(const Rect& r, char ch, std::uint8_t attr = 0);
    void Frame(const Rect& r, std::string_view title, std::uint8_t attr = 0);
    // The characters, one line a row, trailing spaces removed.
    std::string Text() const;

private:
    int width_ = 0, height_ = 0;
    std::vector<Cell> cells_;
};

// What the ad networks show, as the view draws it.
enum class Corner { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
struct AdBanner {
    std::string kind;     // "banner-left", "banner-medium"...
    Corner corner = Corner::Bottom;
    bool large = false;   // a medium rectangle rather than a strip
};
struct AdScreen {
    std::string kind;     // "interstitial", "rewarded", "video"...
    std::string label;    // what the network calls the ad (a unit or placement)
    double secondsLeft = 0;
    bool rewarded = false;
};
struct AdsOnScreen {
    std::vector<AdBanner> banners;
    std::optional<AdScreen> screen;
};

enum class ControlKind { Button, Slider, Scrollbar };

struct Control {
    ControlKind kind = ControlKind::Button;
    Ref<Component> target;  // the Button, Slider or Scrollbar
    std::string label;
    Rect rect;              // where it is drawn
    char hotkey = 0;        // 0: none
    bool interactable = true;
    bool visible = true;    // not under a box drawn later
    bool reached = false;   // a tap on its rectangle reaches it (nothing on the screen covers it there)
    Vec2 tapPoint{0, 0};    // the screen point where a tap reaches it
    int layer = 0;          // the canvas's place in draw order; higher is on top
    int slot = -1;          // its place among the controls of its canvas, in scene order
    // Whether the player can press it now.
    bool Usable() const { return visible && interactable && reached && target; }
};

// What the view keeps from one frame to the next, and the numbers it shows.
struct ViewState {
    int width = kMinWidth, height = kMinHeight;
    Ref<Component> focus;    // the control the arrows and Enter work on
    Ref<Canvas> topCanvas;   // the top canvas with controls at the last frame
    bool help = false;
    int keyPage = 0;         // the page of keys shown when there are more buttons than keys
    double fps = 0;
    float zoom = 1;          // the world map's scale: metres (3D) per column, times the fit (2D)
    std::string zoomScene;   // the scene the zoom was set in; every other scene is drawn at 1
    bool stickyThrottle = false;  // t holds the throttle down (shown on the HUD)
    // "could not save: REASON" after a write to the save failed, on the bottom line from then on.
    std::string saveProblem;
};

struct View {
    Grid grid;
    std::vector<Control> controls;  // in draw order
    Ref<Component> focus;           // the focus after this frame (moved into a newly shown canvas)
    Ref<Canvas> topCanvas;
    bool tooSmall = false;
    bool adScreen = false;          // a full-screen ad covers the screen
    int keyPages = 1;               // the pages of keys (PgUp / PgDn turn them)
    const Control* Focused() const;
    const Control* ByHotkey(char key) const;
};

// The view of this frame from the game's view model (built once a frame by the caller) and the
// engine's panels, whose hit test decides what a key reaches.
View BuildView(Engine& engine, const ViewModel& model, const ViewState& state);
// The same, building the game's view model first.
View BuildView(Engine& engine, const ViewState& state);
// The game's view model: the engine's part with every game folder's providers.
ViewModel GameViewModel(Engine& engine);

// The keys of the help box, one "key: what" line each; also printed by the README.
const std::vector<std::string>& HelpLines();

// The scene the map shows: the one loaded last (a mini-game loaded over the menu).
std::string MapScene(Engine& engine);
std::string MapScene(const ViewModel& model);
// The map's zoom now: the one set in the scene it shows, else 1.
float ZoomFor(const ViewState& state, Engine& engine);
// Scales the map's zoom by `factor` (within 0.25 to 8) for the scene it shows.
void Zoom(ViewState& state, Engine& engine, float factor);

// Draws the top-down map of the view's objects into `area` (used by BuildView).
void DrawWorld(Engine& engine, const ViewModel& model, Grid& grid, const Rect& area, float zoom);

}  // namespace tq::play
