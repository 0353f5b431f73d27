/*
 * Shows one level on a pooled button and starts that level when the button is pressed.
 * UpdateContent can be called again with another index as the list scrolls, so it sets label,
 * lock, highlight and animation anew each time. It also writes the index into the button object's
 * name, and SelectLevel reads it back from the pressed object. Both apply the same lock rule
 * against the stored unlock count, and a valid press stores the level before moving to the next
 * panel.
 */
#include "menu/list_item.h"

#include <algorithm>
#include <charconv>

#include "app/data_manager.h"
#include "engine/engine.h"
#include "menu/level_selection_manager.h"
#include "menu/list_manager.h"

void ListItem::OnCreate() {
    // An animation assigned in the scene is kept; only an empty reference is filled from the
    // button's object.
    if (!animation) animation = ButtonObject().ComponentOn<tq::PlayRewind>();
    dataManager = DataManager::GetInstance();
}

// Without a button the item's own object takes its place, so naming, animation lookup and hiding
// all act on the same object.
tq::SceneObject& ListItem::ButtonObject() const { return btn ? btn->object() : object(); }

DataManager* ListItem::Data() {
    if (!dataManager) dataManager = DataManager::GetInstance();
    if (!dataManager) engine().log().Error("ListItem: no DataManager is loaded");
    return dataManager.get();
}

void ListItem::RewindAnimation() {
    if (animation) animation->Rewind();
}

void ListItem::ActivateBtn() {
    if (btn) btn->SetInteractable(true);
}

void ListItem::UpdateContent(int index) {
    DataManager* data = Data();
    if (data == nullptr) return;
    if (levelNumber) levelNumber->SetText(std::to_string(index + 1));
    // This name is the key SelectLevel parses, so it must stay a bare zero-based index although
    // the label counts from 1.
    ButtonObject().name = std::to_string(index);
    // Level 0 is always open: a negative stored count (logged by the list) opens only it.
    const bool locked = std::max(data->UnlockedLevels(), 0) < index;
    // The count is the highest open index: with 3 stored, indices 0 to 3 are open and 4 is locked.
    if (locked) {
        if (lockImage) lockImage->SetActiveFlag(true);
        if (SelectedLevelEffect) SelectedLevelEffect->object().SetActiveFlag(false);
        RewindAnimation();
        // A locked level cannot be pressed, so it cannot be started before it is open.
        if (btn) btn->SetInteractable(false);
    } else {
        if (lockImage) lockImage->SetActiveFlag(false);
        const bool selected = index == data->SelectedLevel();
        if (SelectedLevelEffect) SelectedLevelEffect->object().SetActiveFlag(selected);
        if (animation) {
            if (selected) {
                animation->Play();
            } else {
                animation->Rewind();
            }
        }
        // The button may have been disabled while it showed a locked level, so an open one must
        // switch it back on.
        ActivateBtn();
    }
    const ListManager* list = ListManager::GetInstance();
    // An index at or past the list's length has no level and is hidden. This comes last and
    // decides the active state, overriding what the list set before the call.
    ButtonObject().SetActiveFlag(list == nullptr || index < list->Num);
}

void ListItem::SelectLevel() {
    DataManager* data = Data();
    if (data == nullptr) return;
    tq::SceneObject* pressed = tq::PointerRouter::selectedObject();
    const std::string name = pressed != nullptr ? pressed->name : std::string();
    int index = 0;
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, index);
    // The whole name must be a number: "12" passes, while "12a" and an empty name are refused.
    // "-1" parses and is stopped by the range check below.
    if (name.empty() || ec != std::errc() || ptr != end) {
        engine().log().Error("ListItem.SelectLevel: the pressed object's name \"" + name +
                             "\" is not a level index; no level starts");
        return;
    }
    if (index < 0 || index > std::max(data->UnlockedLevels(), 0)) {
        engine().log().Warning("ListItem.SelectLevel: level " + std::to_string(index) + " is locked; no level starts");
        return;
    }
    // Stored first, because UpdateContent compares against it. All items are rewound before the
    // refresh, so that only the chosen one ends up playing.
    data->SetSelectedLevel(index);
    if (ListManager* list = ListManager::GetInstance())
        for (auto& item : list->listItems)
            if (item) item->RewindAnimation();
    UpdateContent(index);
    if (LevelSelectionManager* levels = LevelSelectionManager::GetInstance()) {
        levels->NextPanel();
    } else {
        engine().log().Error("ListItem.SelectLevel: no LevelSelectionManager in the scene");
    }
}

void ListItem::Bind(tq::ClassBinder<ListItem>& b) {
    b.Field("levelNumber", &ListItem::levelNumber);
    b.Field("btn", &ListItem::btn);
    b.Field("lockImage", &ListItem::lockImage);
    b.Field("SelectedLevelEffect", &ListItem::SelectedLevelEffect);
    b.Field("animation", &ListItem::animation);
    b.Field("dataManager", &ListItem::dataManager);
    b.Operation("UpdateContent", &ListItem::UpdateContent);
    b.Operation("SelectLevel", &ListItem::SelectLevel);
    b.Operation("ActivateBtn", &ListItem::ActivateBtn);
}

TQ_REGISTER(ListItem);
