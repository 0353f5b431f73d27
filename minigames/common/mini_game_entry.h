#pragma once
// The way into the mini-games from the menu, and the way back.
//
// MiniGameEntry (in the menu scene) opens the mini-games panel from the main panel and the lucky
// wheel's own panel, and opens a game: OpenMiniGame("SlotMachine") hides every panel of the menu
// that is on show, then loads the game's scene additively over the menu. When that scene is
// unloaded (the game's own leave operation, or a MiniGameExit button in games without one), the
// scene-unloaded notification shows the hidden panels again and sets the time scale to 1. A game
// button is a Button whose click binds OpenMiniGame with the scene's name as its argument:
//   {"target": "/Managers", "component": "MiniGameEntry", "operation": "OpenMiniGame", "argument": "KnifeHit"}
//
// MiniGameExit (in a game scene) unloads the scene it belongs to: a close button for the games
// that have no leave operation of their own.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/canvas.h"

class MiniGameEntry : public tq::Component {
public:
    TQ_TYPE_NAME("MiniGameEntry")

    tq::Ref<tq::Canvas> mainPanel;        // the menu's main panel
    tq::Ref<tq::Canvas> miniGamesPanel;   // one button per mini-game
    tq::Ref<tq::Canvas> luckyWheelPanel;  // the lucky wheel

    void OnCreate() override;
    void OnDestroyed() override;

    void OpenMiniGamesPanel();
    void CloseMiniGamesPanel();
    void OpenLuckyWheelPanel();
    void CloseLuckyWheelPanel();
    // Loads the game's scene over the menu; refused (logged) while a game is open or when no scene
    // of that name exists.
    void OpenMiniGame(std::string sceneName);
    // Unloads the open game, if any.
    void CloseMiniGame();
    bool IsGameOpen() const { return !openScene_.empty(); }
    // The game open over the menu; empty when none.
    std::string OpenScene() const { return openScene_; }

    static void Bind(tq::ClassBinder<MiniGameEntry>& b) {
        b.Field("mainPanel", &MiniGameEntry::mainPanel);
        b.Field("miniGamesPanel", &MiniGameEntry::miniGamesPanel);
        b.Field("luckyWheelPanel", &MiniGameEntry::luckyWheelPanel);
        b.Property("openScene", &MiniGameEntry::OpenScene);
        b.Operation("OpenMiniGamesPanel", &MiniGameEntry::OpenMiniGamesPanel);
        b.Operation("CloseMiniGamesPanel", &MiniGameEntry::CloseMiniGamesPanel);
        b.Operation("OpenLuckyWheelPanel", &MiniGameEntry::OpenLuckyWheelPanel);
        b.Operation("CloseLuckyWheelPanel", &MiniGameEntry::CloseLuckyWheelPanel);
        b.Operation("OpenMiniGame", &MiniGameEntry::OpenMiniGame);
        b.Operation("CloseMiniGame", &MiniGameEntry::CloseMiniGame);
    }

private:
    void SceneUnloaded(tq::Scene* scene);
    tq::Routine CheckOpened(std::string sceneName);
    std::string openScene_;
    std::vector<tq::Ref<tq::Canvas>> hidden_;  // the menu panels hidden while a game is open
    tq::Event<tq::Scene*>::Token unloadedToken_ = 0;
    bool subscribed_ = false;
};

class MiniGameExit : public tq::Component {
public:
    TQ_TYPE_NAME("MiniGameExit")

    // Starts unloading the scene this component belongs to.
    void LeaveMiniGame();

    static void Bind(tq::ClassBinder<MiniGameExit>& b) { b.Operation("LeaveMiniGame", &MiniGameExit::LeaveMiniGame); }
};
