#pragma once
// Buttons, sliders and scroll bars, the event system's current selection, and pointer events.
#include "engine/component.h"
#include "engine/ui/binding.h"

namespace tq {

struct PointerEvent {
    Vec2 position{0, 0};
    Vec2 delta{0, 0};
    SceneObject* pointerPress = nullptr;
};

// Components that take pointer events implement this interface next to Component.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPress(PointerEvent& /*e*/) {}
    virtual void OnRelease(PointerEvent& /*e*/) {}
    virtual void OnTap(PointerEvent& /*e*/) {}
    virtual void OnDragStart(PointerEvent& /*e*/) {}
    virtual void OnDrag(PointerEvent& /*e*/) {}
    virtual void OnDragEnd(PointerEvent& /*e*/) {}
};

// Sends pointer events to every handler on an object (what a touch on it does).
void SendPointerDown(SceneObject& o, PointerEvent& e);
void SendPointerUp(SceneObject& o, PointerEvent& e);
// A whole drag: begin, one move by delta, end.
void SendDrag(SceneObject& o, Vec2 delta);

class PointerRouter {
public:
    // The object of the last pressed button (empty when none).
    static SceneObject* selectedObject();
    static void SetSelectedObject(SceneObject* o);
};

class Button : public Component {
public:
    TQ_TYPE_NAME("Button")
    bool interactable = true;
    UiEvent<> onClick;

    bool IsInteractable() const { return interactable; }
    void SetInteractable(bool i) { interactable = i; }
    // A click as a player makes it: refused (false) when the button cannot be pressed.
    bool Press();
    bool CanPress() const { return interactable && isLive(); }

    static void Bind(ClassBinder<Button>& b) {
        b.Property("interactable", &Button::IsInteractable, &Button::SetInteractable);
        b.Field("onClick", &Button::onClick);
    }
};

class Slider : public Component {
public:
    TQ_TYPE_NAME("Slider")
    float minValue = 0, maxValue = 1;
    bool integersOnly = false;
    bool interactable = true;
    UiEvent<float> valueChanged;

    float GetValue() const { return value_; }
    // Clamps to [minValue, maxValue]; notifies only when the value changes.
    void SetValue(float v);
    void SetValueQuietly(float v);

    static void Bind(ClassBinder<Slider>& b) {
        b.Field("minValue", &Slider::minValue);
        b.Field("maxValue", &Slider::maxValue);
        b.Field("integersOnly", &Slider::integersOnly);
        b.Field("interactable", &Slider::interactable);
        b.Field("valueChanged", &Slider::valueChanged);
        b.Property("value", &Slider::GetValue, &Slider::SetValue);
        b.Property("initialValue", &Slider::GetValue, &Slider::SetValueQuietly);
    }

private:
    float Clamp(float v) const;
    float value_ = 0;
};

class Scrollbar : public Component {
public:
    TQ_TYPE_NAME("Scrollbar")
    float size = 0.2f;
    UiEvent<float> valueChanged;

    float GetValue() const { return value_; }
    void SetValue(float v);  // clamped to [0, 1]; notifies only on a change

    static void Bind(ClassBinder<Scrollbar>& b) {
        b.Field("size", &Scrollbar::size);
        b.Field("valueChanged", &Scrollbar::valueChanged);
        b.Property("value", &Scrollbar::GetValue, &Scrollbar::SetValue);
    }

private:
    float value_ = 0;
};

}  // namespace tq
