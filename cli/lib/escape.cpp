/*
 * Picks the topmost canvas that still has a pressable button, then takes that canvas's way back.
 * TopReached's canvas and controls fit EscapeOn's first two arguments; EscapeOn tries a button by
 * name first and only then the level's own pause and resume. No state is kept between calls.
 */
#include "cli/lib/escape.h"

#include <cctype>

#include "engine/ui/hit_test.h"
#include "engine/ui/selectable.h"
#include "engine/view_model.h"
#include "gameplay/game_play_manager.h"

namespace tq {

namespace {

bool Shown(const Ref<Canvas>& panel) { return panel && IsPanelShown(panel.get()); }

// The search starts at the object itself and climbs, so with nested canvases the nearest one wins.
const Canvas* CanvasOf(const SceneObject& o) {
    for (const SceneObject* p = &o; p != nullptr; p = p->parent())
        if (const Canvas* c = p->ComponentOn<Canvas>()) return c;
    return nullptr;
}

}  // namespace

bool IsBackName(std::string name) {
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return name == "back" || name == "close" || name == "no" || name == "resume" || name == "pause";
}

bool EscapeOn(const Canvas* top, const std::vector<SceneObject*>& controls, const std::function<void(SceneObject&)>& press) {
    if (top == nullptr) return false;
    for (SceneObject* o : controls)
        if (o != nullptr && o->ComponentOn<Button>() != nullptr && IsBackName(o->name)) {
            // The first match in list order is pressed, and the return follows at once, so one Esc
            // never presses two buttons.
            press(*o);
            return true;
        }
    // A level's HUD or pause panel on top: its pause and resume.
    GamePlayManager* game = GamePlayManager::GetInstance();
    if (game == nullptr || !game->object().activeInTree()) return false;
    const auto& panels = game->gamePanels;
    auto isTop = [&](std::size_t i) { return panels.size() > i && panels[i].get() == top && Shown(panels[i]); };
    if (isTop(GamePlayManager::kPausePanel)) {
        game->GameResume();
        return true;
    }
    if (isTop(GamePlayManager::kHud)) {
        game->GamePause();
        return true;
    }
    return false;
}

ReachedTop TopReached(Engine& engine) {
    // The canvases' places in draw order, as the view model gives them (a canvas is a widget of itself).
    const ViewModel view = BuildEngineView(engine);
    ReachedTop out;
    int topOrder = -1;
    for (Button* b : engine.FindComponents<Button>()) {
        if (!b->CanPress()) continue;
        SceneObject& object = b->object();
        ScreenRect r;
        if (!WidgetScreenRect(object, r)) continue;
        SceneObject* hit = HitTest(r.Centre());
        // A button whose middle is covered by something else is left out, even if its edges still
        // show.
        if (hit == nullptr || TouchReceiver(*hit) != &object) continue;
        const Canvas* canvas = CanvasOf(object);
        if (canvas == nullptr) continue;
        const ViewWidget* w = view.FindWidget(canvas->object().InstanceId());
        const int order = w != nullptr ? w->order : 0;
        // With orders 2, 5, 2 the 5 clears the list and the later 2 is skipped; on a tie the
        // canvas met first stays.
        if (order > topOrder) {
            topOrder = order;
            out.canvas = canvas;
            out.controls.clear();
        }
        if (canvas == out.canvas) out.controls.push_back(&object);
    }
    return out;
}

}  // namespace tq
