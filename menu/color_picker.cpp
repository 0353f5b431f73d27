/*
 * Holds three knob values from 0 to 1, turns them into a colour and keeps them in the store.
 * Between BeginDrag and EndDrag changes stay in memory; EndDrag stores the result before it tells
 * the listeners.
 */
#include "menu/color_picker.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/kv_store.h"
#include "engine/log.h"
#include "engine/save_transaction.h"
#include "menu/color_codec.h"

namespace tq {

Color ColorFromHSV(float hue, float saturation, float value) {
    const float h = math::Repeat(hue, 1.0f) * 6.0f;
    const float s = math::ClampUnit(saturation);
    const float v = math::ClampUnit(value);
    // h counts sixths of the colour circle and f is the way through the current one. Hue 0.25 at
    // full saturation and value gives h 1.5, sector 1 and f 0.5, and so (0.5, 1, 0).
    const int sector = static_cast<int>(std::floor(h)) % 6;
    const float f = h - std::floor(h);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

void ColorPicker::OnCreate() {
    const std::string hueKey = "hueKnobUI" + keySuffix;
    const std::string satvalKey = "satvalKnob" + keySuffix;
    // A knob with no stored value keeps the one from the scene.
    if (engine().saves().HasKey(hueKey)) hue = math::ClampUnit(engine().saves().GetFloat(hueKey, hue));
    if (engine().saves().HasKey(satvalKey)) {
        auto sv = DecodeFloatList(engine().saves().GetString(satvalKey, ""));
        if (sv && sv->size() >= 2) {
            saturation = math::ClampUnit((*sv)[0]);
            value = math::ClampUnit((*sv)[1]);
        } else {
            engine().log().Warning("ColorPicker: stored knob \"" + satvalKey + "\" is not valid; keeping the scene's knob");
        }
    }
}

void ColorPicker::SaveKnobs() const {
    // Must stay a named local, so that it lives until the method returns and spans the writes
    // below.
    const SaveTransaction tx(engine().SharedStore());  // the knobs and the colour they make are stored together
    engine().saves().SetFloat("hueKnobUI" + keySuffix, hue);
    engine().saves().SetString("satvalKnob" + keySuffix, EncodeFloatList({saturation, value}));
    SaveStoredColor(engine(), "UIPickerColor" + keySuffix, CurrentColor());
}

void ColorPicker::BeginDrag() {
    // A repeated call does nothing, so listeners hear only real changes.
    if (dragging_) return;
    dragging_ = true;
    onDraggingChanged.Invoke(engine(), true);
}

void ColorPicker::EndDrag() {
    if (!dragging_) return;
    dragging_ = false;
    SaveKnobs();
    onDraggingChanged.Invoke(engine(), false);
}

void ColorPicker::SetHue(float h) {
    hue = math::ClampUnit(h);
    // During a drag the store is left alone; EndDrag saves once.
    if (!dragging_) SaveKnobs();
}

void ColorPicker::SetSaturationValue(float s, float v) {
    saturation = math::ClampUnit(s);
    value = math::ClampUnit(v);
    if (!dragging_) SaveKnobs();
}

void ColorPicker::OnDragStart(PointerEvent&) { BeginDrag(); }

void ColorPicker::OnDrag(PointerEvent& e) {
    // A size of zero or less becomes 1, which avoids a division by zero. At 200, a move of 50
    // pixels shifts a knob by 0.25.
    const float size = squareSize > 0 ? squareSize : 1;
    saturation = math::ClampUnit(saturation + e.delta.x / size);
    value = math::ClampUnit(value + e.delta.y / size);
}

void ColorPicker::OnDragEnd(PointerEvent&) { EndDrag(); }

TQ_REGISTER(ColorPicker);

}  // namespace tq
