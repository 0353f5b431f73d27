#include "engine/ui/hit_test.h"

#include <algorithm>
#include <vector>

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
    const Vec2 ref = canvas.referenceResolution;
    float k = 1;
    if (ref.x > 0 && ref.y > 0) k = std::min(screen.x / ref.x, screen.y / ref.y);
    if (!(k > 0)) k = 1;
    Frame f;
    f.max = screen / k;
    f.scale = Vec2(k, k);
    return f;
}

Frame ChildFrame(const Frame& parent, const GameObject& child) {
    Frame f;
    Vec2 pivot;
    if (const auto* r = child.ComponentOn<LayoutRect>()) {
        const Vec2 size = parent.max - parent.min;
        const Vec2 a0 = parent.min + r->anchorMin * size, a1 = parent.min + r->anchorMax * size;
        const Vec2 own = (a1 - a0) + r->size;
        pivot = a0 + (a1 - a0) * r->pivot + r->anchoredPosition;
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

template <typename T>
bool HasLive(const GameObject& g) {
    for (T* c : g.ComponentsOn<T>())
        if (c->enabled()) return true;
    return false;
}

bool TakesTouches(const GameObject& g) {
    if (HasLive<Button>(g) || HasLive<Slider>(g) || HasLive<Scrollbar>(g)) return true;
    for (const auto& c : g.components())
        if (c->enabled() && dynamic_cast<const PointerHandler*>(c.get()) != nullptr) return true;
    return false;
}

}  // namespace

bool IsRaycastTarget(const GameObject& g) {
    bool hasImage = false;
    for (const Image* im : g.ComponentsOn<Image>()) {
        hasImage = true;
        if (im->enabled() && im->catchesTouches) return true;
    }
    // An image that does not catch touches lets them through, its control included.
    return !hasImage && TakesTouches(g);
}

namespace {

struct Search {
    Vec2 point;
    long next = 0;  // the hierarchy index of the next object visited
    GameObject* best = nullptr;
    int bestOrder = 0;
};

// Visits the tree in drawing order within each sorting order: a parent before its children, then
// the siblings in order. `parent` is null above the first canvas.
void Visit(GameObject& g, const Frame* parent, int order, Search& s) {
    if (!g.activeInTree() || g.IsDestroyPending()) return;
    const Canvas* canvas = g.ComponentOn<Canvas>();
    if (canvas != nullptr && !canvas->enabled()) return;
    Frame f;
    const bool onCanvas = parent != nullptr || canvas != nullptr;
    if (parent != nullptr)
        f = ChildFrame(*parent, g);
    else if (canvas != nullptr)
        f = RootFrame(*canvas);
    if (canvas != nullptr) order = canvas->drawOrder;
    ++s.next;
    // Later in the same order draws over earlier, so an equal order replaces the best so far.
    if (onCanvas && (s.best == nullptr || order >= s.bestOrder) && IsRaycastTarget(g) && f.Screen().Contains(s.point)) {
        s.best = &g;
        s.bestOrder = order;
    }
    for (const auto& c : g.children()) Visit(*c, onCanvas ? &f : nullptr, order, s);
}

// The object's canvas by its exact type (no class derives from Canvas): this walk meets every
// active object of the world too, where a cast per component would be most of its cost.
const Canvas* CanvasOn(const GameObject& g) {
    static const TypeInfo* const canvasType = &Registry::Of<Canvas>();
    for (const auto& c : g.components())
        if (&c->typeInfo() == canvasType) return static_cast<const Canvas*>(c.get());
    return nullptr;
}

// The same walk as Visit, handing every shown object to `visit`.
void VisitShown(GameObject& g, const Frame* parent, GameObject* canvasObject, const Canvas* canvasOf, int order,
                const std::function<void(const ShownWidget&)>& visit, const std::function<void(GameObject&)>& world) {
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
void ForLiveHandlers(GameObject& o, F f) {
    std::vector<Ref<Component>> comps;
    for (const auto& c : o.components()) comps.emplace_back(c.get());
    for (auto& r : comps)
        if (auto* h = dynamic_cast<PointerHandler*>(r.get()); h != nullptr && r->isActiveAndEnabled()) f(*h);
}

}  // namespace

Vec2 ScreenSize() {
    const Device& d = Engine::Current().device();
    return Vec2(static_cast<float>(d.screenWidth), static_cast<float>(d.screenHeight));
}

bool WidgetScreenRect(const GameObject& widget, ScreenRect& out) {
    // The chain from the outermost canvas down to the widget.
    std::vector<const GameObject*> chain;
    std::size_t root = 0;
    bool found = false;
    for (const GameObject* o = &widget; o != nullptr; o = o->parent()) {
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

void ForEachShownWidget(const std::function<void(const ShownWidget&)>& visit, const std::function<void(GameObject&)>& world) {
    for (Scene* scene : Engine::Current().LoadedScenes())
        for (const auto& r : scene->roots()) VisitShown(*r, nullptr, nullptr, nullptr, 0, visit, world);
}

GameObject* HitTest(Vec2 screenPoint) {
    Search s;
    s.point = screenPoint;
    for (Scene* scene : Engine::Current().LoadedScenes())
        for (const auto& r : scene->roots()) Visit(*r, nullptr, 0, s);
    return s.best;
}

GameObject* TouchReceiver(GameObject& hit) {
    for (GameObject* o = &hit; o != nullptr; o = o->parent()) {
        if (HasLive<Button>(*o) || HasLive<Slider>(*o) || HasLive<Scrollbar>(*o)) return o;
        for (const auto& c : o->components())
            if (c->isActiveAndEnabled() && dynamic_cast<const PointerHandler*>(c.get()) != nullptr) return o;
    }
    return nullptr;
}

GameObject* Tap(Vec2 screenPoint) {
    GameObject* hit = HitTest(screenPoint);
    GameObject* receiver = hit != nullptr ? TouchReceiver(*hit) : nullptr;
    if (receiver == nullptr) return nullptr;
    Ref<GameObject> keep(receiver);
    PointerEventData e;
    e.position = screenPoint;
    SendPointerDown(*receiver, e);
    if (!keep) return nullptr;
    SendPointerUp(*receiver, e);
    if (!keep) return nullptr;
    ForLiveHandlers(*receiver, [&](PointerHandler& h) { h.OnPointerClick(e); });
    if (!keep) return nullptr;
    // A button that cannot be pressed (not interactable, disabled) takes the touch and does nothing.
    if (auto* b = receiver->ComponentOn<Button>()) b->Press();
    return keep.get();
}

}  // namespace tq
