#pragma once
// The colour picker widget: a hue strip and a saturation-value square. It offers its current colour
// (hue, saturation and value of its two knobs, alpha 1), the pure colour of its hue, and whether the
// player is dragging in it. Its knobs come back at the next start: the picker keeps them in the store
// under "UIPickerColor", "hueKnobUI" and "satvalKnob", each followed by `keySuffix` (the decal
// picker uses "Decal").
//
// Dragging in the square moves the saturation knob sideways and the value knob up and down, one
// full range per `squareSize` pixels. Scripts and buttons can set the knobs directly too; a change
// of the dragging flag is announced through `onDraggingChanged`.
#include <string>

#include "engine/component.h"
#include "engine/ui/binding.h"
#include "engine/ui/selectable.h"

namespace tq {

Color ColorFromHSV(float hue, float saturation, float value);

class ColorPicker : public Component, public PointerHandler {
public:
    TQ_TYPE_NAME("ColorPicker")
    std::string keySuffix;  // "" for the paint picker, "Decal" for the decal picker
    float hue = 0;          // 0 to 1 along the hue strip
    float saturation = 0;   // 0 to 1 across the square
    float value = 1;        // 0 to 1 up the square
    float squareSize = 200; // pixels of drag for a full knob range
    UiEvent<bool> onDraggingChanged;

    Color CurrentColor() const { return ColorFromHSV(hue, saturation, value); }
    Color hueColor() const { return ColorFromHSV(hue, 1, 1); }
    bool dragging() const { return dragging_; }

    void BeginDrag();
    void EndDrag();
    void SetHue(float h);
    void SetSaturationValue(float s, float v);

    void OnCreate() override;
    void OnDragStart(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnDragEnd(PointerEvent& e) override;

    static void Bind(ClassBinder<ColorPicker>& b) {
        b.Field("keySuffix", &ColorPicker::keySuffix);
        b.Field("hue", &ColorPicker::hue);
        b.Field("saturation", &ColorPicker::saturation);
        b.Field("value", &ColorPicker::value);
        b.Field("squareSize", &ColorPicker::squareSize);
        b.Field("onDraggingChanged", &ColorPicker::onDraggingChanged);
        b.Property("CurrentColor", &ColorPicker::CurrentColor);
        b.Property("hueColor", &ColorPicker::hueColor);
        b.Property("dragging", &ColorPicker::dragging);
        b.Operation("BeginDrag", &ColorPicker::BeginDrag);
        b.Operation("EndDrag", &ColorPicker::EndDrag);
        b.Operation("SetHue", &ColorPicker::SetHue);
        b.Operation("SetSaturationValue", &ColorPicker::SetSaturationValue);
    }

private:
    void SaveKnobs() const;
    bool dragging_ = false;
};

}  // namespace tq
