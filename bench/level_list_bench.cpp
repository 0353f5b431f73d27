// Scrolling the level list: one ReorderItemsByPos with 30 levels and with 100,000 levels in the
// same five-button window. The pool holds the visible buttons plus one in both cases, so the cost
// of a scroll step must not grow with the number of levels (target: within 10% of each other).
// Counters: "buttons", the pooled button objects, and "objects", the children of the list content.
#include <benchmark/benchmark.h>

#include "app/data_manager.h"
#include "bench/bench_content.h"
#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "menu/level_selection_manager.h"
#include "menu/list_item.h"
#include "menu/list_manager.h"
#include "menu/ui_panel_manager.h"

namespace {

constexpr int kFewLevels = 30, kManyLevels = 100000;

void BM_LevelListScroll(benchmark::State& state) {
    using namespace tq;
    const int levelCount = static_cast<int>(state.range(0));
    Engine engine;
    engine.CreateScene("Menu", 1);
    engine.CreateObject("Data")->CreateComponent<DataManager>()->SetUnlockedLevels(levelCount);  // every level open in both cases
    SceneObject* canvas = engine.CreateObject("Canvas");
    SceneObject* managers = engine.CreateObject("Managers");
    managers->SetActiveFlag(false);
    auto* panels = managers->CreateComponent<UiPanelManager>();
    for (int i = 0; i < 7; ++i) panels->uiPanels.emplace_back(engine.CreateObject("Panel" + std::to_string(i), &canvas->transform())->CreateComponent<Canvas>());
    auto* levels = managers->CreateComponent<LevelSelectionManager>();
    levels->modeLevels = {levelCount};
    managers->SetActiveFlag(true);

    SceneObject* listObj = engine.CreateObject("List", &panels->uiPanels[4]->transform());
    listObj->SetActiveFlag(false);
    auto* list = listObj->CreateComponent<ListManager>();
    auto* mask = engine.CreateObject("Mask", &listObj->transform())->CreateComponent<LayoutRect>();
    mask->size = Vec2(500, 100);
    auto* content = engine.CreateObject("Content", &mask->transform())->CreateComponent<LayoutRect>();
    SceneObject* item = engine.CreateObject("Item", &content->transform());
    auto* rect = item->CreateComponent<LayoutRect>();
    rect->size = Vec2(100, 100);
    auto* li = item->CreateComponent<ListItem>();
    li->btn = item->CreateComponent<Button>();
    li->levelNumber = engine.CreateObject("Label", &item->transform())->CreateComponent<Text>();
    li->lockImage = engine.CreateObject("Lock", &item->transform());
    li->SelectedLevelEffect = engine.CreateObject("Glow", &item->transform())->CreateComponent<Image>();
    list->Container = content;
    list->Mask = mask;
    list->ItemTemplate = rect;
    listObj->SetActiveFlag(true);
    engine.Frame(1.0 / 60);
    levels->OpenLevelSelection();

    constexpr int kSteps = 64;
    int step = 0;
    for (auto _ : state) {
        list->ReorderItemsByPos(static_cast<float>(step) / (kSteps - 1));
        step = (step + 1) % kSteps;
        benchmark::ClobberMemory();
    }
    state.counters["buttons"] = static_cast<double>(list->listItems.size());
    state.counters["objects"] = static_cast<double>(content->transform().childCount());
    if (levelCount == kManyLevels)
        state.SetLabel("target within 10% of BM_LevelListScroll/" + std::to_string(kFewLevels));
    else
        tqbench::Reference(state, "the base of BM_LevelListScroll/" + std::to_string(kManyLevels));
}
BENCHMARK(BM_LevelListScroll)->Arg(kFewLevels)->Arg(kManyLevels);

}  // namespace
