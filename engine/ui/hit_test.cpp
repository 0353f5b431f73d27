#include "engine/ui/hit_test.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/class_memo.h"
#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tq {

namespace {

// An object's rectangle in its own layout space, and the map from that space to the screen
// (screen = offset + scale * point, per axis).
struct Frame {
    Vec2 min{0, 0}, max{0, 0};
    Vec2 offset{0, 0}, scale{1, 1};

    ScreenRect Screen() const {
        const Vec2 a = offset + scale * min, b = offset + scale * max;
        return {glm::min(a, b), glm::max(a, b)};
    }
};

Frame RootFrame(const Canvas& canvas) {
    const Vec2 screen = ScreenSize();
    const Vec2 ref = canvas.designSize;
    float k = 1;
    if (ref.x > 0 && ref.y > 0) k = std::min(screen.x / ref.x, screen.y / ref.y);
    if (!(k > 0)) k = 1;
    Frame f;
    f.max = screen / k;
    f.scale = Vec2(k, k);
    return f;
}

Frame ChildFrame(const Frame& parent, const SceneObject& child) {
    Frame f;
    Vec2 pivot;
    if (const auto* r = child.ComponentOn<LayoutRect>()) {
        const Vec2 size = parent.max - parent.min;
        const Vec2 a0 = parent.min + r->anchorLow * size, a1 = parent.min + r->anchorHigh * size;
        const Vec2 own = (a1 - a0) + r->size;
        pivot = a0 + (a1 - a0) * r->pivot + r->anchorOffset;
        f.min = pivot - r->pivot * own;
        f.max = f.min + own;
    } else {
        f.min = parent.min;
        f.max = parent.max;
        pivot = (f.min + f.max) * 0.5f;
    }
    // The object's space maps into its parent's as pivot + s * (p - pivot).
    const Vec3 s3 = child.transform().localScale();
    const Vec2 s(s3.x, s3.y);
    f.scale = parent.scale * s;
    f.offset = parent.offset + parent.scale * (pivot - s * pivot);
    return f;
}

// What a component is to the hit test, asked once per class: the hit test meets every shown
// object at every test, and a cast per component and kind was most of its cost.
enum TouchKind : unsigned { kImage = 1u << 0, kControl = 1u << 1, kHandler = 1u << 2 };

unsigned TouchKindsOfClass(const Component& c) {
    unsigned k = 0;
    if (dynamic_cast<const Image*>(&c) != nullptr) k |= kImage;
    if (dynamic_cast<const Button*>(&c) != nullptr || dynamic_cast<const Slider*>(&c) != nullptr ||
        dynamic_cast<const Scrollbar*>(&c) != nullptr)
        k |= kControl;
    if (dynamic_cast<const PointerHandler*>(&c) != nullptr) k |= kHandler;
    return k;
}

unsigned TouchKindsOf(const Component& c) { return RememberedForClass<TouchKindsOfClass>(c); }

}  // namespace

bool IsRaycastTarget(const SceneObject& g) {
    bool hasImage = false, takesTouches = false;
    for (const auto& c : g.components()) {
        const unsigned k = TouchKindsOf(*c);
        if ((k & kImage) != 0) {
            hasImage = true;
            if (c->enabled() && static_cast<const Image*>(c.get())->catchesTouches) return true;
        }
        // An enabled control or pointer handler takes touches.
        if ((k & (kControl | kHandler)) != 0 && c->enabled()) takesTouches = true;
    }
    // An image that does not catch touches lets them through, its control included.
    return !hasImage && takesTouches;
}

namespace {

// The topmost target found so far under each point of one walk.
struct Search {
    std::span<const Vec2> points;
    struct Best {
        SceneObject* object = nullptr;
        int order = 0;
    };
    std::vector<Best> best;
};

// The object's canvas by its exact type (no class derives from Canvas): this walk meets every
// active object of the world too, where a cast per component would be most of its cost.
const Canvas* CanvasOn(const SceneObject& g) {
    static const TypeInfo* const canvasType = &Registry::Of<Canvas>();
    for (const auto& c : g.components())
        if (&c->typeInfo() == canvasType) return static_cast<const Canvas*>(c.get());
    return nullptr;
}

// Visits the tree in drawing order within each sorting order: a parent before its children, then
// the siblings in order. `parent` is null above the first canvas.
void Visit(SceneObject& g, const Frame* parent, int order, Search& s) {
    if (!g.activeInTree() || g.IsDestroyPending()) return;
    const Canvas* canvas = CanvasOn(g);
    if (canvas != nullptr && !canvas->enabled()) return;
    Frame f;
    const bool onCanvas = parent != nullptr || canvas != nullptr;
    if (parent != nullptr)
        f = ChildFrame(*parent, g);
    else if (canvas != nullptr)
        f = RootFrame(*canvas);
    if (canvas != nullptr) order = canvas->drawOrder;
    // Later in the same order draws over earlier, so an equal order replaces the best so far.
    if (onCanvas && IsRaycastTarget(g)) {
        const ScreenRect rect = f.Screen();
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            Search::Best& best = s.best[i];
            if ((best.object == nullptr || order >= best.order) && rect.Contains(s.points[i])) best = {&g, order};
        }
    }
    for (const auto& c : g.children()) Visit(*c, onCanvas ? &f : nullptr, order, s);
}

// The same walk as Visit, handing every shown object to `visit`.
void VisitShown(SceneObject& g, const Frame* parent, SceneObject* canvasObject, const Canvas* canvasOf, int order,
                const std::function<void(const ShownWidget&)>& visit, const std::function<void(SceneObject&)>& world) {
    if (!g.activeInTree() || g.IsDestroyPending()) return;
    const Canvas* canvas = CanvasOn(g);
    if (canvas != nullptr && !canvas->enabled()) return;
    Frame f;
    if (parent != nullptr)
        f = ChildFrame(*parent, g);
    else if (canvas != nullptr)
        f = RootFrame(*canvas);
    if (canvas != nullptr) {
        order = canvas->drawOrder;
        canvasObject = &g;
        canvasOf = canvas;
    }
    const bool onCanvas = parent != nullptr || canvas != nullptr;
    if (onCanvas)
        visit(ShownWidget{&g, canvasObject, canvasOf, f.Screen(), order});
    else if (world)
        world(g);
    for (const auto& c : g.children()) VisitShown(*c, onCanvas ? &f : nullptr, canvasObject, canvasOf, order, visit, world);
}

template <typename F>
void ForLiveHandlers(SceneObject& o, F f) {
    std::vector<Ref<Component>> comps;
    for (const auto& c : o.components()) comps.emplace_back(c.get());
    for (auto& r : comps)
        if (auto* h = dynamic_cast<PointerHandler*>(r.get()); h != nullptr && r->isLive()) f(*h);
}

}  // namespace

Vec2 ScreenSize() {
    const Device& d = Engine::Current().device();
    return Vec2(static_cast<float>(d.screenWidth), static_cast<float>(d.screenHeight));
}

bool WidgetScreenRect(const SceneObject& widget, ScreenRect& out) {
    // The chain from the outermost canvas down to the widget.
    std::vector<const SceneObject*> chain;
    std::size_t root = 0;
    bool found = false;
    for (const SceneObject* o = &widget; o != nullptr; o = o->parent()) {
        chain.push_back(o);
        if (o->ComponentOn<Canvas>() != nullptr) {
            root = chain.size() - 1;
            found = true;
        }
    }
    if (!found) return false;
    Frame f = RootFrame(*chain[root]->ComponentOn<Canvas>());
    for (std::size_t i = root; i-- > 0;) f = ChildFrame(f, *chain[i]);
    out = f.Screen();
    return true;
}

void ForEachShownWidget(const std::function<void(const ShownWidget&)>& visit, const std::function<void(SceneObject&)>& world) {
    for (Scene* scene : Engine::Current().LoadedScenes())
        for (const auto& r : scene->roots()) VisitShown(*r, nullptr, nullptr, nullptr, 0, visit, world);
}

SceneObject* HitTest(Vec2 screenPoint) {
    SceneObject* hit = nullptr;
    HitTestAll(std::span<const Vec2>(&screenPoint, 1), std::span<SceneObject*>(&hit, 1));
    return hit;
}

void HitTestAll(std::span<const Vec2> screenPoints, std::span<SceneObject*> hits) {
    Search s;
    s.points = screenPoints;
    s.best.resize(screenPoints.size());
    for (Scene* scene : Engine::Current().LoadedScenes())
        for (const auto& r : scene->roots()) Visit(*r, nullptr, 0, s);
    for (std::size_t i = 0; i < screenPoints.size() && i < hits.size(); ++i) hits[i] = s.best[i].object;
}

SceneObject* TouchReceiver(SceneObject& hit) {
    for (SceneObject* o = &hit; o != nullptr; o = o->parent()) {
        for (const auto& c : o->components())
            if ((TouchKindsOf(*c) & kControl) != 0 && c->enabled()) return o;
        for (const auto& c : o->components())
            if ((TouchKindsOf(*c) & kHandler) != 0 && c->isLive()) return o;
    }
    return nullptr;
}

SceneObject* Tap(Vec2 screenPoint) {
    SceneObject* hit = HitTest(screenPoint);
    SceneObject* receiver = hit != nullptr ? TouchReceiver(*hit) : nullptr;
    if (receiver == nullptr) return nullptr;
    Ref<SceneObject> keep(receiver);
    PointerEvent e;
    e.position = screenPoint;
    SendPointerDown(*receiver, e);
    if (!keep) return nullptr;
    SendPointerUp(*receiver, e);
    if (!keep) return nullptr;
    ForLiveHandlers(*receiver, [&](PointerHandler& h) { h.OnTap(e); });
    if (!keep) return nullptr;
    // A button that cannot be pressed (not interactable, disabled) takes the touch and does nothing.
    if (auto* b = receiver->ComponentOn<Button>()) b->Press();
    return keep.get();
}

}  // namespace tq
