#pragma once
// Buttons, sliders and scroll bars, the event system's current selection, and pointer events.
#include "engine/component.h"
#include "engine/ui/binding.h"

namespace tq {

struct PointerEventData {
    Vec2 position{0, 0};
    Vec2 delta{0, 0};
    GameObject* pointerPress = nullptr;
};

// Components that take pointer events implement this interface next to Component.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(PointerEventData& /*e*/) {}
    virtual void OnPointerUp(PointerEventData& /*e*/) {}
    virtual void OnPointerClick(PointerEventData& /*e*/) {}
    virtual void OnBeginDrag(PointerEventData& /*e*/) {}
    virtual void OnDrag(PointerEventData& /*e*/) {}
    virtual void OnEndDrag(PointerEventData& /*e*/) {}
};

// Sends pointer events to every handler on an object (what a touch on it does).
void SendPointerDown(GameObject& o, PointerEventData& e);
void SendPointerUp(GameObject& o, PointerEventData& e);
// A whole drag: begin, one move by delta, end.
void SendDrag(GameObject& o, Vec2 delta);

class EventSystem {
public:
    // The object of the last pressed button (empty when none).
    static GameObject* currentSelectedGameObject();
    static void SetSelectedGameObject(GameObject* o);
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
    bool CanPress() const { return interactable && isActiveAndEnabled(); }

    static void Bind(ClassBinder<Button>& b) {
        b.Property("interactable", &Button::IsInteractable, &Button::SetInteractable);
        b.Field("onClick", &Button::onClick);
    }
};

class Slider : public Component {
public:
    TQ_TYPE_NAME("Slider")
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    UiEvent<float> onValueChanged;

    float GetValue() const { return value_; }
    // Clamps to [minValue, maxValue]; notifies only when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

    static void Bind(ClassBinder<Slider>& b) {
        b.Field("minValue", &Slider::minValue);
        b.Field("maxValue", &Slider::maxValue);
        b.Field("wholeNumbers", &Slider::wholeNumbers);
        b.Field("interactable", &Slider::interactable);
        b.Field("onValueChanged", &Slider::onValueChanged);
        b.Property("value", &Slider::GetValue, &Slider::SetValue);
        b.Property("initialValue", &Slider::GetValue, &Slider::SetValueWithoutNotify);
    }

private:
    float Clamp(float v) const;
    float value_ = 0;
};

class Scrollbar : public Component {
public:
    TQ_TYPE_NAME("Scrollbar")
    float size = 0.2f;
    UiEvent<float> onValueChanged;

    float GetValue() const { return value_; }
    void SetValue(float v);  // clamped to [0, 1]; notifies only on a change

    static void Bind(ClassBinder<Scrollbar>& b) {
        b.Field("size", &Scrollbar::size);
        b.Field("onValueChanged", &Scrollbar::onValueChanged);
        b.Property("value", &Scrollbar::GetValue, &Scrollbar::SetValue);
    }

private:
    float value_ = 0;
};

}  // namespace tq
