#pragma once
// Canvases and rectangles. A canvas's enabled flag is apart from its object's active flag: a panel
// is shown by activating its object and enabling its canvas.
#include "engine/component.h"

namespace tq {

class Canvas : public Component {
public:
    TQ_TYPE_NAME("Canvas")
    int drawOrder = 0;  // higher draws over lower
    // The screen size the canvas was laid out for. A canvas on no other canvas is scaled evenly so
    // that this size just fits the screen, and covers the whole screen; (0, 0) lays it out in screen
    // pixels. A canvas inside another is laid out as a widget of it and does not use this.
    Vec2 designSize{0, 0};
    static void Bind(ClassBinder<Canvas>& b) {
        b.OnePerObject();
        b.Field("drawOrder", &Canvas::drawOrder);
        b.Field("designSize", &Canvas::designSize);
    }
};

// Shows a panel (object active, canvas enabled) or hides it (the reverse). Null is ignored.
void ShowPanel(Canvas* panel);
void HidePanel(Canvas* panel);
bool IsPanelShown(const Canvas* panel);

class LayoutRect : public Component {
public:
    TQ_TYPE_NAME("LayoutRect")
    Vec2 size{100, 100};
    Vec2 anchorOffset{0, 0};
    Vec2 anchorLow{0.5f, 0.5f}, anchorHigh{0.5f, 0.5f}, pivot{0.5f, 0.5f};

    Vec2 GetSize() const { return size; }
    void SetSize(Vec2 s) { size = s; }
    Vec2 GetAnchorOffset() const { return anchorOffset; }
    void SetAnchorOffset(Vec2 p) { anchorOffset = p; }

    static void Bind(ClassBinder<LayoutRect>& b) {
        b.OnePerObject();
        b.Field("size", &LayoutRect::size);
        b.Field("anchorOffset", &LayoutRect::anchorOffset);
        b.Field("anchorLow", &LayoutRect::anchorLow);
        b.Field("anchorHigh", &LayoutRect::anchorHigh);
        b.Field("pivot", &LayoutRect::pivot);
    }
};

}  // namespace tq
