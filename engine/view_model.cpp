/*
 * Builds a plain snapshot of what the engine shows in a frame. One walk of the scenes fills the
 * widgets and, through its second callback, the world objects and cameras; these lists are then
 * sorted by id, which the lookups need. BuildViewModel makes this engine part first, lets the
 * registered passes change it, and last adds the providers' sections and facts. During the passes
 * a side list of engine objects, in the same order as the view's objects, lets a pass reach the
 * object behind an entry. Positions, sizes and colours are rounded as they are copied.
 */
#include "engine/view_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/audio.h"
#include "engine/class_memo.h"
#include "engine/engine.h"
#include "engine/physics2d.h"
#include "engine/physics3d.h"
#include "engine/render.h"
#include "engine/ui/canvas.h"
#include "engine/ui/hit_test.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tq {

namespace {

constexpr int kPlaces = 3;      // positions, sizes, colours, volumes
constexpr int kTurnPlaces = 4;  // quaternion components
constexpr int kPixelPlaces = 1; // screen rectangles

// ---- providers

struct Providers {
    std::vector<std::pair<std::string, ViewFactsProvider>> facts, sections;
    std::vector<std::pair<std::string, ViewPass>> passes;
};

// The local static is made on first use, so providers can be registered even while other files'
// statics are being set up.
Providers& TheProviders() {
    static Providers p;
    return p;
}

template <typename F>
void Put(std::vector<std::pair<std::string, F>>& list, std::string key, F f) {
    // A key added again takes the new function but keeps its first place: after a, b and a again,
    // a still runs before b. For passes this order matters, since each sees what the ones before
    // it changed.
    for (auto& [k, existing] : list)
        if (k == key) {
            existing = std::move(f);
            return;
        }
    list.emplace_back(std::move(key), std::move(f));
}

// The engine objects of the view being built, by id, in the order of its objects (valid while
// its passes run).
struct Sources {
    std::vector<std::pair<std::uint64_t, SceneObject*>> objects;
    const ViewModel* view = nullptr;
};

// One per thread, so a build on one thread does not disturb the object pointers of a build on
// another.
Sources& TheSources() {
    thread_local Sources s;
    return s;
}

// ---- rounding

ViewVec3 Round3(const Vec3& v, int places = kPlaces) {
    return {RoundView(v.x, places), RoundView(v.y, places), RoundView(v.z, places)};
}

ViewVec4 RoundTurn(Quat q) {
    // q and -q are the same turn: one sign, so that a turn reads the same every frame.
    if (q.w < 0) q = -q;
    return {RoundView(q.x, kTurnPlaces), RoundView(q.y, kTurnPlaces), RoundView(q.z, kTurnPlaces), RoundView(q.w, kTurnPlaces)};
}

ViewVec4 RoundColor(const Color& c) {
    return {RoundView(c.r, kPlaces), RoundView(c.g, kPlaces), RoundView(c.b, kPlaces), RoundView(c.a, kPlaces)};
}

// Objects are made in the order of their trees, so ids met in tree order are mostly sorted
// already (the persistent scene's, made first but met last, are the usual exception): the check
// spares the sort, and a sort orders indices and then moves each entry once.
template <typename T>
void SortById(std::vector<T>& v) {
    auto byId = [](const T& a, const T& b) { return a.id < b.id; };
    if (std::is_sorted(v.begin(), v.end(), byId)) return;
    std::vector<std::size_t> order(v.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Ids 5, 3, 9 give the order 1, 0, 2.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a].id < v[b].id; });
    std::vector<T> sorted;
    sorted.reserve(v.size());
    for (std::size_t i : order) sorted.push_back(std::move(v[i]));
    v = std::move(sorted);
}

template <typename T>
T* FindById(std::vector<T>& v, std::uint64_t id) {
    // A binary search, so the list must be in id order. It stops at the first id not below the one
    // asked for, which can be a larger one (asking for 4 among 3 and 5 stops at 5), hence the test
    // for equality.
    auto it = std::lower_bound(v.begin(), v.end(), id, [](const T& e, std::uint64_t i) { return e.id < i; });
    return it != v.end() && it->id == id ? &*it : nullptr;
}

// ---- what a component is, asked once per class

enum Kind : unsigned {
    // One bit for each kind, because a class can be several at once, such as a control that also
    // takes pointer events.
    kCanvas = 1u << 0, kLayout = 1u << 1, kVisual = 1u << 2, kSprite = 1u << 3, kShape = 1u << 4,
    kShape2D = 1u << 5, kBody2D = 1u << 6, kCamera = 1u << 7, kText = 1u << 8, kImage = 1u << 9,
    kButton = 1u << 10, kSlider = 1u << 11, kScrollbar = 1u << 12, kHandler = 1u << 13,
};

// The answer is remembered for the whole class, so it must depend on the class alone. Whether a
// component is enabled differs between instances and is asked by the callers.
unsigned KindsOfClass(const Component& c) {
    unsigned k = 0;
    if (dynamic_cast<const Canvas*>(&c) != nullptr) k |= kCanvas;
    if (dynamic_cast<const LayoutRect*>(&c) != nullptr) k |= kLayout;
    if (dynamic_cast<const Visual*>(&c) != nullptr) k |= kVisual;
    if (dynamic_cast<const SpriteVisual*>(&c) != nullptr) k |= kSprite;
    if (dynamic_cast<const Shape*>(&c) != nullptr) k |= kShape;
    if (dynamic_cast<const Shape2D*>(&c) != nullptr) k |= kShape2D;
    if (dynamic_cast<const Body2D*>(&c) != nullptr) k |= kBody2D;
    if (dynamic_cast<const Camera*>(&c) != nullptr) k |= kCamera;
    if (dynamic_cast<const Text*>(&c) != nullptr) k |= kText;
    if (dynamic_cast<const Image*>(&c) != nullptr) k |= kImage;
    if (dynamic_cast<const Button*>(&c) != nullptr) k |= kButton;
    if (dynamic_cast<const Slider*>(&c) != nullptr) k |= kSlider;
    if (dynamic_cast<const Scrollbar*>(&c) != nullptr) k |= kScrollbar;
    if (dynamic_cast<const PointerHandler*>(&c) != nullptr) k |= kHandler;
    return k;
}

unsigned KindsOf(const Component& c) { return RememberedForClass<KindsOfClass>(c); }

// ---- widgets

// A widget's kind from its components; false for objects that draw nothing and take no touch (a
// plain layout box), which the view leaves out.
struct WidgetParts {
    const LayoutRect* layout = nullptr;
    const Text* text = nullptr;
    const Image* image = nullptr;
    const Button* button = nullptr;
    const Slider* slider = nullptr;
    const Scrollbar* scrollbar = nullptr;
    bool handler = false;
    bool anyImage = false;       // enabled or not
    bool catchingImage = false;  // an enabled image that catches touches
};

// IsRaycastTarget (engine/ui/hit_test.h) from the parts already found, without casting again:
// an image that catches touches; else, on an object without an image, a control or handler.
bool RaycastTarget(const WidgetParts& p) {
    if (p.catchingImage) return true;
    // A disabled image, or one that lets touches through, still counts as an image here, so a
    // button beside it does not make the object a target.
    return !p.anyImage && (p.button != nullptr || p.slider != nullptr || p.scrollbar != nullptr || p.handler);
}

WidgetParts PartsOf(const SceneObject& g) {
    WidgetParts p;
    for (const auto& c : g.components()) {
        const Component* comp = c.get();
        const unsigned k = KindsOf(*comp);
        // Images are noted ahead of the enabled check because anyImage counts the disabled ones
        // too.
        if ((k & kImage) != 0) {
            p.anyImage = true;
            if (comp->enabled() && static_cast<const Image*>(comp)->catchesTouches) p.catchingImage = true;
        }
        if (!comp->enabled()) continue;
        // The first enabled component of each kind is taken. The static casts rely on the kind
        // bit, which was set by a dynamic_cast to the same type.
        if (p.layout == nullptr && (k & kLayout) != 0) p.layout = static_cast<const LayoutRect*>(comp);
        if (p.text == nullptr && (k & kText) != 0) p.text = static_cast<const Text*>(comp);
        if (p.image == nullptr && (k & kImage) != 0) p.image = static_cast<const Image*>(comp);
        if (p.button == nullptr && (k & kButton) != 0) p.button = static_cast<const Button*>(comp);
        if (p.slider == nullptr && (k & kSlider) != 0) p.slider = static_cast<const Slider*>(comp);
        if (p.scrollbar == nullptr && (k & kScrollbar) != 0) p.scrollbar = static_cast<const Scrollbar*>(comp);
        if ((k & kHandler) != 0) p.handler = true;
    }
    return p;
}

// The order of the tests decides: a button with a text on the same object reads "button", though
// its text is still filled in later. A handler without a control reads "scroll". A canvas object
// always gets a kind, so it is never left out.
const char* KindOf(const WidgetParts& p, bool isCanvas) {
    if (p.slider != nullptr) return "slider";
    if (p.scrollbar != nullptr) return "scrollbar";
    if (p.button != nullptr) return "button";
    if (p.handler) return "scroll";
    if (p.text != nullptr) return "text";
    if (p.image != nullptr) return "image";
    if (isCanvas) return "panel";
    return nullptr;
}

void AddObject(SceneObject& g, ViewModel& view);

// The widgets, and in the same walk the world objects.
void BuildWidgetsAndObjects(ViewModel& view) {
    // Matches view.widgets index for index until that list is sorted by id.
    std::vector<int> canvasOrders;  // of each widget, as met
    view.widgets.reserve(64);
    // The widgets above the current one, outermost first, for the parents.
    std::vector<std::pair<const SceneObject*, std::uint64_t>> path;
    // The walk meets only shown objects, so the canvases it meets are the shown ones.
    ForEachShownWidget([&](const ShownWidget& s) {
        SceneObject& g = *s.object;
        const bool isCanvas = s.canvas == &g;
        if (isCanvas) view.canvases.push_back({g.InstanceId(), g.name, s.canvasComponent != nullptr ? s.canvasComponent->drawOrder : 0, true});
        // Drops from the end of the path whatever is not above g. After A and its child B, a
        // second child C of A finds B at the end, drops it and stops at A, which becomes its
        // parent. This needs the walk to meet a parent before its children. An empty path means
        // that no widget is above g, and the parent id is then 0.
        while (!path.empty()) {
            const SceneObject* top = path.back().first;
            bool above = false;
            for (const SceneObject* o = g.parent(); o != nullptr; o = o->parent())
                if (o == top) {
                    above = true;
                    break;
                }
            if (above) break;
            path.pop_back();
        }
        const WidgetParts parts = PartsOf(g);
        const char* kind = KindOf(parts, isCanvas);
        // The object stays off the path as well, so its children take the nearest widget above it
        // as their parent.
        if (kind == nullptr) return;
        ViewWidget w;
        w.id = g.InstanceId();
        w.canvas = s.canvas != nullptr ? s.canvas->InstanceId() : 0;
        w.parent = path.empty() ? 0 : path.back().second;
        w.name = g.name;
        w.rect = {RoundView(s.rect.min.x, kPixelPlaces), RoundView(s.rect.min.y, kPixelPlaces),
                  RoundView(s.rect.max.x, kPixelPlaces), RoundView(s.rect.max.y, kPixelPlaces)};
        w.kind = kind;
        w.raycast = RaycastTarget(parts);
        if (parts.text != nullptr) {
            w.text = parts.text->text;
            // The font size is in the canvas's units: on the screen it scales as the canvas does.
            double k = 1;
            if (const Canvas* c = s.canvasComponent; c != nullptr && c->designSize.x > 0 && c->designSize.y > 0) {
                const Vec2 screen = ScreenSize();
                // The smaller ratio is the scale at which the whole design fits: 1000 by 500 on a
                // screen of 2000 by 1500 gives min(2, 3) = 2, so a font size of 14 becomes 28.
                // Without a positive design size k stays 1.
                k = std::min(screen.x / c->designSize.x, screen.y / c->designSize.y);
            }
            w.size = static_cast<int>(std::lround(parts.text->fontSize * k));
            w.align = "center";
            w.color = RoundColor(parts.text->color);
        }
        if (parts.image != nullptr) {
            w.sprite = parts.image->sprite;
            w.fill = RoundView(parts.image->fillFraction, kPlaces);
            // On an object with both, the text's colour is the one reported.
            if (parts.text == nullptr) w.color = RoundColor(parts.image->color);
        }
        if (parts.button != nullptr) w.interactable = parts.button->interactable;
        // A slider's flag replaces that of a button on the same object. A scroll bar has no flag
        // of its own, and its range is fixed at 0 to 1 because its SetValue clamps to that.
        if (parts.slider != nullptr) {
            w.interactable = parts.slider->interactable;
            w.hasValue = true;
            w.value = RoundView(parts.slider->GetValue(), kPlaces);
            w.min = RoundView(parts.slider->minValue, kPlaces);
            w.max = RoundView(parts.slider->maxValue, kPlaces);
        } else if (parts.scrollbar != nullptr) {
            w.hasValue = true;
            w.value = RoundView(parts.scrollbar->GetValue(), kPlaces);
            w.min = 0;
            w.max = 1;
        }
        path.emplace_back(&g, w.id);
        view.widgets.push_back(std::move(w));
        canvasOrders.push_back(s.canvasOrder);
    }, [&](SceneObject& g) { AddObject(g, view); });
    // Draw order: by sorting order, then as met.
    std::vector<std::size_t> order(view.widgets.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting orders 1, 0, 1 give the ranks 1, 0, 2: the second widget draws first, and the stable
    // sort keeps the other two as met. This has to come before SortById, which would part the
    // widgets from their entries in canvasOrders.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return canvasOrders[a] < canvasOrders[b]; });
    for (std::size_t rank = 0; rank < order.size(); ++rank) view.widgets[order[rank]].order = static_cast<int>(rank);
    SortById(view.widgets);
    SortById(view.canvases);
}

// ---- world objects

struct ObjectParts {
    const Visual* visual = nullptr;
    const SpriteVisual* sprite = nullptr;
    const Shape* shape = nullptr;
    const Shape2D* shape2d = nullptr;
    const Camera* camera = nullptr;
    bool body2d = false;
    bool ui = false;  // a canvas or layout rectangle: the widgets' part
};

ObjectParts PartsOf3D(const SceneObject& g) {
    ObjectParts p;
    for (const auto& c : g.components()) {
        const Component* comp = c.get();
        const unsigned k = KindsOf(*comp);
        // Asked ahead of the enabled check, so even a disabled canvas or layout rectangle keeps
        // the object out of the world objects. The remaining parts are not needed then, as
        // AddObject drops the object.
        if ((k & (kCanvas | kLayout)) != 0) {
            p.ui = true;
            return p;
        }
        if (!comp->enabled()) continue;
        // Each component goes to the first group it fits. Sprites are looked for among the
        // visuals, so a sprite can fill both the visual and the sprite part.
        if ((k & kVisual) != 0) {
            if (p.visual == nullptr) p.visual = static_cast<const Visual*>(comp);
            if (p.sprite == nullptr && (k & kSprite) != 0) p.sprite = static_cast<const SpriteVisual*>(comp);
        } else if ((k & kShape) != 0) {
            if (p.shape == nullptr) p.shape = static_cast<const Shape*>(comp);
        } else if ((k & kShape2D) != 0) {
            if (p.shape2d == nullptr) p.shape2d = static_cast<const Shape2D*>(comp);
        } else if ((k & kBody2D) != 0) {
            p.body2d = true;
        } else if ((k & kCamera) != 0) {
            if (p.camera == nullptr) p.camera = static_cast<const Camera*>(comp);
        }
    }
    return p;
}

Color MaterialColor(const Visual& v) {
    static const std::string kColor = "_Color";  // looked up for every drawn object: made once
    // The first material decides, by its "_Color" entry or else by its own colour. With no
    // material, or an empty first slot, the default Color is returned.
    const Material* m = v.commonMaterials.empty() ? nullptr : v.commonMaterials[0].get();
    if (m == nullptr) return Color{};
    auto it = m->colors.find(kColor);
    return it != m->colors.end() ? it->second : m->color;
}

void FillShape3D(const Shape& s, ViewObject& o) {
    // The shape is already in world terms, so no scale is applied here. Sizes are whole extents: a
    // radius of 0.5 gives 1 on each axis, and half sizes of 1, 2, 3 give 2, 4, 6.
    const WorldShape w = s.worldShape();
    o.center = Round3(w.center);
    o.solid = !s.touchOnly;
    if (w.kind == WorldShape::Kind::Sphere) {
        o.shape = "sphere";
        const double d = RoundView(2.0 * w.radius, kPlaces);
        o.size = {d, d, d};
    } else {
        o.shape = "box";
        o.size = Round3(w.half * 2.0f);
    }
}

void FillShape2D(const Shape2D& s, ViewObject& o) {
    // Unlike the 3D shape, this geometry is in the object's own space, so its centre and size are
    // brought into the world here.
    const ShapeGeometry2D g = s.Shape();
    const Transform& t = s.transform();
    const Vec3 scale = t.worldScale();
    o.center = Round3(t.PointToWorld(Vec3(g.center.x, g.center.y, 0)));
    o.solid = !s.touchOnly;
    o.is2d = true;
    switch (g.kind) {
        case ShapeGeometry2D::Kind::Box:
            o.shape = "box2d";
            // The absolute scale keeps the size positive on a mirrored object: a box of 2 by 1 at
            // scale (-3, 2) gives 6 by 2.
            o.size = {RoundView(g.size.x * std::fabs(scale.x), kPlaces), RoundView(g.size.y * std::fabs(scale.y), kPlaces), 0};
            break;
        case ShapeGeometry2D::Kind::Circle: {
            o.shape = "circle2d";
            // The larger side of an uneven scale is used, so that the shape stays a circle: a
            // radius of 0.5 at scale (1, -3) gives a diameter of 3.
            const double d = RoundView(2.0 * g.radius * std::max(std::fabs(scale.x), std::fabs(scale.y)), kPlaces);
            o.size = {d, d, 0};
            break;
        }
        case ShapeGeometry2D::Kind::Polygon:
            o.shape = "polygon2d";
            // The points are relative to the object's position, so the centre is set back to it.
            // They are scaled but not turned, the turn being in the object's rot, and the scale
            // keeps its sign, so a mirrored object has mirrored points.
            o.center = Round3(t.position());
            for (const Vec2& p : g.points) o.points.push_back({RoundView(p.x * scale.x, kPlaces), RoundView(p.y * scale.y, kPlaces)});
            break;
        // Shape name and size stay unset; the centre and the flags above still hold.
        case ShapeGeometry2D::Kind::None:
            break;
    }
}

void AddCamera(const Camera& cam, ViewModel& view) {
    ViewCamera v;
    v.id = cam.object().InstanceId();
    v.pos = Round3(cam.transform().position());
    v.rot = RoundTurn(cam.transform().rotation());
    v.fov = RoundView(cam.viewAngle, kPlaces);
    v.ortho = cam.orthographic;
    v.orthoSize = RoundView(cam.viewHalfHeight, kPlaces);
    v.depth = cam.depth;
    v.is2d = cam.orthographic;
    static const std::string kMainTag = "MainCamera";
    // The tag alone decides, so more than one camera can be marked as main.
    v.main = cam.object().tag == kMainTag;
    view.cameras.push_back(v);
}

// A world object (met by the widgets' walk, off every canvas) when it has something to show.
void AddObject(SceneObject& g, ViewModel& view) {
    const ObjectParts p = PartsOf3D(g);
    if (p.ui) return;
    // A camera goes into its own list whatever else the object has; the object itself is added
    // only if it also has a visual, a shape or a glyph.
    if (p.camera != nullptr) AddCamera(*p.camera, view);
    if (p.visual != nullptr || p.shape != nullptr || p.shape2d != nullptr || !g.glyph.empty()) {
        const Transform& t = g.transform();
        ViewObject o;
        o.id = g.InstanceId();
        o.name = g.name;
        if (const Scene* scene = g.scene()) o.scene = scene->name();
        o.pos = Round3(t.position());
        o.rot = RoundTurn(t.rotation());
        o.scale = Round3(t.worldScale());
        o.center = o.pos;
        o.glyph = g.glyph;
        o.tag = g.tag;
        o.is2d = p.body2d || p.sprite != nullptr;
        // The first part present gives shape and size: a 3D shape, then a 2D shape, a sprite, and
        // last a plain visual. An object with only a glyph gets no shape name and keeps its
        // position as its centre.
        if (p.shape != nullptr) {
            FillShape3D(*p.shape, o);
        } else if (p.shape2d != nullptr) {
            FillShape2D(*p.shape2d, o);
        } else if (p.sprite != nullptr) {
            o.shape = "sprite";
            o.size = {o.scale[0], o.scale[1], 0};
        } else if (p.visual != nullptr) {
            o.shape = "mesh";
            o.size = o.scale;
        }
        // Chosen apart from the shape, so an object with both a box and a sprite reports the box's
        // size with the sprite's picture and colour.
        if (p.sprite != nullptr) {
            o.sprite = p.sprite->sprite;
            o.color = RoundColor(p.sprite->color);
        } else if (p.visual != nullptr) {
            o.color = RoundColor(MaterialColor(*p.visual));
        }
        // Added together with the view object, so that both lists hold the same ids when the
        // passes start.
        TheSources().objects.emplace_back(o.id, &g);
        view.objects.push_back(std::move(o));
    }
}

}  // namespace

double RoundView(double v, int decimals) {
    // Infinity and NaN are shown as 0.
    if (!std::isfinite(v)) return 0;
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    // Places outside 0 to 6 are pulled into that range, which is the size of the table. With 3
    // places 1.23456 becomes round(1234.56) / 1000 = 1.235, and -0.0004 becomes 0.
    const double k = kScale[std::clamp(decimals, 0, 6)];
    // Adding 0 turns -0 into 0.
    return std::round(v * k) / k + 0.0;
}

// Works only while the list is in id order, as BuildEngineView leaves it, so a pass that adds
// entries has to keep that order. Null when no entry has the id.
ViewObject* ViewModel::FindObject(std::uint64_t id) { return FindById(objects, id); }
ViewWidget* ViewModel::FindWidget(std::uint64_t id) { return FindById(widgets, id); }
// The cast only lets both versions share one search, which does not change the list; the result is
// const again.
const ViewObject* ViewModel::FindObject(std::uint64_t id) const { return FindById(const_cast<std::vector<ViewObject>&>(objects), id); }
const ViewWidget* ViewModel::FindWidget(std::uint64_t id) const { return FindById(const_cast<std::vector<ViewWidget>&>(widgets), id); }

void AddViewFacts(std::string key, ViewFactsProvider provider) { Put(TheProviders().facts, std::move(key), std::move(provider)); }
bool AddViewSection(std::string key, ViewFactsProvider provider) {
    static const char* const kEngineKeys[] = {"scene", "scenes", "time",   "screen", "canvases", "widgets",
                                              "objects", "cameras", "sounds", "audio", "sky",     "facts"};
    // A key that belongs to the engine's own part of the view is refused, and the provider is then
    // not kept.
    for (const char* k : kEngineKeys)
        if (key == k) return false;
    Put(TheProviders().sections, std::move(key), std::move(provider));
    return true;
}
void AddViewPass(std::string name, ViewPass pass) { Put(TheProviders().passes, std::move(name), std::move(pass)); }
void ClearViewProviders() { TheProviders() = Providers{}; }

ViewModel BuildEngineView(Engine& engine) {
    ViewModel view;
    if (const Scene* s = engine.ActiveScene()) view.scene = s->name();
    const std::vector<Scene*> loaded = engine.LoadedScenes();
    for (const Scene* s : loaded) view.scenes.push_back(s->name());
    view.gameTimeScale = RoundView(engine.time().gameTimeScale, kPlaces);
    view.paused = engine.IsPaused();
    view.screenW = engine.device().screenWidth;
    view.screenH = engine.device().screenHeight;
    view.listenerVolume = RoundView(engine.device().listenerVolume, kPlaces);

    auto& sources = TheSources().objects;
    // AddObject appends to this list during the walk, so entries of an earlier build have to go
    // first; their objects may no longer exist.
    sources.clear();
    BuildWidgetsAndObjects(view);
    SortById(view.objects);
    auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Gives the same order as view.objects, which ForEachViewObject needs to pair the two lists by
    // index.
    if (!std::is_sorted(sources.begin(), sources.end(), byId)) std::sort(sources.begin(), sources.end(), byId);
    SortById(view.cameras);

    // Only sounds started in the current frame are listed; without a sound log the list stays
    // empty.
    if (const SoundLog* log = engine.GetModule<SoundLog>())
        for (const StartedSound* s : log->OfFrame(engine.time().frameNumber))
            view.sounds.push_back({s->id, s->clip, RoundView(s->volume, kPlaces), s->loop});

    static const std::string kRotation = "_Rotation";  // read each frame: the key is made once
    if (const Material* sky = SceneSky::skyMaterialNow()) {
        view.hasSky = true;
        // A sky material without this entry counts as turned by 0.
        auto it = sky->floats.find(kRotation);
        view.skyRotation = RoundView(it != sky->floats.end() ? it->second : 0.0f, kPlaces);
    }
    return view;
}

void ForEachViewObject(ViewModel& view, const std::function<void(SceneObject&, ViewObject&)>& f) {
    const Sources& s = TheSources();
    // Does nothing outside a pass or for a view other than the one being built. A pass that
    // changes the number of objects makes later calls visit nothing, and with equal numbers a pair
    // whose ids differ is skipped. The function f may change an entry but must not add or remove
    // entries during the loop.
    if (s.view != &view || s.objects.size() != view.objects.size()) return;
    for (std::size_t i = 0; i < s.objects.size(); ++i)
        if (view.objects[i].id == s.objects[i].first) f(*s.objects[i].second, view.objects[i]);
}

ViewModel BuildViewModel(Engine& engine) {
    ViewModel view = BuildEngineView(engine);
    const Providers& p = TheProviders();
    Sources& sources = TheSources();
    // Set after the view has been returned into its place here, since ForEachViewObject compares
    // addresses.
    sources.view = &view;
    for (const auto& [name, pass] : p.passes) pass(engine, view);
    // The engine pointers are valid only while the passes run. Clearing the view and the list
    // makes a later ForEachViewObject do nothing instead of following pointers to objects that may
    // be gone.
    sources.view = nullptr;
    sources.objects.clear();
    // Sections and facts are asked for after the passes and are given the engine, not the view. A
    // null result leaves the key out, so a provider with nothing to say adds no empty entry.
    for (const auto& [key, f] : p.sections) {
        nlohmann::json v = f(engine);
        if (!v.is_null()) view.sections[key] = std::move(v);
    }
    for (const auto& [key, f] : p.facts) {
        nlohmann::json v = f(engine);
        if (!v.is_null()) view.facts[key] = std::move(v);
    }
    return view;
}

}  // namespace tq
