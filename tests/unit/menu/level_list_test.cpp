// The recycling level list: pool size, which level each pooled button shows as the list scrolls,
// where it sits, locks, the scroll bar set after opening, and the level press.
#include <gtest/gtest.h>

#include "app/data_manager.h"
#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "menu/level_selection_manager.h"
#include "menu/list_item.h"
#include "menu/list_manager.h"
#include "menu/ui_panel_manager.h"

using namespace tq;

namespace {

// Builds a whole menu for each test, opens its level list and checks what a small pool of reused
// buttons shows. The fixture wires panels, level selection, list and one template button, then
// runs a frame; tests set locks and the selected level in the data manager before calling Open.
// From there the list fills its pool, and scrolling gives a button another level, position, label
// and object name. A press goes from the button to SelectLevel, which stores the level in the data
// manager and switches the panel.
bool Logged(Engine& e, LogLevel level, const std::string& part) {
    for (const auto& l : e.log().Lines())
        if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
}

// A menu with the seven panels, the level selection and a list of 100-unit buttons in a window
// `windowButtons` buttons long. The list's object stays inactive until Open().
struct ListMenu {
    Engine engine;
    Scene& scene = engine.CreateScene("Menu", 1);
    DataManager* data = engine.CreateObject("Data")->CreateComponent<DataManager>();
    UiPanelManager* panels = nullptr;
    LevelSelectionManager* levels = nullptr;
    ListManager* list = nullptr;

    ListMenu(int levelCount, float windowButtons, LISTDIRECTION direction = LISTDIRECTION::HORIZONTAL) {
        SceneObject* canvas = engine.CreateObject("Canvas");
        SceneObject* managers = engine.CreateObject("Managers");
        // Inactive while the panels and mode sizes are filled in, so both manager components start
        // with complete data.
        managers->SetActiveFlag(false);
        panels = managers->CreateComponent<UiPanelManager>();
        // The order matters, since panels are addressed by index: the list is placed under panel
        // 4, and a level press opens panel 6.
        for (int i = 0; i < 7; ++i) panels->uiPanels.emplace_back(engine.CreateObject("Panel" + std::to_string(i), &canvas->transform())->CreateComponent<Canvas>());
        levels = managers->CreateComponent<LevelSelectionManager>();
        levels->modeLevels = {levelCount};
        managers->SetActiveFlag(true);

        SceneObject* listObj = engine.CreateObject("List", &panels->uiPanels[4]->transform());
        listObj->SetActiveFlag(false);
        list = listObj->CreateComponent<ListManager>();
        list->Direction = direction;
        auto* mask = engine.CreateObject("Mask", &listObj->transform())->CreateComponent<LayoutRect>();
        // Only the length along the scroll direction depends on windowButtons: 5 buttons of 100
        // units give a 500-unit window.
        mask->size = direction == LISTDIRECTION::HORIZONTAL ? Vec2(100 * windowButtons, 100) : Vec2(100, 100 * windowButtons);
        auto* content = engine.CreateObject("Content", &mask->transform())->CreateComponent<LayoutRect>();
        SceneObject* item = engine.CreateObject("Item", &content->transform());
        auto* rect = item->CreateComponent<LayoutRect>();
        rect->size = Vec2(100, 100);
        auto* button = item->CreateComponent<Button>();
        auto* li = item->CreateComponent<ListItem>();
        li->btn = button;
        li->levelNumber = engine.CreateObject("Label", &item->transform())->CreateComponent<Text>();
        li->lockImage = engine.CreateObject("Lock", &item->transform());
        li->SelectedLevelEffect = engine.CreateObject("Glow", &item->transform())->CreateComponent<Image>();
        // The handler finds its level through the name of the object it is called on, so a pooled
        // button has to call its own SelectLevel, not the template's.
        button->onClick.bindings.push_back({Ref<SceneObject>(item), "", "SelectLevel", std::nullopt});
        list->Container = content;
        list->Mask = mask;
        list->ItemTemplate = rect;
        list->scrollbar = engine.CreateObject("Scroll", &listObj->transform())->CreateComponent<Scrollbar>();
        listObj->SetActiveFlag(true);  // still hidden with its panel
        engine.Frame(1.0 / 60);  // first frame: the menu opens its main panel
    }
    void Open() { levels->OpenLevelSelection(); }
    // Levels in pool order, not in screen order; after scrolling the two differ.
    std::vector<int> Shown() const {
        std::vector<int> out;
        for (int k = 0; k < list->numItems; ++k) out.push_back(list->LevelShownBy(k));
        return out;
    }
    // Valid only after Open has built the pool, and for k below numItems.
    ListItem& Item(int k) const { return *list->listItems[static_cast<std::size_t>(k)]; }
};

TEST(LevelList, PoolHoldsTheVisibleButtonsPlusOneAndNeverMoreThanTheLevels) {
    // The window is 500 long and a button 100, so 5 are visible; one more covers the button that
    // is partly scrolled in.
    ListMenu m(30, 5);
    m.Open();
    EXPECT_EQ(m.list->numVisible, 5);
    EXPECT_EQ(m.list->numItems, 6);
    EXPECT_EQ(m.list->listItems.size(), 6u);
    EXPECT_EQ(m.Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Level 0 starts at the window's start edge: the content is 3000 long and moved by 1500 - 250.
    EXPECT_FLOAT_EQ(m.list->startPos.x, -1500);
    EXPECT_FLOAT_EQ(m.list->Container->anchorOffset.x, 1250);
    EXPECT_FLOAT_EQ(m.list->Container->size.x, 3000);
}

TEST(LevelList, AShortModeGetsOneButtonPerLevel) {
    // Five visible plus one would be 6, but with 3 levels the pool stops at 3.
    ListMenu m(3, 5);
    m.Open();
    EXPECT_EQ(m.list->numItems, 3);
    EXPECT_EQ(m.Shown(), (std::vector<int>{0, 1, 2}));
}

TEST(LevelList, ScrollingMovesOnlyTheButtonsWhoseLevelsLeftTheWindow) {
    struct Case {
        LISTDIRECTION direction;
        float normPos;
        std::vector<int> shown;  // by pooled button
    };
    // The window can move over 30 - 5 = 25 levels. For 0.45 that is 11.25, giving first 12 and
    // start 11. The shift is 11 mod 6 = 5, so button 5 shows level 11 and buttons 0 to 4 show 12
    // to 16. In each row a level sits on the button numbered level mod 6, which is why a small
    // scroll leaves most buttons untouched. Start goes no further than 30 - 6 = 24, so the pool
    // never runs past the last level.
    const Case cases[] = {
        {LISTDIRECTION::HORIZONTAL, 0.0f, {0, 1, 2, 3, 4, 5}},
        {LISTDIRECTION::HORIZONTAL, 1.0f, {24, 25, 26, 27, 28, 29}},        // first 25, start 24, shift 0
        {LISTDIRECTION::HORIZONTAL, 0.1f, {6, 7, 2, 3, 4, 5}},              // first 3, start 2, shift 2
        {LISTDIRECTION::HORIZONTAL, 0.45f, {12, 13, 14, 15, 16, 11}},       // first 12, start 11, shift 5
        {LISTDIRECTION::VERTICAL, 1.0f, {0, 1, 2, 3, 4, 5}},                // a vertical list starts at 1
        {LISTDIRECTION::VERTICAL, 0.0f, {24, 25, 26, 27, 28, 29}},
        {LISTDIRECTION::HORIZONTAL, 7.0f, {24, 25, 26, 27, 28, 29}},        // beyond the end: the end
    };
    for (const auto& c : cases) {
        // A new menu per case, so the expected order doesn't depend on an earlier scroll position.
        ListMenu m(30, 5, c.direction);
        m.Open();
        m.list->ReorderItemsByPos(c.normPos);
        EXPECT_EQ(m.Shown(), c.shown) << "normPos " << c.normPos;
        for (int k = 0; k < m.list->numItems; ++k) {
            const int level = c.shown[static_cast<std::size_t>(k)];
            const Vec2 pos = m.list->listItemRect[static_cast<std::size_t>(k)]->anchorOffset;
            // A vertical list runs downwards, towards negative y, so the sign is turned to use one
            // formula for both directions.
            const float along = c.direction == LISTDIRECTION::HORIZONTAL ? pos.x : -pos.y;
            // Level 0 sits at -1500 and each level adds 100, so level 24 is at 900 whichever
            // button shows it.
            EXPECT_FLOAT_EQ(along, -1500 + 100.0f * static_cast<float>(level)) << "button " << k;
            // The label counts from 1, while the object name holds the index from 0 that a press
            // reads back.
            EXPECT_EQ(m.Item(k).levelNumber->text, std::to_string(level + 1));
            EXPECT_EQ(m.Item(k).object().name, std::to_string(level));
        }
    }
}

TEST(LevelList, LockedLevelsShowTheLockAndCannotBePressed) {
    ListMenu m(30, 5);
    // The value is the highest open index, not a count: levels 0 to 4 are open and 5 is the first
    // locked one.
    m.data->SetUnlockedLevels(4);
    m.Open();
    ListItem& open = m.Item(4);   // label 5
    ListItem& locked = m.Item(5); // label 6
    EXPECT_FALSE(open.lockImage->activeOwn());
    EXPECT_TRUE(open.btn->IsInteractable());
    EXPECT_TRUE(locked.lockImage->activeOwn());
    EXPECT_FALSE(locked.btn->IsInteractable());
    // A refused press returns false and must leave both the selected level and the panel as they
    // were.
    EXPECT_FALSE(locked.btn->Press());
    EXPECT_EQ(m.data->SelectedLevel(), 0);
    EXPECT_EQ(m.panels->currentPanel, 4);
    // The selected level is highlighted, the others not.
    EXPECT_TRUE(m.Item(0).SelectedLevelEffect->object().activeOwn());
    EXPECT_FALSE(open.SelectedLevelEffect->object().activeOwn());
}

TEST(LevelList, PressingAnOpenLevelStoresItAndOpensTheLoadingPanel) {
    ListMenu m(30, 5);
    m.data->SetUnlockedLevels(4);
    m.Open();
    ASSERT_TRUE(m.Item(3).btn->Press());
    EXPECT_EQ(m.data->SelectedLevel(), 3);
    EXPECT_EQ(m.panels->currentPanel, 6);
    EXPECT_TRUE(m.Item(3).SelectedLevelEffect->object().activeOwn());
}

TEST(LevelList, AButtonNameThatIsNoLevelIndexStartsNothing) {
    ListMenu m(30, 5);
    m.data->SetUnlockedLevels(4);
    m.Open();
    // "3x" begins with a digit but must be refused as a whole, not read as level 3.
    for (const char* name : {"Level2", "", "3x"}) {
        m.Item(2).object().name = name;
        // The press itself succeeds because the button is interactable; it is the handler behind
        // it that rejects the name.
        ASSERT_TRUE(m.Item(2).btn->Press());
        EXPECT_TRUE(Logged(m.engine, LogLevel::Error, "is not a level index")) << name;
        EXPECT_EQ(m.data->SelectedLevel(), 0);
        EXPECT_EQ(m.panels->currentPanel, 4);
        // Cleared so that each name has to produce its own error line.
        m.engine.log().Clear();
    }
}

TEST(LevelList, TheScrollBarMovesToTheSelectedLevelAFifthOfASecondAfterOpening) {
    ListMenu m(20, 5);
    m.data->SetSelectedLevel(7);
    m.data->SetUnlockedLevels(7);
    m.Open();
    // 0.1 s is before the delay ends; the next 0.15 s bring the total to 0.25 s, past it.
    m.engine.RunFor(0.1, 1.0 / 60);
    EXPECT_FLOAT_EQ(m.list->scrollbar->GetValue(), 0);
    m.engine.RunFor(0.15, 1.0 / 60);
    EXPECT_NEAR(m.list->scrollbar->GetValue(), 0.37f, 1e-6);
}

TEST(LevelList, ReopeningWithoutTheBackButtonKeepsOnePool) {
    ListMenu m(30, 5);
    m.Open();
    // Leaves the list by switching panels directly, so the second Open meets the pool of the
    // first.
    m.panels->OpenUiNextPanel(1);
    m.Open();
    m.engine.Frame(1.0 / 60);
    EXPECT_EQ(m.list->listItems.size(), 6u);
    // Counting the container's children also catches buttons left over from the first opening that
    // listItems no longer holds.
    EXPECT_EQ(m.list->Container->transform().childCount(), 7);  // six buttons and the template
}

}  // namespace
