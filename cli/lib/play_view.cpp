/*
 * Builds one frame of the terminal screen: a grid of character cells and the list of controls
 * drawn on it. BuildView paints back to front into a single Grid, so whatever is written later
 * replaces what lies under it. Boxes and controls are recorded in that same order, and comparing
 * their places afterwards tells which controls are covered. Only then are reach, hotkeys, top
 * layer and focus worked out, each resting on the step before, and their marks are put over cells
 * already drawn. The focus and top canvas of the last frame come in through ViewState and the new
 * ones go out through View.
 */
#include "cli/lib/play_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "cli/lib/game_view.h"
#include "cli/lib/play_ads.h"
#include "cli/lib/play_hud.h"
#include "cli/lib/play_keys.h"
#include "cli/lib/play_panels.h"
#include "cli/lib/play_words.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tq::play {

// ------------------------------------------------------------------ grid

Grid::Grid(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)), cells_(static_cast<std::size_t>(width_ * height_)) {}

// Cells outside the grid are dropped silently, so callers may draw shapes that hang over an edge.
// The attribute is replaced, not merged: a write clears a bold or dim left by an earlier one,
// while AddAttr adds to what is there.
void Grid::Put(int col, int row, char ch, std::uint8_t attr) {
    if (!Inside(col, row)) return;
    Cell& c = cells_[static_cast<std::size_t>(row * width_ + col)];
    c.ch = ch;
    c.attr = attr;
}

// A zero or negative limit writes nothing, so callers can pass the width they have left without
// checking that it has run out.
void Grid::Write(int col, int row, std::string_view text, std::uint8_t attr, int limit) {
    const int n = std::min(static_cast<int>(text.size()), limit);
    for (int i = 0; i < n; ++i) Put(col + i, row, text[static_cast<std::size_t>(i)], attr);
}

// Keeps the characters and ORs the attribute in, so adding the same one twice changes nothing.
void Grid::AddAttr(const Rect& r, std::uint8_t attr) {
    for (int y = r.row; y < r.bottom(); ++y)
        for (int x = r.col; x < r.right(); ++x)
            if (Inside(x, y)) cells_[static_cast<std::size_t>(y * width_ + x)].attr |= attr;
}

void Grid::Fill(const Rect& r, char ch, std::uint8_t attr) {
    for (int y = r.row; y < r.bottom(); ++y)
        for (int x = r.col; x < r.right(); ++x) Put(x, y, ch, attr);
}

// Draws only the border; callers Fill the rectangle first when the inside must be cleared. Below
// 2x2 there is no room for four corners and nothing is drawn.
void Grid::Frame(const Rect& r, std::string_view title, std::uint8_t attr) {
    if (r.width < 2 || r.height < 2) return;
    for (int x = r.col + 1; x < r.right() - 1; ++x) {
        Put(x, r.row, '-', attr);
        Put(x, r.bottom() - 1, '-', attr);
    }
    for (int y = r.row + 1; y < r.bottom() - 1; ++y) {
        Put(r.col, y, '|', attr);
        Put(r.right() - 1, y, '|', attr);
    }
    Put(r.col, r.row, '+', attr);
    Put(r.right() - 1, r.row, '+', attr);
    Put(r.col, r.bottom() - 1, '+', attr);
    Put(r.right() - 1, r.bottom() - 1, '+', attr);
    // The title needs six more columns than its length: two corners, a dash on each side and a
    // space on each side. "Keys" fits from a width of 10, as "+- Keys -+"; in a narrower frame the
    // title is left out rather than cut.
    if (!title.empty() && static_cast<int>(title.size()) + 6 <= r.width) {
        Write(r.col + 2, r.row, " ", attr);
        Write(r.col + 3, r.row, title, attr | kBold);
        Write(r.col + 3 + static_cast<int>(title.size()), r.row, " ", attr);
    }
}

std::string Grid::Text() const {
    std::string out;
    for (int y = 0; y < height_; ++y) {
        std::string line;
        for (int x = 0; x < width_; ++x) line += at(x, y).ch;
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
        // erased as wanted.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
    return out;
}

// The check for a target matters when there is no focus: without it a control whose target is
// empty would match the empty focus.
const Control* View::Focused() const {
    for (const Control& c : controls)
        if (c.target && c.target.get() == focus.get()) return &c;
    return nullptr;
}

// 0 marks a control without a key, so it is turned away here; otherwise it would find the first
// keyless control.
const Control* View::ByHotkey(char key) const {
    if (key == 0) return nullptr;
    for (const Control& c : controls)
        if (c.hotkey == key) return &c;
    return nullptr;
}

// The list is built once and returned by reference. BuildView sizes the help box from the longest
// line and the number of lines, so an added line needs no other change there.
const std::vector<std::string>& HelpLines() {
    static const std::vector<std::string> lines = {
        "1-9 0 b c e ...   press the button (or pick the slider) with that key",
        "Tab / Shift-Tab   move the focus; Enter presses the focused button",
        "arrows            move the focus; left/right change a focused slider",
        "arrows or W A S D drive: throttle, brake and reverse, steer",
        "space             handbrake",
        "t                 hold the throttle down until t again",
        "Esc               the top panel's Back, Close, No, Resume or Pause button",
        "                  (a level's HUD pauses); nothing when the panel has none",
        "PgUp / PgDn       the other page of keys, when a screen has more buttons",
        "Esc or x          close a full-screen ad (a rewarded one pays nothing)",
        "+ / -             zoom the map in / out",
        "?                 this help (any key closes it)",
        "q or Ctrl-C       save and quit",
    };
    return lines;
}

namespace {

// ------------------------------------------------------------------ the screen

struct CanvasView {
    Canvas* canvas = nullptr;
    std::vector<Item> items;
    bool overlay = false;
};

// Looks only above the canvas, starting at its parent; ShownCanvases checks the canvas itself with
// IsPanelShown. Parents without a Canvas are passed over, and one disabled canvas higher up is
// enough to hide this one.
bool AncestorCanvasesShown(const Canvas& c) {
    for (const SceneObject* p = c.object().parent(); p != nullptr; p = p->parent())
        if (const Canvas* up = p->ComponentOn<Canvas>(); up != nullptr && !up->enabled()) return false;
    return true;
}

std::vector<Canvas*> ShownCanvases(Engine& engine) {
    std::vector<Canvas*> out;
    for (Component* c : engine.FindComponents(Registry::Of<Canvas>(), false)) {
        auto* canvas = static_cast<Canvas*>(c);
        if (IsPanelShown(canvas) && AncestorCanvasesShown(*canvas)) out.push_back(canvas);
    }
    // The stable sort leaves canvases with equal drawOrder in the order FindComponents gave them.
    // This order decides the layers, and with them what covers what.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->drawOrder < b->drawOrder; });
    return out;
}

// A canvas without a LayoutRect has size 0, 0, which BuildView takes as filling the screen.
Vec2 SizeOf(const Canvas& c) {
    const LayoutRect* r = c.ComponentOn<LayoutRect>();
    return r != nullptr ? r->size : Vec2(0, 0);
}

std::string StatusLine(const ViewModel& model, const ViewState& state) {
    std::string s = " ";
    s += !model.scene.empty() ? model.scene : "-";
    const auto coins = model.facts.find("coins");
    // The test against end() has to come first, since it guards the reads of coins->second. A
    // missing or non-integer fact shows as "-".
    s += " | coins " + (coins != model.facts.end() && coins->second.is_number_integer() ? std::to_string(coins->second.get<long long>()) : std::string("-"));
    s += " | time x" + Short(model.gameTimeScale);
    s += " | " + std::to_string(static_cast<int>(std::lround(state.fps))) + " fps";
    if (const HudFacts hud = HudFactsOf(model); hud.car) s += " | " + std::to_string(static_cast<int>(std::lround(hud.speedKmh))) + " km/h";
    if (model.paused) s += " | app paused";
    return s;
}

// Places a w by h box against an edge, in a corner or in the middle of the area. Integer division
// leaves an odd spare column on the right: a box 24 wide in 79 columns from 0 starts at 27, with
// 27 free columns before it and 28 after.
Rect CornerRect(const Rect& area, Corner corner, int w, int h) {
    const int left = area.col, right = area.right() - w, midX = area.col + (area.width - w) / 2;
    const int top = area.row, bottom = area.bottom() - h, midY = area.row + (area.height - h) / 2;
    switch (corner) {
        case Corner::Top: return {midX, top, w, h};
        case Corner::Bottom: return {midX, bottom, w, h};
        case Corner::TopLeft: return {left, top, w, h};
        case Corner::TopRight: return {right, top, w, h};
        case Corner::BottomLeft: return {left, bottom, w, h};
        case Corner::BottomRight: return {right, bottom, w, h};
        case Corner::Center: return {midX, midY, w, h};
    }
    // Reached only by a value outside the enum, which is then placed as Bottom is.
    return {midX, bottom, w, h};
}

// BuildView uses this twice, to reserve rows and later to draw, so the size has to come from one
// place. A strip of 3 rows has one row inside its frame, a large banner of 7 has five.
Rect BannerRect(const Rect& area, const AdBanner& b) { return CornerRect(area, b.corner, b.large ? 30 : 24, b.large ? 7 : 3); }

// One item other than a text or a fill bar is enough to say no, and so is an enabled
// touch-catching Image on the canvas's own object.
bool Aside(const CanvasView& cv) {
    for (const Item& it : cv.items)
        if (it.kind != ItemKind::Text && it.kind != ItemKind::Bar) return false;
    for (const Image* im : cv.canvas->object().ComponentsOn<Image>())
        if (im->enabled() && im->catchesTouches) return false;
    return true;
}

// Canvases written over the world keep to this width, so that lines stay readable on a wide screen.
constexpr int kStackWidth = 78;

// The text is cut to two columns less than the rectangle, which keeps it off the side borders of a
// frame. In a box 24 wide, 15 characters start 4 columns in.
void Centered(Grid& g, const Rect& r, int row, const std::string& text, std::uint8_t attr = 0) {
    const std::string t = Truncate(text, r.width - 2);
    g.Write(r.col + (r.width - static_cast<int>(t.size())) / 2, row, t, attr);
}

}  // namespace

// The facts are registered before the model is built because the model is where StatusLine later
// looks up values such as the coins.
ViewModel GameViewModel(Engine& engine) {
    RegisterGameViewFacts();
    return BuildViewModel(engine);
}

View BuildView(Engine& engine, const ViewState& state) { return BuildView(engine, GameViewModel(engine), state); }

View BuildView(Engine& engine, const ViewModel& model, const ViewState& state) {
    View view;
    view.grid = Grid(state.width, state.height);
    Grid& g = view.grid;
    // Below the minimum size only the message is drawn. Controls, focus and top canvas stay empty,
    // so ByHotkey and Focused find nothing on such a frame.
    if (state.width < kMinWidth || state.height < kMinHeight) {
        view.tooSmall = true;
        const std::string a = "Torquelle needs a terminal of at least " + std::to_string(kMinWidth) + "x" + std::to_string(kMinHeight);
        const std::string b = "(this one is " + std::to_string(state.width) + "x" + std::to_string(state.height) + "); q quits";
        const Rect all{0, 0, state.width, state.height};
        Centered(g, all, state.height / 2 - 1, a);
        Centered(g, all, state.height / 2, b);
        return view;
    }
    // Row 0 belongs to the status line, which is painted at the very end; everything else is laid
    // out from row 1 down.
    const Rect area{0, 1, state.width, state.height - 1};

    // A zoom counts only for the scene it was set in; any other scene is drawn at 1.
    DrawWorld(engine, model, g, area, state.zoomScene == MapScene(model) ? state.zoom : 1.0f);
    DrawHud(model, g, area, state.stickyThrottle);
    const AdsOnScreen ads = AdsOf(model);

    // Boxes drawn so far, with the index of the first control drawn after each: a control is
    // hidden by any box drawn after it.
    struct Box {
        Rect rect;
        // The number of controls that existed when the box was drawn. A box drawn after three
        // controls can hide those at 0, 1 and 2, while its own start at 3 and stay in sight.
        std::size_t controlsBefore;
    };
    std::vector<Box> boxes;
    // The position in this list is the layer number. Control::layer, drawnOfLayer and the
    // per-layer flags further down all use it as their index, so the lists must grow together.
    std::vector<Canvas*> canvasOfLayer;
    std::vector<std::vector<Rect>> drawnOfLayer;  // where each canvas is drawn, to dim it when covered

    // The UI.
    const Words words = FindWords(engine);
    std::vector<CanvasView> canvases;
    // The reference size is the largest canvas on show. One without a size fills the screen, and
    // counts at the usual screen size: else a strip shown with it (a top bar over the lucky wheel)
    // would be the largest, pass for a full-screen canvas and take everything under it out of reach.
    constexpr float kScreenW = 1280, kScreenH = 720;
    float refW = 0, refH = 0;
    for (Canvas* c : ShownCanvases(engine)) {
        CanvasView cv;
        cv.canvas = c;
        Collect(c->object(), true, cv.items, words);
        // A canvas with nothing to draw gets no layer, does not count for the reference size and
        // does not take the place of the first canvas.
        if (cv.items.empty()) continue;
        const Vec2 size = SizeOf(*c);
        const bool sized = size.x > 0 && size.y > 0;
        refW = std::max(refW, sized ? size.x : kScreenW);
        refH = std::max(refH, sized ? size.y : kScreenH);
        canvases.push_back(std::move(cv));
    }
    // Banners take the rows at their edge from the canvases written over the world.
    int stackTop = area.row, stackBottom = area.bottom();
    // A reserved edge is lost over its full width, even for a corner banner. On 24 rows a bottom
    // strip starts at row 21, so stackBottom becomes 21. A Center banner reserves nothing.
    for (const AdBanner& b : ads.banners) {
        const Rect r = BannerRect(area, b);
        if (b.corner == Corner::Top || b.corner == Corner::TopLeft || b.corner == Corner::TopRight) stackTop = std::max(stackTop, r.bottom());
        if (b.corner == Corner::Bottom || b.corner == Corner::BottomLeft || b.corner == Corner::BottomRight) stackBottom = std::min(stackBottom, r.row);
    }
    // The next free row for canvases written straight over the world; it only moves down.
    int stackRow = stackTop;
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        CanvasView& cv = canvases[i];
        const Vec2 size = SizeOf(*cv.canvas);
        // A bar is at most a sixth as tall as the reference and at least three quarters as wide.
        // Against 1280x720, 1280x120 is a bar and 1280x200 is not. A canvas without a height is
        // never one.
        const bool bar = size.y > 0 && size.y * 6 <= refH && size.x >= refW * 0.75f;
        // The first canvas with items is written over the world whatever its size; later ones
        // become boxes unless they are bars.
        cv.overlay = i > 0 && !bar;
        const int layer = static_cast<int>(canvasOfLayer.size());
        canvasOfLayer.push_back(cv.canvas);
        drawnOfLayer.emplace_back();
        const SceneObject* object = &cv.canvas->object();

        int originCol = 0, originRow = 0, maxRows = 0, innerWidth = 0;
        std::vector<Line> lines;
        if (cv.overlay) {
            // The box adds four columns to its longest line, a border and a space on each side, so
            // text flowed to six less than the area leaves a little of the world visible beside
            // it.
            lines = Flow(cv.items, object, area.width - 6);
            const std::string title = Humanize(object->name);
            // Six extra columns is what Frame asks for before it shows a title.
            int w = static_cast<int>(title.size()) + 6;
            for (const Line& l : lines) w = std::max(w, l.width + 4);
            w = std::min(w, area.width);
            const int h = std::min(static_cast<int>(lines.size()) + 2, area.height);
            // A canvas only to read, that lets touches through (a pay table), stands beside the
            // game at the right edge rather than over it.
            const bool aside = Aside(cv);
            // The aside box starts below the top banners but moves up when it would run off the
            // bottom. With the area ending at row 24, stackTop 4 and a height of 22, it starts at
            // row 2.
            const Rect r = aside ? Rect{area.right() - w, std::min(stackTop, area.bottom() - h), w, h}
                                 : Rect{area.col + (area.width - w) / 2, area.row + (area.height - h) / 2, w, h};
            // A full-screen canvas covers all under it: that stays in sight, dimmed, out of reach.
            const bool full = !aside && (size.x <= 0 || size.y <= 0 || (size.x >= refW * 0.9f && size.y >= refH * 0.9f));
            // The dimming has to come before the Fill below, which resets the attributes inside
            // the box and so leaves this canvas bright. The area is recorded as a box before this
            // canvas adds its controls, so only those of earlier canvases are hidden by it.
            if (full) {
                g.AddAttr(area, kDim);
                boxes.push_back({area, view.controls.size()});
            }
            g.Fill(r, ' ');
            g.Frame(r, title);
            boxes.push_back({r, view.controls.size()});
            drawnOfLayer.back().push_back(r);
            originCol = r.col + 2;
            originRow = r.row + 1;
            maxRows = h - 2;
            innerWidth = w - 4;
        } else {
            // stackRow is still at stackTop until something has been written, so the first canvas
            // gets no blank line above it.
            if (stackRow > stackTop) ++stackRow;  // a blank line between stacked canvases
            innerWidth = std::min(area.width - 2, kStackWidth);
            lines = Flow(cv.items, object, innerWidth);
            originCol = area.col + 1;
            originRow = stackRow;
            maxRows = stackBottom - stackRow;
            // maxRows falls to zero or below once the stack is full; without the max the next
            // canvas would move back up over earlier text.
            stackRow += std::min(static_cast<int>(lines.size()), std::max(0, maxRows));
        }
        // Lines beyond maxRows are not written and give no control either, so a button that did
        // not fit cannot be pressed.
        for (int li = 0; li < static_cast<int>(lines.size()) && li < maxRows; ++li) {
            const int row = originRow + li;
            for (const Seg& seg : lines[static_cast<std::size_t>(li)].segs) {
                const int col = originCol + seg.col;
                // Written text covers the map under it, a space of margin on each side.
                if (!cv.overlay) g.Fill({col - 1, row, static_cast<int>(seg.text.size()) + 2, 1}, ' ');
                g.Write(col, row, seg.text, seg.attr, innerWidth - seg.col);
                if (!cv.overlay) drawnOfLayer.back().push_back({col, row, std::min(static_cast<int>(seg.text.size()), innerWidth - seg.col), 1});
                // A negative item means a segment with no control behind it. Otherwise it is an
                // index into cv.items, which therefore must not change between Flow and here.
                if (seg.item < 0) continue;
                const Item& it = cv.items[static_cast<std::size_t>(seg.item)];
                Control c;
                c.kind = it.kind == ItemKind::Button ? ControlKind::Button
                         : it.kind == ItemKind::Slider ? ControlKind::Slider
                                                       : ControlKind::Scrollbar;
                c.target = it.target;
                c.label = it.text;
                // The rectangle is cut just as the written text is, so that covering, hit test and
                // focus mark work on the cells really drawn.
                c.rect = {col, row, std::min(static_cast<int>(seg.text.size()), innerWidth - seg.col), 1};
                c.interactable = it.interactable;
                c.layer = layer;
                view.controls.push_back(c);
            }
        }
    }

    // What the world map shows, in words, under the canvases written over it.
    bool captionScene = true;
    // One shown canvas from another scene is enough to drop the caption; with no canvas at all it
    // stays.
    for (const CanvasView& cv : canvases) captionScene = captionScene && cv.canvas->object().scene() == words.captionScene;
    if (!words.caption.empty() && captionScene && stackRow + 1 < stackBottom) {
        const int row = stackRow + (stackRow > stackTop ? 1 : 0);
        const std::string text = Truncate(Plain(words.caption), std::min(area.width - 2, kStackWidth));
        const Rect r{area.col, row, static_cast<int>(text.size()) + 2, 1};
        bool covered = false;
        // The caption is drawn after the framed canvases and would write through them, hence this
        // check. Banners and ads are not in the list yet, but they are painted later and cover the
        // caption themselves.
        for (const Box& b : boxes) covered = covered || b.rect.Intersects(r);
        if (!covered) {
            g.Fill(r, ' ');
            g.Write(area.col + 1, row, text, kDim);
        }
    }

    // Ads: banners at their corners, a full-screen ad over the whole screen.
    for (const AdBanner& b : ads.banners) {
        const Rect r = BannerRect(area, b);
        g.Fill(r, ' ');
        g.Frame(r, "", kBold);
        if (b.large) {
            Centered(g, r, r.row + 2, "AD", kBold);
            Centered(g, r, r.row + 3, b.kind);
        } else {
            Centered(g, r, r.row + 1, "AD  " + b.kind, kBold);
        }
        // Recorded after all canvases, so any control the banner overlaps counts as hidden.
        boxes.push_back({r, view.controls.size()});
    }
    if (ads.screen) {
        const AdScreen& ad = *ads.screen;
        view.adScreen = true;
        g.Fill(area, ' ');
        g.Frame(area, "Advertisement", kBold);
        const int mid = area.row + area.height / 2;
        Centered(g, area, mid - 3, "ADVERTISEMENT", kBold);
        Centered(g, area, mid - 1, ad.kind, kBold);
        if (!ad.label.empty()) Centered(g, area, mid, ad.label, kDim);
        // Rounds up, so the count shows 1 until the time is over. The small subtraction absorbs
        // rounding noise: 3.0000005 seconds shows 3 rather than 4. Negative times show 0.
        const int left = static_cast<int>(std::ceil(std::max(0.0, ad.secondsLeft - 1e-6)));
        Centered(g, area, mid + 1, "closes in " + std::to_string(left) + " s");
        Centered(g, area, mid + 3, ad.rewarded ? "Esc or x: close now (closing early forfeits the reward)" : "Esc or x: close now", kDim);
        // This box spans the whole area, so the controls in it become invisible and no longer
        // usable. The frame then has no focus and no top canvas.
        boxes.push_back({area, view.controls.size()});
    }

    // The help box.
    if (state.help) {
        const auto& lines = HelpLines();
        int w = 0;
        for (const auto& l : lines) w = std::max(w, static_cast<int>(l.size()) + 4);
        w = std::min(w, area.width);
        const int h = std::min(static_cast<int>(lines.size()) + 2, area.height);
        const Rect r{area.col + (area.width - w) / 2, area.row + (area.height - h) / 2, w, h};
        g.Fill(r, ' ');
        g.Frame(r, "Keys", kBold);
        // h is at most the number of lines plus two, so i stays within the list; on a short screen
        // the last lines are left out.
        for (int i = 0; i + 2 < h; ++i) g.Write(r.col + 2, r.row + 1 + i, lines[static_cast<std::size_t>(i)], 0, w - 4);
        boxes.push_back({r, view.controls.size()});
    }

    // What stays visible, the hotkeys (top canvas first), and the focus.
    for (std::size_t i = 0; i < view.controls.size(); ++i) {
        // Any overlap hides the control entirely, even when part of its label still shows.
        Control& c = view.controls[i];
        for (const Box& b : boxes)
            if (b.controlsBefore > i && b.rect.Intersects(c.rect)) c.visible = false;
    }
    // Keys go where a finger reaches: the hit test decides what covers what.
    FindReach(view.controls);
    // Has to run after visible and reached are settled, since Usable depends on both.
    view.keyPages = AssignKeys(view.controls, canvasOfLayer, state.keyPage);

    // The highest layer with a control that can be pressed now, or -1. A box that holds only text
    // therefore does not take the focus from the canvas below it.
    int topLayer = -1;
    for (const Control& c : view.controls)
        if (c.Usable()) topLayer = std::max(topLayer, c.layer);
    // A canvas with controls none of which a finger reaches lies under one that takes the touches:
    // it stays in sight, dimmed.
    std::vector<bool> reachedLayer(canvasOfLayer.size(), false), controlLayer(canvasOfLayer.size(), false);
    // controlLayer keeps canvases without controls from being dimmed. reached is counted even for
    // a disabled control, so a panel whose buttons are merely disabled stays bright.
    for (const Control& c : view.controls) {
        controlLayer[static_cast<std::size_t>(c.layer)] = true;
        if (c.reached) reachedLayer[static_cast<std::size_t>(c.layer)] = true;
    }
    for (std::size_t l = 0; l < canvasOfLayer.size(); ++l)
        if (controlLayer[l] && !reachedLayer[l] && topLayer > static_cast<int>(l))
            for (const Rect& r : drawnOfLayer[l]) g.AddAttr(r, kDim);
    view.topCanvas = topLayer >= 0 ? canvasOfLayer[static_cast<std::size_t>(topLayer)] : nullptr;
    bool focusValid = false;
    for (const Control& c : view.controls)
        if (c.Usable() && c.target.get() == state.focus.get()) focusValid = true;
    view.focus = state.focus;
    // The focus is kept only if its control is still usable and the top canvas is the one of the
    // last frame. When a panel opens or closes, the focus moves to the first usable control of the
    // new top layer, or to nothing if there is none.
    if (!focusValid || !(view.topCanvas == state.topCanvas.get())) {
        view.focus = nullptr;
        for (const Control& c : view.controls)
            if (c.Usable() && c.layer == topLayer) {
                view.focus = c.target;
                break;
            }
    }
    for (const Control& c : view.controls) {
        if (!c.visible) continue;
        // The key goes into the second column, between the brackets of "[k] Label". The cell's
        // attributes are read first and passed on, because Put replaces them.
        if (c.hotkey != 0) g.Put(c.rect.col + 1, c.rect.row, c.hotkey, g.at(c.rect.col + 1, c.rect.row).attr | kBold);
        if (!c.interactable || !c.reached) g.AddAttr(c.rect, kDim);
        if (c.target && c.target.get() == view.focus.get() && !view.adScreen) g.AddAttr(c.rect, kReverse);
    }

    // The status line.
    const std::string status = StatusLine(model, state);
    // The stored page may be beyond the pages there are now, so it is clamped before it is shown
    // counting from 1: page 2 of a screen with two pages reads "keys 2/2".
    const std::string hint = (view.keyPages > 1 ? "keys " + std::to_string(std::clamp(state.keyPage, 0, view.keyPages - 1) + 1) + "/" +
                                                       std::to_string(view.keyPages) + " PgUp PgDn  "
                                                 : std::string()) +
                             "? help  q quit ";
    // Painted last so that it covers anything drawn on row 0. The status text is cut one column
    // before the hint.
    g.Fill({0, 0, state.width, 1}, ' ', kReverse);
    g.Write(0, 0, status, kReverse, state.width - static_cast<int>(hint.size()) - 1);
    g.Write(state.width - static_cast<int>(hint.size()), 0, hint, kReverse);
    // Drawn after everything else, so a failed save stays readable over panels, ads and the help
    // box.
    if (!state.saveProblem.empty()) {
        g.Fill({0, state.height - 1, state.width, 1}, ' ', static_cast<std::uint8_t>(kReverse | kBold));
        g.Write(1, state.height - 1, state.saveProblem, static_cast<std::uint8_t>(kReverse | kBold), state.width - 2);
    }
    return view;
}

}  // namespace tq::play
