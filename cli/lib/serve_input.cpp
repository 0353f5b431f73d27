/*
 * Carries out page messages on the running game. Apply acts at once on sizes, pointers and ad
 * closes, while driving keys and gamepad axes are only stored, until Drive turns them into the
 * car's inputs. A pointer's press is kept in presses_ under its id from down to up, so several
 * fingers work side by side. Calls into the game may destroy the object they were made on, so
 * objects are held as Ref and tested again after such calls. Messages must be applied before the
 * frame's Drive to count in that frame.
 */
#include "cli/lib/serve_input.h"

#include "cli/lib/escape.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "cli/lib/play_ads.h"
#include "cli/lib/play_input.h"
#include "engine/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/hit_test.h"
#include "engine/ui/selectable.h"
#include "gameplay/car_controller.h"
#include "gameplay/game_play_manager.h"
#include "menu/list_manager.h"
#include "platform/ads/ad_network.h"

namespace tq::serve {

namespace {

// Calls `f` on every live pointer handler of an object; kept as handles, since a handler may
// destroy what it is on.
template <typename F>
void ForHandlers(SceneObject& o, F f) {
    // The whole list is copied before the first call, so a handler that adds or removes components
    // cannot upset the loop. Liveness is asked right before each call, so a component destroyed by
    // an earlier handler is skipped.
    std::vector<Ref<Component>> comps;
    for (const auto& c : o.components()) comps.emplace_back(c.get());
    for (auto& r : comps)
        if (auto* h = dynamic_cast<PointerHandler*>(r.get()); h != nullptr && r->isLive()) f(*h);
}

// Used both at the press and at the release: a tap needs the same receiver from both lookups.
SceneObject* ReceiverAt(Vec2 p) {
    SceneObject* hit = HitTest(p);
    return hit != nullptr ? TouchReceiver(*hit) : nullptr;
}

// A slider or scroll bar follows the finger along its longer side.
float Along(SceneObject& o, Vec2 p) {
    // A bar spanning x 100 to 300 and touched at x 150 gives 50 / 200 = 0.25; a touch at 350 is
    // clamped to 1. A square counts as horizontal, and an object without a rectangle or a length
    // gives 0.
    ScreenRect r;
    if (!WidgetScreenRect(o, r)) return 0;
    const Vec2 size = r.Size();
    const bool vertical = size.y > size.x;
    const float length = vertical ? size.y : size.x;
    if (!(length > 0)) return 0;
    const float t = vertical ? (p.y - r.min.y) / length : (p.x - r.min.x) / length;
    return std::clamp(t, 0.0f, 1.0f);
}

// Does nothing on an object with neither widget, so Pointer can call it on whatever was pressed. A
// slider from 10 to 20 touched a quarter of the way along is set to 12.5.
void Follow(SceneObject& o, Vec2 p) {
    if (auto* s = o.ComponentOn<Slider>(); s != nullptr && s->isLive() && s->interactable)
        s->SetValue(s->minValue + (s->maxValue - s->minValue) * Along(o, p));
    else if (auto* b = o.ComponentOn<Scrollbar>(); b != nullptr && b->isLive())
        b->SetValue(Along(o, p));
}

// A slider or scroll bar counts even when it is disabled, so a drag that starts on one does not
// move the level list instead.
bool TakesDrags(SceneObject& o) {
    if (o.ComponentOn<Slider>() != nullptr || o.ComponentOn<Scrollbar>() != nullptr) return true;
    for (const auto& c : o.components())
        if (c->isLive() && dynamic_cast<const PointerHandler*>(c.get()) != nullptr) return true;
    return false;
}

bool Within(const SceneObject* o, const SceneObject& root) {
    for (; o != nullptr; o = o->parent())
        if (o == &root) return true;
    return false;
}

// The level list whose window the topmost raycast target at `p` lies in, if any.
ListManager* ListUnder(Engine& engine, Vec2 p) {
    // Only the topmost hit is tested, so a panel drawn over the list and not inside its Mask keeps
    // the list from being found. Lists lacking a Mask or scroll bar are passed over because Scroll
    // dereferences both.
    SceneObject* hit = HitTest(p);
    if (hit == nullptr) return nullptr;
    for (ListManager* list : engine.FindComponents<ListManager>())
        if (list->isLive() && list->Mask && list->scrollbar && Within(hit, list->Mask->object()))
            return list;
    return nullptr;
}

// Moves a list's scroll bar so that its content follows a drag of `delta` screen pixels: dragging
// towards the list's start shows the later levels.
void Scroll(ListManager& list, Vec2 delta) {
    ScreenRect window;
    if (!WidgetScreenRect(list.Mask->object(), window)) return;
    const bool horizontal = list.Direction == LISTDIRECTION::HORIZONTAL;
    const float layout = horizontal ? list.Mask->size.x : list.Mask->size.y;
    const float screen = horizontal ? window.Size().x : window.Size().y;
    if (!(layout > 0)) return;
    // The hidden part of the list in screen pixels. With 20 items, 5 visible, itemSize 100 and a
    // window 800 layout units long shown on 400 pixels, it is 15 * 100 * 0.5 = 750, so a drag of
    // -75 pixels raises the bar's value by 0.1. A list that fits its window gives no positive
    // range and stays put.
    const float range = static_cast<float>(list.Num - list.numVisible) * list.itemSize * (screen / layout);
    if (!(range > 0)) return;
    const float along = horizontal ? delta.x : delta.y;
    list.scrollbar->SetValue(list.scrollbar->GetValue() - along / range);
}

bool Shown(const Ref<Canvas>& panel) { return panel && IsPanelShown(panel.get()); }

}  // namespace

void ServeInput::Apply(const Input& input, Engine& engine) {
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, SizeInput>) {
                // Pointer flips y with this height, so a size message has to be applied before the
                // pointers measured on the resized page.
                engine.device().screenWidth = m.w;
                engine.device().screenHeight = m.h;
            } else if constexpr (std::is_same_v<T, PointerInput>) {
                Pointer(m, engine);
            } else if constexpr (std::is_same_v<T, KeyInput>) {
                Key(m, engine);
            } else if constexpr (std::is_same_v<T, DriveInput>) {
                // The message replaces the whole state: an axis it left out is back at zero.
                pad_ = m;
            } else if constexpr (std::is_same_v<T, UprightInput>) {
                if (m.upright && !upright_) Release(engine);  // turned upright: the fingers are off the controls
                upright_ = m.upright;
            } else {
                // Takes whatever is not named above, at present only AdCloseInput; a new message
                // type needs its own branch or it would close the ad.
                play::CloseAdScreen(engine);
            }
        },
        input.what);
}

void ServeInput::Pointer(const PointerInput& m, Engine& engine) {
    // Page pixels (y down) to screen pixels (y up); the page's size is the screen's.
    const Vec2 p(static_cast<float>(m.x), static_cast<float>(engine.device().screenHeight - m.y));
    const auto it = presses_.find(m.id);
    if (m.phase == PointerPhase::Down) {
        if (it != presses_.end()) presses_.erase(it);  // a lost release: this press starts afresh
        // A full-screen ad covers the game: only its own close reaches anything.
        if (const auto* net = engine.GetModule<ads::AdNetwork>(); net != nullptr && net->ScreenUp()) return;
        // Both lookups come before the down is sent, since its handlers may change what lies under
        // the finger.
        SceneObject* receiver = ReceiverAt(p);
        ListManager* list = ListUnder(engine, p);
        // No press is stored here, so this pointer's later moves and release are ignored.
        if (receiver == nullptr && list == nullptr) return;
        Press press{Ref<SceneObject>(receiver), Ref<Component>(list), p, p, false};
        if (receiver != nullptr) {
            PointerEvent e;
            e.position = p;
            SendPointerDown(*receiver, e);
            if (press.receiver) Follow(*receiver, p);
        }
        presses_[m.id] = press;
        return;
    }
    if (it == presses_.end()) return;
    Press& press = it->second;
    if (m.phase == PointerPhase::Move) {
        // Measured from the start, not from the last move, so slow movement adds up: three moves
        // of 3 pixels make 9 and begin a drag. Once begun it stays a drag, even if the finger
        // comes back.
        if (!press.dragging && glm::length(p - press.start) >= kDragSlop) {
            press.dragging = true;
            if (press.receiver) {
                PointerEvent e;
                e.position = press.last;
                e.pointerPress = press.receiver.get();
                ForHandlers(*press.receiver, [&](PointerHandler& h) { h.OnDragStart(e); });
            }
        }
        if (press.dragging) {
            // A control that takes drags wins over the list around it.
            if (press.receiver && TakesDrags(*press.receiver)) {
                PointerEvent e;
                e.position = p;
                e.delta = p - press.last;
                e.pointerPress = press.receiver.get();
                ForHandlers(*press.receiver, [&](PointerHandler& h) { h.OnDrag(e); });
                if (press.receiver) Follow(*press.receiver, p);
            } else if (press.list) {
                // The cast holds because press.list is only ever filled from ListUnder.
                Scroll(*static_cast<ListManager*>(press.list.get()), p - press.last);
            }
        }
        // Updated below the slop too, so the first drag step carries just the latest move and the
        // list does not jump by the pixels before it.
        press.last = p;
        return;
    }
    if (!press.receiver) {
        presses_.erase(it);
        return;
    }
    // Up: the release goes to the pressed control; a tap when it ends on that same control.
    Ref<SceneObject> keep = press.receiver;
    // Copied first, because press refers into the entry erased next.
    const bool dragged = press.dragging;
    presses_.erase(it);
    PointerEvent e;
    e.position = p;
    e.pointerPress = keep.get();
    if (dragged) ForHandlers(*keep, [&](PointerHandler& h) { h.OnDragEnd(e); });
    if (!keep) return;
    SendPointerUp(*keep, e);
    // The hit test runs after the release was sent, so if its handlers closed or covered the
    // control there is no tap.
    if (!keep || dragged || ReceiverAt(p) != keep.get()) return;
    ForHandlers(*keep, [&](PointerHandler& h) { h.OnTap(e); });
    if (!keep) return;
    if (auto* b = keep->ComponentOn<Button>()) b->Press();
}

void ServeInput::Key(const KeyInput& k, Engine& engine) {
    if (!k.down) {
        held_.erase(k.code);
        return;
    }
    // The browser repeats a held key's down; insert reports it as already present, so Escape and P
    // act once per press.
    const bool repeat = !held_.insert(k.code).second;
    if (repeat) return;
    if (k.code == "Escape") Escape(engine);
    else if (k.code == "KeyP") TogglePause();
}

void ServeInput::Escape(Engine& engine) {
    // When this returns true the key is used up and no panel below reacts to it.
    if (play::CloseAdScreen(engine)) return;
    const ReachedTop top = TopReached(engine);
    EscapeOn(top.canvas, top.controls, [](SceneObject& o) {
        if (Button* b = o.ComponentOn<Button>()) b->Press();
    });
}

void ServeInput::TogglePause() {
    GamePlayManager* game = GamePlayManager::GetInstance();
    if (game == nullptr || !game->object().activeInTree()) return;
    const auto& panels = game->gamePanels;
    // The pause panel is asked first, so with both panels shown P resumes. With neither shown it
    // does nothing.
    if (panels.size() > GamePlayManager::kPausePanel && Shown(panels[GamePlayManager::kPausePanel])) game->GameResume();
    else if (panels.size() > GamePlayManager::kHud && Shown(panels[GamePlayManager::kHud])) game->GamePause();
}

void ServeInput::Drive(Engine& engine) {
    CarController* car = play::DrivenCar(engine);
    if (car == nullptr || !play::Driving(engine)) {
        // Zeros are sent once when driving ends, and only if this class had set the inputs.
        if (car != nullptr && drove_) car->SetInputs(0, 0, 0, false);
        drove_ = false;
        return;
    }
    auto held = [&](const char* a, const char* b) { return held_.count(a) > 0 || held_.count(b) > 0; };
    float throttle = 0, steer = 0;
    bool handbrake = false;
    // Any pad input overrides the keys altogether; the two are not mixed.
    if (pad_.Any()) {
        // Throttle beats brake: 0.3 with full brake gives 0.3, while brake 0.5 alone gives -0.5.
        throttle = pad_.throttle > 0 ? pad_.throttle : -pad_.brake;
        steer = pad_.steer;
        handbrake = pad_.handbrake;
    } else {
        const bool up = held("ArrowUp", "KeyW"), down = held("ArrowDown", "KeyS");
        const bool left = held("ArrowLeft", "KeyA"), right = held("ArrowRight", "KeyD");
        // Opposite keys held together cancel out.
        throttle = up == down ? 0.0f : up ? 1.0f : -1.0f;
        steer = left == right ? 0.0f : right ? 1.0f : -1.0f;
        handbrake = held_.count("Space") > 0;
    }
    const bool any = throttle != 0 || steer != 0 || handbrake;
    // After the last key is let go drove_ is still true for one more call, which sends the zeros;
    // later calls return here.
    if (!any && !drove_) return;  // nothing held: the car stays with whoever drives it (the autopilot)
    car->SetInputs(throttle, steer, 0, handbrake);
    // Qualified because plain Input names the message struct in this namespace.
    tq::Input::SetAxis("Vertical", throttle);
    tq::Input::SetAxis("Horizontal", steer);
    drove_ = any;
}

void ServeInput::Release(Engine& engine) {
    // Cleared before Drive runs, so it finds nothing held and zeroes a car driven from here.
    // Presses are dropped without an up or a tap, so an interrupted press cannot trigger a button.
    presses_.clear();
    held_.clear();
    pad_ = {};
    Drive(engine);
}

}  // namespace tq::serve
