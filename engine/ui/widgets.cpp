#include <cmath>

#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tq {

void ShowPanel(Canvas* panel) {
    if (panel == nullptr) return;
    panel->gameObject().SetActive(true);
    panel->SetEnabled(true);
}

void HidePanel(Canvas* panel) {
    if (panel == nullptr) return;
    panel->gameObject().SetActive(false);
    panel->SetEnabled(false);
}

bool IsPanelShown(const Canvas* panel) { return panel != nullptr && panel->enabled() && panel->gameObject().activeInTree(); }

void Image::SetNativeSize() {
    ++nativeSizeCalls;
    if (auto* r = ComponentOn<LayoutRect>(); r != nullptr && (nativeSize.x > 0 || nativeSize.y > 0)) r->size = nativeSize;
}

namespace {
struct UiState : EngineModule {
    Ref<GameObject> selected;
};
Ref<GameObject>& Selected() { return Engine::Current().RequireModule<UiState>().selected; }
template <typename F>
void ForHandlers(GameObject& o, F f) {
    std::vector<Ref<Component>> comps;
    for (const auto& c : o.components()) comps.emplace_back(c.get());
    for (auto& r : comps)
        if (auto* h = dynamic_cast<PointerHandler*>(r.get()); h != nullptr && r->isActiveAndEnabled()) f(*h);
}
}  // namespace

GameObject* EventSystem::currentSelectedGameObject() { return Selected().get(); }
void EventSystem::SetSelectedGameObject(GameObject* o) { Selected() = o; }

void SendPointerDown(GameObject& o, PointerEventData& e) {
    e.pointerPress = &o;
    ForHandlers(o, [&](PointerHandler& h) { h.OnPointerDown(e); });
}
void SendPointerUp(GameObject& o, PointerEventData& e) {
    ForHandlers(o, [&](PointerHandler& h) { h.OnPointerUp(e); });
}
void SendDrag(GameObject& o, Vec2 delta) {
    PointerEventData e;
    e.pointerPress = &o;
    ForHandlers(o, [&](PointerHandler& h) { h.OnBeginDrag(e); });
    e.delta = delta;
    e.position += delta;
    ForHandlers(o, [&](PointerHandler& h) { h.OnDrag(e); });
    ForHandlers(o, [&](PointerHandler& h) { h.OnEndDrag(e); });
}

bool Button::Press() {
    if (!CanPress()) return false;
    EventSystem::SetSelectedGameObject(&gameObject());
    onClick.Invoke(engine());
    return true;
}

float Slider::Clamp(float v) const {
    v = v < minValue ? minValue : (v > maxValue ? maxValue : v);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
    v = Clamp(v);
    if (v == value_) return;
    value_ = v;
    if (!gameObject().IsConstructing()) onValueChanged.Invoke(engine(), v);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Clamp(v); }

void Scrollbar::SetValue(float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    if (v == value_) return;
    value_ = v;
    if (!gameObject().IsConstructing()) onValueChanged.Invoke(engine(), v);
}

TQ_REGISTER(Canvas);
TQ_REGISTER(LayoutRect);
TQ_REGISTER(Text);
TQ_REGISTER(Image);
TQ_REGISTER(Button);
TQ_REGISTER(Slider);
TQ_REGISTER(Scrollbar);

}  // namespace tq
