#include "cli/lib/play_words.h"

#include "app/data_manager.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/game_play_manager.h"
#include "menu/vehicle_selection.h"
#include "minigames/lucky_wheel/lucky_wheel.h"

namespace tq::play {

namespace {

bool Showing(const Ref<Text>& t) { return t && t->object().activeInTree(); }

std::string Trimmed(std::string s) {
    const auto a = s.find_first_not_of(" \t\n");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\n") - a + 1);
}

// The level complete panel: "reward 100 + bonus 35 = 135" for its reward, time bonus and total.
void LevelRewards(Engine& engine, Words& w) {
    const GamePlayManager* game = engine.FindComponent<GamePlayManager>();
    if (game == nullptr || !Showing(game->lvlWinReward) || !Showing(game->totalRewardText)) return;
    std::string line = "reward " + Trimmed(game->lvlWinReward->text);
    if (Showing(game->timeReward)) {
        line += " + bonus " + Trimmed(game->timeReward->text);
        w.said.insert(&game->timeReward->object());
    }
    line += " = " + Trimmed(game->totalRewardText->text);
    w.lines[&game->lvlWinReward->object()] = line;
    w.said.insert(&game->totalRewardText->object());
}

// The lucky wheel keeps a balance of its own, apart from the game's coins; and its result.
void LuckyWheel(Engine& engine, Words& w) {
    const auto* wheel = engine.FindComponent<Quilmora::FortuneWheel>();
    if (wheel == nullptr) return;
    if (Showing(wheel->coinsText)) {
        const SceneObject* amount = &wheel->coinsText->object();
        const SceneObject* group = amount->parent();
        // The amount's own group (a label and the amount), else the amount alone.
        const bool ownGroup = group != nullptr && group->ComponentOn<Canvas>() == nullptr && group->children().size() <= 2;
        w.lines[ownGroup ? group : amount] = "wheel coins " + Trimmed(wheel->coinsText->text);
    }
    if (Showing(wheel->selectedText) && !Trimmed(wheel->selectedText->text).empty()) {
        const int n = wheel->SelectedReward();
        std::string line = "wheel result " + Trimmed(wheel->selectedText->text);
        // A result that pays nothing says so in its own statement ("DUCK": better luck next time).
        if (wheel->ResultText(n) == Trimmed(wheel->selectedText->text) && wheel->StatementText(n) != wheel->StatementText(0)) {
            std::string why = Trimmed(wheel->StatementText(n));
            if (why.rfind(":(", 0) == 0) why = Trimmed(why.substr(2));
            line += ": no prize, " + why;
        }
        w.lines[&wheel->selectedText->object()] = line;
    }
}

// The label of the button that holds `o` (a car's selector mark), or empty.
std::string ButtonLabel(const SceneObject* o) {
    for (; o != nullptr; o = o->parent())
        if (o->ComponentOn<Button>() != nullptr) {
            if (const Text* t = o->ComponentOn<Text>(); t != nullptr && !Trimmed(t->text).empty()) return Trimmed(t->text);
            for (const auto& c : o->children())
                if (const Text* t = c->ComponentOn<Text>(); t != nullptr && !Trimmed(t->text).empty()) return Trimmed(t->text);
            return o->name;
        }
    return "";
}

// The menu's garage: the car on show (its digit on the map) and the mode a level will be of.
void Garage(Engine& engine, Words& w) {
    const VehicleSelection* garage = engine.FindComponent<VehicleSelection>();
    if (garage == nullptr || !garage->garage || !garage->garage->activeInTree()) return;
    w.captionScene = garage->object().scene();
    const int i = garage->vehicleIndex;
    if (i < 0 || static_cast<std::size_t>(i) >= garage->cars.size()) return;
    const SceneObject* car = garage->cars[static_cast<std::size_t>(i)].get();
    std::string name;
    if (static_cast<std::size_t>(i) < garage->Selector.size() && garage->Selector[static_cast<std::size_t>(i)])
        name = ButtonLabel(garage->Selector[static_cast<std::size_t>(i)].get());
    std::string line = "car";
    if (car != nullptr && !car->glyph.empty()) line += " " + car->glyph;
    line += " on show" + (name.empty() ? std::string() : ": " + name);
    if (const DataManager* data = DataManager::GetInstance()) {
        const int mode = data->SelectedMode();
        std::string modeName;
        if (const SceneObject* m = engine.FindPath("/Canvas/ModePanel/Mode" + std::to_string(mode)))
            if (const Text* t = m->ComponentOn<Text>()) modeName = Trimmed(t->text);
        line += " | mode: " + (modeName.empty() ? std::to_string(mode) : modeName);
    }
    w.caption = line;
}

}  // namespace

Words FindWords(Engine& engine) {
    Words w;
    LevelRewards(engine, w);
    LuckyWheel(engine, w);
    Garage(engine, w);
    return w;
}

std::string IconWord(const std::string& sprite) {
    std::string s = sprite;
    if (const auto slash = s.find_last_of('/'); slash != std::string::npos) s = s.substr(slash + 1);
    if (const auto dot = s.find_last_of('.'); dot != std::string::npos) s = s.substr(0, dot);
    for (const char* prefix : {"icon_", "slot_", "prize_"})
        if (s.rfind(prefix, 0) == 0) {
            s = s.substr(std::string(prefix).size());
            for (char& c : s)
                if (c == '_') c = ' ';
            return s;
        }
    return s == "key" ? s : "";
}

bool LabelPicture(const std::string& sprite) { return sprite.rfind("menu_", 0) == 0; }

}  // namespace tq::play
