#pragma once
// Where widgets are on the screen, and which one a finger at a screen point touches. Every front
// end (the terminal view, the browser page, the scenario runner) sends its input through these,
// so a key, a click and a touch reach what a finger there would reach.
//
// The screen is the device's screen size in pixels, with its origin at the bottom-left corner and
// y up (pointer events use the same directions). A canvas on no other canvas covers the whole
// screen, scaled evenly so that its reference resolution just fits. Inside it each widget's
// rectangle is worked out from its parent's: the anchors pick a part of the parent's rectangle,
// the size is added to that part, the pivot is the point of the rectangle that the position moves
// from the anchors' point, and the object's scale (x and y) shrinks or grows it about its pivot,
// children included. An object without a layout rectangle covers its parent's rectangle. Turns
// are left out: a turned widget is hit on its unturned rectangle.
//
// What draws over what: a widget of a canvas with a higher sorting order draws over one with a
// lower order; on the same order the one later in the hierarchy (scene load order, then the tree
// from the top, a parent before its children and siblings in order) draws over the earlier one.
// The raycast targets are the images that catch touches and, on objects without an image, the
// controls and pointer-event handlers themselves. Only what is shown can be touched: the object
// active in the hierarchy and every canvas on it or above it enabled.
#include <functional>
#include <span>

#include "engine/scene_object.h"
#include "engine/math.h"

namespace tq {

class Canvas;

// A rectangle on the screen, in pixels.
struct ScreenRect {
    Vec2 min{0, 0}, max{0, 0};

    Vec2 Centre() const { return (min + max) * 0.5f; }
    Vec2 Size() const { return max - min; }
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// The screen size in pixels (the current engine's device).
Vec2 ScreenSize();

// The rectangle a widget covers on the screen. False when the object is on no canvas.
bool WidgetScreenRect(const SceneObject& widget, ScreenRect& out);

// Whether a touch can land on the object itself (an image that catches touches, or a control or
// pointer-event handler on an object without an image); says nothing of whether it is shown.
bool IsRaycastTarget(const SceneObject& g);

// A shown object on a canvas, as ForEachShownWidget meets it.
struct ShownWidget {
    SceneObject* object = nullptr;
    SceneObject* canvas = nullptr;  // the object of the nearest canvas at or above it
    const Canvas* canvasComponent = nullptr;  // that canvas
    ScreenRect rect;
    int canvasOrder = 0;           // the sorting order it draws in
};

// Every shown object on a canvas, over the loaded scenes, in hierarchy order: within one sorting
// order an object met later draws over one met earlier (the order the hit test uses). `world`,
// when given, meets in the same walk every active object that is on no canvas.
void ForEachShownWidget(const std::function<void(const ShownWidget&)>& visit,
                        const std::function<void(SceneObject&)>& world = nullptr);

// The topmost raycast target under a screen point, over all canvases; null when there is none.
SceneObject* HitTest(Vec2 screenPoint);
// HitTest of many points in one walk of the scenes: hits[i] for screenPoints[i].
void HitTestAll(std::span<const Vec2> screenPoints, std::span<SceneObject*> hits);

// The object that takes a touch on `hit`: the first, from it up through its parents, with a
// button, slider, scroll bar or pointer-event handler; null when none does.
SceneObject* TouchReceiver(SceneObject& hit);

// A finger's press and release at a screen point: pointer down, up and click go to the receiver
// of the topmost raycast target there, and its button is pressed when it can be. Returns the
// receiver (null when the touch reached nothing that takes touches).
SceneObject* Tap(Vec2 screenPoint);

}  // namespace tq
