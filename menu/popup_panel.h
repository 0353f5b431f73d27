#pragma once
// A panel shown over the menu panels by its own buttons (the coin store, the paint screen): Show
// activates its object and enables its canvas, Hide does the reverse. It leaves the menu's current
// and previous panel alone.
#include "engine/component.h"
#include "engine/ui/canvas.h"

class PopupPanel : public tq::Component {
public:
    TQ_TYPE_NAME("PopupPanel")
    tq::Ref<tq::Canvas> panel;  // the canvas shown; its own object's canvas when unset

    void Show() { tq::ShowPanel(Target()); }
    void Hide() { tq::HidePanel(Target()); }

    static void Bind(tq::ClassBinder<PopupPanel>& b) {
        b.Field("panel", &PopupPanel::panel);
        b.Operation("Show", &PopupPanel::Show);
        b.Operation("Hide", &PopupPanel::Hide);
    }

private:
    tq::Canvas* Target() const { return panel ? panel.get() : ComponentOn<tq::Canvas>(); }
};
