/*
 * Builds a scrolling list of level buttons from a template, reusing a small pool of copies when
 * Optimize is on. Enabling the component lays out the container, copies the template and shows the
 * first levels; scrolling then calls ReorderItemsByPos, which gives the pooled buttons new levels
 * and positions. ShowLevel is the single place where a slot receives a level. Reset destroys the
 * pool and must run before another Build, since Build appends to the lists.
 */
#include "menu/list_manager.h"

#include <algorithm>
#include <cmath>

#include "app/data_manager.h"
#include "engine/engine.h"
#include "menu/level_selection_manager.h"
#include "menu/list_item.h"

std::vector<std::string> EnumNamesOf(LISTDIRECTION*) { return {"HORIZONTAL", "VERTICAL"}; }

tq::Ref<ListManager> ListManager::Instance;

ListManager* ListManager::GetInstance() {
    if (!Instance) Instance = tq::Engine::Current().FindComponent<ListManager>(true);
    return Instance.get();
}

void ListManager::OnCreate() {
    Instance = this;
    levelSelection = LevelSelectionManager::GetInstance();
}

void ListManager::OnEnabled() {
    // A pool left from an earlier opening (the panel closed by another way than its back button)
    // goes first, so the list never holds two pools.
    if (!listItems.empty()) Reset();
    Build();
}

// Along is the scrolling axis and cross the other one, which lets the layout below serve both
// directions with one set of formulas.
float ListManager::AlongLength(const tq::LayoutRect& r) const {
    return Direction == LISTDIRECTION::HORIZONTAL ? r.size.x : r.size.y;
}

float ListManager::CrossLength(const tq::LayoutRect& r) const {
    return Direction == LISTDIRECTION::HORIZONTAL ? r.size.y : r.size.x;
}

namespace {
// A copied button's click bindings that name the template's own object name the copy instead, so a
// pooled button presses its own ListItem.
void PointBindingsAtCopy(const tq::SceneObject& original, tq::SceneObject& copy) {
    for (tq::Button* button : copy.ComponentsBelow<tq::Button>(true))
        for (auto& binding : button->onClick.bindings)
            if (binding.target.get() == &original) binding.target = &copy;
}
}  // namespace

// Checks everything it needs before changing the container, then works in order: sizes, start
// position, pool, scroll offset. Each of these uses results of the one before.
void ListManager::Build() {
    if (!Container || !Mask || !ItemTemplate) {
        engine().log().Error("ListManager on " + object().Path() + ": Container, Mask and ItemTemplate must be set");
        return;
    }
    DataManager* data = DataManager::GetInstance();
    if (!levelSelection) levelSelection = LevelSelectionManager::GetInstance();
    if (data == nullptr || !levelSelection) {
        engine().log().Error("ListManager: the level list needs the DataManager and the LevelSelectionManager");
        return;
    }
    Num = levelSelection->LevelsOfMode(data->SelectedMode());
    if (const int unlocked = data->UnlockedLevels(); unlocked < 0)
        engine().log().Error("ListManager: stored UnlockedLevels " + std::to_string(unlocked) + " of mode " +
                             std::to_string(data->SelectedMode()) + " is negative; only level 0 is open");

    // Clears the scroll offset left by an earlier opening; startPos is computed from this offset
    // further down and would otherwise be displaced by it.
    Container->SetAnchorOffset(tq::Vec2(0, 0));
    const float templateLength = AlongLength(*ItemTemplate);
    itemSize = templateLength + Spacing;
    // A negative Spacing can cancel the button length, as 100 with -100 does. The size divides the
    // window length below, so it must be above 0.
    if (itemSize <= 0) {
        engine().log().Error("ListManager: the button length plus Spacing must be positive, is " + std::to_string(itemSize));
        return;
    }
    const float contentLength = itemSize * static_cast<float>(Num);
    if (Direction == LISTDIRECTION::HORIZONTAL) {
        Container->SetSize(tq::Vec2(contentLength, CrossLength(*ItemTemplate)));
    } else {
        Container->SetSize(tq::Vec2(CrossLength(*ItemTemplate), contentLength));
    }
    containerHalfSize = contentLength * 0.5f;
    const float windowLength = AlongLength(*Mask);
    // Rounded up so a partly visible button counts: a window of 500 with itemSize 120 gives 4.17,
    // so 5.
    numVisible = static_cast<int>(std::ceil(windowLength / itemSize));
    // Levels run to the right, or downward, which is negative y.
    offsetVec = Direction == LISTDIRECTION::HORIZONTAL ? tq::Vec3(1, 0, 0) : tq::Vec3(0, -1, 0);
    const tq::Vec2 content = Container->GetAnchorOffset();
    // Positions are measured from the container's middle. With 10 levels of itemSize 120 the half
    // size is 600; a template of 100 and offsetSpace 0.5 put level 0 at 50 - 600 = -550 along the
    // axis.
    startPos = tq::Vec3(content.x, content.y, 0) + offsetVec * (offsetSpace * templateLength - containerHalfSize);
    // With 5 visible and a buffer of 2, a mode of 30 levels needs 7 copies and a mode of 4 needs
    // 4. With Optimize off there is one copy per level.
    numItems = Optimize ? std::min(Num, numVisible + numBuffer) : Num;
    numItems = std::max(numItems, 0);

    tq::SceneObject& original = ItemTemplate->object();
    for (int i = 0; i < numItems; ++i) {
        tq::SceneObject* copy = engine().CopyObject(original, &Container->transform());
        PointBindingsAtCopy(original, *copy);
        auto* rect = copy->ComponentOn<tq::LayoutRect>();
        auto* item = copy->ComponentOn<ListItem>();
        // Both lists grow together, even when a component is absent, so slot k means the same copy
        // in each.
        listItemRect.emplace_back(rect);
        listItems.emplace_back(item);
        // The template stays hidden after the first build, so copies are switched on explicitly.
        // This precedes ShowLevel, whose UpdateContent may hide the button again.
        copy->SetActiveFlag(true);
        ShowLevel(i, i);
    }
    original.SetActiveFlag(false);

    // Moves the container so the list starts at the window's edge instead of its middle: half size
    // 600 and window 500 give 600 - 250 = 350.
    const tq::Vec3 shift = offsetVec * (containerHalfSize - windowLength * 0.5f);
    Container->SetAnchorOffset(content + tq::Vec2(shift.x, shift.y));
    // The string is the operation name registered in Bind, so the two must change together.
    CallLater("SetScrollBar", 0.2f);
}

// Slot k is recorded and placed by the level it shows, not by k: with the start at -550 and
// itemSize 120, level 3 lies at -190.
void ListManager::ShowLevel(int k, int level) {
    const auto index = static_cast<std::size_t>(k);
    itemDict[k] = level;
    const tq::Vec3 pos = startPos + offsetVec * (static_cast<float>(level) * itemSize);
    if (index < listItemRect.size() && listItemRect[index]) {
        listItemRect[index]->SetAnchorOffset(tq::Vec2(pos.x, pos.y));
        listItemRect[index]->transform().SetLocalPosition(pos);
    }
    if (index < listItems.size() && listItems[index]) listItems[index]->UpdateContent(level);
}

void ListManager::ReorderItemsByPos(float normPos) {
    if (numItems <= 0) return;
    // A vertical position counts from the bottom, so it is flipped to make 0 the start of the list
    // in both directions.
    const float p = tq::math::ClampUnit(Direction == LISTDIRECTION::VERTICAL ? 1 - normPos : normPos);
    // Fewer levels than fit in the window make this negative; the next line raises it to 0.
    const int first = static_cast<int>(std::ceil(p * static_cast<float>(Num - numVisible)));
    const int start = std::max(first - numBuffer, 0);
    // Keeps each level on slot level % numItems, so a level that stays in range keeps its button.
    // With 30 levels, 5 visible, a buffer of 2, 7 slots and p 0.5, first is 13, start 11 and shift
    // 4: slots 4 to 6 show levels 11 to 13, and slots 0 to 3 show 14 to 17.
    const int shift = start % numItems;
    int level = start;
    for (int k = shift; k < numItems; ++k) ShowLevel(k, level++);
    for (int k = 0; k < shift; ++k) ShowLevel(k, level++);
}

void ListManager::SetScrollBar() {
    DataManager* data = DataManager::GetInstance();
    if (!scrollbar || data == nullptr || Num <= 0) return;
    const int selected = data->SelectedLevel();
    // A skip may leave up to twice the level count; beyond that (or below 0) the game never wrote it.
    if (selected < 0 || selected / 2 >= Num)
        engine().log().Warning("ListManager: stored SelectedLevel " + std::to_string(selected) + " is not one of the " +
                               std::to_string(Num) + " levels; the list shows none selected");
    // Scrolls to the selected level's share of the list plus a small margin: level 5 of 10 gives
    // 0.52. Num is above 0 here, so the division is defined.
    scrollbar->SetValue(static_cast<float>(selected) / static_cast<float>(Num) + 0.02f);
}

void ListManager::Reset() {
    for (auto& item : listItems) {
        if (!item) continue;
        // Hidden first, so the button is off the screen whenever the destruction takes effect.
        item->object().SetActiveFlag(false);
        engine().Destroy(&item->object());
    }
    listItems.clear();
    itemDict.clear();
    listItemRect.clear();
    // With no slots, ReorderItemsByPos returns at once until the next Build, which also keeps its
    // modulo from dividing by 0.
    numItems = 0;
}

// Returns -1 for a slot that has been given no level, which includes every slot after Reset.
int ListManager::LevelShownBy(int k) const {
    auto it = itemDict.find(k);
    return it == itemDict.end() ? -1 : it->second;
}

// itemDict and levelSelection are left out: the first is filled by ShowLevel, the second is looked
// up at run time.
void ListManager::Bind(tq::ClassBinder<ListManager>& b) {
    b.OnePerObject();
    b.Field("Container", &ListManager::Container);
    b.Field("Mask", &ListManager::Mask);
    b.Field("ItemTemplate", &ListManager::ItemTemplate);
    b.Field("scrollbar", &ListManager::scrollbar);
    b.Field("Num", &ListManager::Num);
    b.Field("Spacing", &ListManager::Spacing);
    b.Field("offsetSpace", &ListManager::offsetSpace);
    b.Field("Direction", &ListManager::Direction);
    b.Field("listItems", &ListManager::listItems);
    b.Field("Optimize", &ListManager::Optimize);
    b.Field("numBuffer", &ListManager::numBuffer);
    b.Field("numVisible", &ListManager::numVisible);
    b.Field("numItems", &ListManager::numItems);
    b.Field("itemSize", &ListManager::itemSize);
    b.Field("containerHalfSize", &ListManager::containerHalfSize);
    b.Field("startPos", &ListManager::startPos);
    b.Field("offsetVec", &ListManager::offsetVec);
    b.Field("listItemRect", &ListManager::listItemRect);
    b.Operation("ReorderItemsByPos", &ListManager::ReorderItemsByPos);
    b.Operation("SetScrollBar", &ListManager::SetScrollBar);
    b.Operation("Reset", &ListManager::Reset);
}

TQ_REGISTER(ListManager);
