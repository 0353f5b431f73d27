/*
 * Moves the menu between its panels and runs the round trip into a game scene: opening hides the
 * panels on show, records the scene's name and requests the load, and the scene-unloaded
 * notification undoes all of it. The recorded name is the state the trip hangs on: while it is set
 * further opens are refused, and clearing it ends the trip. A routine also undoes the opening when
 * the load fails.
 */
#include "minigames/common/mini_game_entry.h"

#include "engine/engine.h"

TQ_REGISTER(MiniGameEntry);
TQ_REGISTER(MiniGameExit);

void MiniGameEntry::OnCreate() {
    // A second call must not add another handler: its token would overwrite the first, which could
    // then no longer be removed.
    if (subscribed_) return;
    tq::Ref<MiniGameEntry> self(this);
    unloadedToken_ = engine().sceneUnloaded.Add([self](tq::Scene* s) {
        if (self) self->SceneUnloaded(s);
    });
    subscribed_ = true;
}

void MiniGameEntry::OnDestroyed() {
    if (subscribed_) engine().sceneUnloaded.Remove(unloadedToken_);
    subscribed_ = false;
}

void MiniGameEntry::OpenMiniGamesPanel() {
    tq::HidePanel(mainPanel.get());
    tq::ShowPanel(miniGamesPanel.get());
}

void MiniGameEntry::CloseMiniGamesPanel() {
    tq::HidePanel(miniGamesPanel.get());
    tq::ShowPanel(mainPanel.get());
}

void MiniGameEntry::OpenLuckyWheelPanel() {
    tq::HidePanel(mainPanel.get());
    tq::ShowPanel(luckyWheelPanel.get());
}

void MiniGameEntry::CloseLuckyWheelPanel() {
    tq::HidePanel(luckyWheelPanel.get());
    tq::ShowPanel(mainPanel.get());
}

void MiniGameEntry::OpenMiniGame(std::string sceneName) {
    tq::Engine& engine = this->engine();
    if (!openScene_.empty()) {
        engine.log().Warning("MiniGameEntry: " + openScene_ + " is still open; " + sceneName + " not opened");
        return;
    }
    bool known = false;
    for (const auto& e : engine.RegisteredScenes()) known = known || e.name == sceneName;
    if (!known) {
        engine.log().Error("MiniGameEntry: no scene named \"" + sceneName + "\" to open");
        return;
    }
    hidden_.clear();
    for (tq::Component* c : engine.FindComponents(tq::Registry::Of<tq::Canvas>(), true)) {
        auto* canvas = static_cast<tq::Canvas*>(c);
        // Panels already hidden are left out of the list, so they stay hidden on the way back.
        if (canvas->object().scene() != object().scene() || !tq::IsPanelShown(canvas)) continue;
        hidden_.emplace_back(canvas);
    }
    for (const auto& c : hidden_) tq::HidePanel(c.get());
    // Set before the load is requested, so a second click in the same frame is already refused.
    openScene_ = sceneName;
    engine.LoadSceneAlongside(sceneName);
    StartRoutine(CheckOpened(sceneName));
}

tq::Routine MiniGameEntry::CheckOpened(std::string sceneName) {
    // The load is carried out at the end of the frame of the request (the next frame when asked
    // between frames), so two frames later it has happened or failed.
    co_await tq::NextFrame();
    co_await tq::NextFrame();
    // A different name means the game was closed, or another one opened, during the two frames;
    // undoing now would disturb that newer state.
    if (openScene_ != sceneName || engine().FindLoadedScene(sceneName) != nullptr) co_return;
    engine().log().Error("MiniGameEntry: " + sceneName + " did not load; back to the menu");
    SceneUnloaded(nullptr);
}

void MiniGameEntry::CloseMiniGame() {
    if (openScene_.empty()) return;
    if (engine().FindLoadedScene(openScene_) == nullptr) {
        // The load never happened (a broken scene): bring the menu back at once.
        SceneUnloaded(nullptr);
        return;
    }
    // The name stays set until the unload notification arrives, so no other game can open in
    // between.
    engine().UnloadScene(openScene_);
}

void MiniGameEntry::SceneUnloaded(tq::Scene* scene) {
    // Null comes from the failed-load paths and matches whatever is open; the unloading of any
    // other scene is ignored.
    if (openScene_.empty() || (scene != nullptr && scene->name() != openScene_)) return;
    openScene_.clear();
    for (const auto& c : hidden_) tq::ShowPanel(c.get());
    hidden_.clear();
    engine().time().SetScale(1);
}

void MiniGameExit::LeaveMiniGame() {
    if (tq::Scene* s = object().scene()) engine().UnloadScene(s->name());
}
