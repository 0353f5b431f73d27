#include "cli/lib/play_keys.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "engine/ui/hit_test.h"
#include "engine/ui/selectable.h"

namespace tq::play {

namespace {

bool IsControl(const SceneObject& o) {
    return o.ComponentOn<Button>() != nullptr || o.ComponentOn<Slider>() != nullptr || o.ComponentOn<Scrollbar>() != nullptr;
}

// Every control object of a canvas in scene order, shown or not; not those of canvases inside it.
void ControlsOf(const SceneObject& o, bool root, std::map<const SceneObject*, int>& slots) {
    if (!root && o.ComponentOn<Canvas>() != nullptr) return;
    if (IsControl(o)) slots.emplace(&o, static_cast<int>(slots.size()));
    for (const auto& child : o.children()) ControlsOf(*child, false, slots);
}

}  // namespace

void FindReach(std::vector<Control>& controls) {
    // The centre, then the middles of the rectangle's quarters.
    static constexpr float kPoints[][2] = {{0.5f, 0.5f}, {0.25f, 0.5f}, {0.75f, 0.5f}, {0.5f, 0.25f}, {0.5f, 0.75f}};
    static constexpr std::size_t kPerControl = std::size(kPoints);
    // Every control's points hit-tested in one walk of the scenes; then each control takes the
    // first of its points that reaches it.
    thread_local std::vector<Vec2> points;
    thread_local std::vector<SceneObject*> hits;
    thread_local std::vector<std::size_t> firstPoint;  // per control; npos: no rectangle
    points.clear();
    firstPoint.assign(controls.size(), static_cast<std::size_t>(-1));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Control& c = controls[i];
        c.reached = false;
        if (!c.target) continue;
        ScreenRect rect;
        if (!WidgetScreenRect(c.target->object(), rect)) continue;
        firstPoint[i] = points.size();
        for (const auto& f : kPoints) points.push_back(rect.min + rect.Size() * Vec2(f[0], f[1]));
    }
    hits.assign(points.size(), nullptr);
    if (!points.empty()) HitTestAll(points, hits);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (firstPoint[i] == static_cast<std::size_t>(-1)) continue;
        Control& c = controls[i];
        SceneObject& object = c.target->object();
        for (std::size_t k = firstPoint[i]; k < firstPoint[i] + kPerControl; ++k) {
            SceneObject* hit = hits[k];
            if (hit != nullptr && TouchReceiver(*hit) == &object) {
                c.reached = true;
                c.tapPoint = points[k];
                break;
            }
        }
    }
}

int AssignKeys(std::vector<Control>& controls, const std::vector<Canvas*>& canvasOfLayer, int page) {
    // The slots of each canvas that has a control in reach, from the top canvas down.
    std::map<int, bool> live;  // layer -> holds a reached control
    for (const Control& c : controls)
        if (c.reached) live[c.layer] = true;
    std::map<int, std::map<const SceneObject*, int>> slotsOf;
    std::map<int, int> offsetOf;
    int total = 0;
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        const int layer = it->first;
        std::map<const SceneObject*, int>& slots = slotsOf[layer];
        ControlsOf(canvasOfLayer[static_cast<std::size_t>(layer)]->object(), true, slots);
        offsetOf[layer] = total;
        total += static_cast<int>(slots.size());
    }
    const int perPage = static_cast<int>(kHotkeys.size());
    const int pages = std::max(1, (total + perPage - 1) / perPage);
    page = std::clamp(page, 0, pages - 1);
    for (Control& c : controls) {
        c.hotkey = 0;
        c.slot = -1;
        if (!c.target || live.count(c.layer) == 0) continue;
        const auto& slots = slotsOf[c.layer];
        const auto found = slots.find(&c.target->object());
        if (found == slots.end()) continue;
        c.slot = found->second;
        const int key = offsetOf[c.layer] + c.slot;
        if (c.Usable() && key / perPage == page) c.hotkey = kHotkeys[static_cast<std::size_t>(key % perPage)];
    }
    return pages;
}

}  // namespace tq::play
