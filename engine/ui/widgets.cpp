/*
 * Switches panels on and off, passes pointer events to the handlers on an object, and runs the
 * presses and value changes of the controls. An accepted press stores its object as the selection,
 * kept in a module of the current engine, before it calls the listeners. Slider and scroll bar
 * values are likewise clamped and stored first.
 */
#include <cmath>

#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tq {

void ShowPanel(Canvas* panel) {
    if (panel == nullptr) return;
    panel->object().SetActiveFlag(true);
    panel->SetEnabled(true);
}

void HidePanel(Canvas* panel) {
    if (panel == nullptr) return;
    panel->object().SetActiveFlag(false);
    panel->SetEnabled(false);
}

// The object and its canvas must both be on, which is why ShowPanel and HidePanel switch the two
// together.
bool IsPanelShown(const Canvas* panel) { return panel != nullptr && panel->enabled() && panel->object().activeInTree(); }

void Image::SizeToPicture() {
    ++nativeSizeCalls;
    // A native size of 0 by 0 leaves the rectangle alone, though the call has been counted.
    if (auto* r = ComponentOn<LayoutRect>(); r != nullptr && (nativeSize.x > 0 || nativeSize.y > 0)) r->size = nativeSize;
}

namespace {
struct UiState : EngineModule {
    Ref<SceneObject> selected;
};
Ref<SceneObject>& Selected() { return Engine::Current().RequireModule<UiState>().selected; }
template <typename F>
void ForHandlers(SceneObject& o, F f) {
    // A handler may change the object's components while it runs, so the loop goes over its own
    // list and checks each one just before its call.
    std::vector<Ref<Component>> comps;
    for (const auto& c : o.components()) comps.emplace_back(c.get());
    for (auto& r : comps)
        if (auto* h = dynamic_cast<PointerHandler*>(r.get()); h != nullptr && r->isLive()) f(*h);
}
}  // namespace

SceneObject* PointerRouter::selectedObject() { return Selected().get(); }
void PointerRouter::SetSelectedObject(SceneObject* o) { Selected() = o; }

void SendPointerDown(SceneObject& o, PointerEvent& e) {
    e.pointerPress = &o;
    ForHandlers(o, [&](PointerHandler& h) { h.OnPress(e); });
}
void SendPointerUp(SceneObject& o, PointerEvent& e) {
    ForHandlers(o, [&](PointerHandler& h) { h.OnRelease(e); });
}
void SendDrag(SceneObject& o, Vec2 delta) {
    PointerEvent e;
    e.pointerPress = &o;
    ForHandlers(o, [&](PointerHandler& h) { h.OnDragStart(e); });
    e.delta = delta;
    // With a delta of (5, 0) the start is seen at (0, 0), the move and the end at (5, 0).
    e.position += delta;
    ForHandlers(o, [&](PointerHandler& h) { h.OnDrag(e); });
    ForHandlers(o, [&](PointerHandler& h) { h.OnDragEnd(e); });
}

bool Button::Press() {
    if (!CanPress()) return false;
    PointerRouter::SetSelectedObject(&object());
    onClick.Invoke(engine());
    return true;
}

float Slider::Clamp(float v) const {
    v = v < minValue ? minValue : (v > maxValue ? maxValue : v);
    return integersOnly ? std::round(v) : v;
}

void Slider::SetValue(float v) {
    v = Clamp(v);
    // Compared after clamping: with a maximum of 1 and a value of 1, setting 5 notifies nobody.
    if (v == value_) return;
    value_ = v;
    if (!object().IsConstructing()) valueChanged.Invoke(engine(), v);
}

void Slider::SetValueQuietly(float v) { value_ = Clamp(v); }

void Scrollbar::SetValue(float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    if (v == value_) return;
    value_ = v;
    if (!object().IsConstructing()) valueChanged.Invoke(engine(), v);
}

TQ_REGISTER(Canvas);
TQ_REGISTER(LayoutRect);
TQ_REGISTER(Text);
TQ_REGISTER(Image);
TQ_REGISTER(Button);
TQ_REGISTER(Slider);
TQ_REGISTER(Scrollbar);

}  // namespace tq
