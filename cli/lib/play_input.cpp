#include "cli/lib/play_input.h"

#include "cli/lib/escape.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "cli/lib/play_ads.h"
#include "engine/input.h"
#include "engine/ui/hit_test.h"
#include "engine/ui/selectable.h"
#include "gameplay/game_play_manager.h"
#include "gameplay/car_controller.h"

namespace tq::play {

CarController* DrivenCar(Engine& engine) {
    // The first enabled car in the order of FindComponents wins. The cast below relies on the
    // search returning CarControllers alone.
    for (Component* c : engine.FindComponents(Registry::Of<CarController>(), false))
        if (c->enabled()) return static_cast<CarController*>(c);
    return nullptr;
}

bool Driving(Engine& engine) {
    return DrivenCar(engine) != nullptr && engine.time().gameTimeScale > 0 && !engine.IsPaused();
}

namespace {

bool Usable(const Control& c) { return c.Usable(); }

int CenterCol(const Rect& r) { return r.col + r.width / 2; }

}  // namespace

void PlayController::Activate(const Control& c) {
    // The focus moves for any kind of control, so Enter on a slider only focuses it; its value
    // changes through Step.
    state_.focus = c.target;
    // A button's key is a tap where a finger reaches it, with all a tap sends on the way.
    if (c.kind == ControlKind::Button) Tap(c.tapPoint);
}

void PlayController::Step(const Control& c, int direction) {
    if (c.kind == ControlKind::Slider) {
        auto* s = static_cast<Slider*>(c.target.get());
        if (!s->interactable) return;
        const float step = s->integersOnly ? 1.0f : (s->maxValue - s->minValue) / 20;
        s->SetValue(s->GetValue() + step * static_cast<float>(direction));
    } else if (c.kind == ControlKind::Scrollbar) {
        auto* s = static_cast<Scrollbar*>(c.target.get());
        s->SetValue(s->GetValue() + 0.1f * static_cast<float>(direction));
    }
}

void PlayController::MoveFocus(const View& view, int key) {
    std::vector<const Control*> usable;
    for (const Control& c : view.controls)
        if (Usable(c)) usable.push_back(&c);
    if (usable.empty()) return;
    const Control* cur = view.Focused();
    // With nothing focused, the key only picks the first usable control, whichever direction was
    // pressed.
    if (cur == nullptr) {
        state_.focus = usable.front()->target;
        return;
    }
    if (key == kKeyTab || key == kKeyBackTab) {
        auto it = std::find(usable.begin(), usable.end(), cur);
        const int n = static_cast<int>(usable.size());
        int i = it == usable.end() ? 0 : static_cast<int>(it - usable.begin());
        // Going back adds n - 1 instead of subtracting 1, which keeps the remainder from going
        // negative: with 5 controls index 0 goes to 4. A focused control that is no longer usable
        // counts as index 0.
        i = (i + (key == kKeyTab ? 1 : n - 1)) % n;
        state_.focus = usable[static_cast<std::size_t>(i)]->target;
        return;
    }
    const Control* best = nullptr;
    long bestScore = 0;
    for (const Control* c : usable) {
        if (c == cur) continue;
        const int dRow = c->rect.row - cur->rect.row;
        const int dCol = CenterCol(c->rect) - CenterCol(cur->rect);
        long score = 0;
        // The lowest score wins. A row weighs 1000, so a nearer row beats a better column: one row
        // down and 30 columns aside scores 1030, two rows straight down 2000. Left and right stay
        // on the same row.
        if (key == kKeyUp && dRow < 0) score = -dRow * 1000L + std::abs(dCol);
        else if (key == kKeyDown && dRow > 0) score = dRow * 1000L + std::abs(dCol);
        else if (key == kKeyLeft && dRow == 0 && dCol < 0) score = -dCol;
        else if (key == kKeyRight && dRow == 0 && dCol > 0) score = dCol;
        else continue;
        // The strict comparison keeps the earlier control on a tie.
        if (best == nullptr || score < bestScore) {
            best = c;
            bestScore = score;
        }
    }
    if (best != nullptr) state_.focus = best->target;
}

void PlayController::Escape(const View& view) {
    // The top canvas's reached controls, from what the view found in reach; a button's press is a tap.
    int top = -1;
    for (const Control& c : view.controls)
        if (Usable(c)) top = std::max(top, c.layer);
    std::vector<SceneObject*> controls;
    for (const Control& c : view.controls)
        if (Usable(c) && c.layer == top && c.kind == ControlKind::Button) controls.push_back(&c.target->object());
    EscapeOn(view.topCanvas.get(), controls, [&](SceneObject& o) {
        for (const Control& c : view.controls)
            if (Usable(c) && c.target && &c.target->object() == &o) {
                Activate(c);
                return;
            }
    });
}

void PlayController::Key(int key, const View& view, Engine& engine, double now) {
    // Tested first so that quitting works under the help, an ad and a view that is too small.
    if (key == kKeyCtrlC || key == 'q') {
        quit_ = true;
        return;
    }
    // While the help is open, any other key closes it and has no further effect.
    if (state_.help) {
        state_.help = false;
        return;
    }
    if (view.adScreen) {
        if (key == kKeyEscape || key == 'x') CloseAdScreen(engine);
        return;
    }
    if (view.tooSmall) return;
    const bool driving = Driving(engine);
    const Control* focused = view.Focused();
    switch (key) {
        case '?': state_.help = true; return;
        case '+':
        case '=': Zoom(state_, engine, 0.5f); return;
        case '-':
        case '_': Zoom(state_, engine, 2); return;
        case kKeyTab:
        case kKeyBackTab: MoveFocus(view, key); return;
        case kKeyEnter:
            if (focused != nullptr && Usable(*focused)) Activate(*focused);
            return;
        case kKeyEscape: Escape(view); return;
        // The stored page may lie beyond the pages there are now, so it is brought into range
        // before stepping: page 4 with 2 pages left goes to 0.
        case kKeyPageUp: state_.keyPage = std::max(0, std::min(state_.keyPage, view.keyPages - 1) - 1); return;
        case kKeyPageDown: state_.keyPage = std::min(view.keyPages - 1, state_.keyPage + 1); return;
        default: break;
    }
    // tolower is defined only for unsigned char values and EOF, and the Key constants start at
    // 0x1000, so they must bypass it. Lowering lets the driving letters work with Caps Lock on.
    const int lower = key < 128 ? std::tolower(key) : key;
    if (driving) {
        // Driving keys go before the arrows and hotkeys below; a key that Press takes does not
        // also move the focus.
        if (driving_.Press(lower, now)) return;
        if (lower == 't') {
            driving_.ToggleStickyThrottle();
            state_.stickyThrottle = driving_.stickyThrottle();
            return;
        }
    }
    if (key == kKeyUp || key == kKeyDown || key == kKeyLeft || key == kKeyRight) {
        const bool sideways = key == kKeyLeft || key == kKeyRight;
        // Sideways arrows adjust a focused slider or scrollbar, so they leave it only through Tab
        // or the vertical arrows.
        if (sideways && focused != nullptr && Usable(*focused) && focused->kind != ControlKind::Button)
            Step(*focused, key == kKeyRight ? 1 : -1);
        else
            MoveFocus(view, key);
        return;
    }
    // Uses the key as typed, not the lowered one, because 'b' and 'B' are different hotkeys.
    if (key > ' ' && key < 127)
        if (const Control* c = view.ByHotkey(static_cast<char>(key)); c != nullptr && Usable(*c)) Activate(*c);
}

void PlayController::Drive(Engine& engine, double now) {
    CarController* car = DrivenCar(engine);
    if (car == nullptr || !Driving(engine)) {
        // Lets go of the car once when driving stops. drove_ then stays false, so later frames do
        // not overwrite inputs set by other code.
        if (car != nullptr && drove_) car->SetInputs(0, 0, 0, false);
        drove_ = false;
        driving_.Clear();
        state_.stickyThrottle = false;
        return;
    }
    const DrivingInputs in = driving_.At(now);
    car->SetInputs(in.throttle, in.steer, 0, in.handbrake);
    // The input axes get the same throttle and steering, for code that reads Input instead of the
    // car.
    Input::SetAxis("Vertical", in.throttle);
    Input::SetAxis("Horizontal", in.steer);
    drove_ = true;
}

void PlayController::Saw(const View& view) {
    state_.focus = view.focus;
    state_.topCanvas = view.topCanvas;
}

}  // namespace tq::play
