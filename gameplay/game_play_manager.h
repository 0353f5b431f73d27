#pragma once
// The gameplay scene's flow: at the first frame it resets the panels, activates the selected mode's
// level group (whose level controller starts the level), prepares the banners and an interstitial,
// reports the level start and switches the post-processing effect. While the level runs it turns
// the sky. A win or a loss shows a three-second banner, passes through the interstitial step and
// opens the result panel with time stopped and sound muted; the complete panel pays the reward and
// opens the next level. The buttons of the HUD, pause and result panels call its operations.
//
// The ad manager is optional: without one, every ad step is skipped (continuations run at once,
// banners, analytics events and rewarded buttons do nothing).
#include <cstdint>
#include <string>
#include <vector>

#include "app/data_manager.h"
#include "engine/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "services/ads_manager.h"
#include "engine/post_effect.h"

class GamePlayManager : public tq::Component {
public:
    TQ_TYPE_NAME("GamePlayManager")

    static constexpr int kHud = 0, kCompletePanel = 1, kFailPanel = 2, kPausePanel = 3;
    static constexpr float kBannerSeconds = 3;
    static constexpr float kLoadSeconds = 2;

    static tq::Ref<GamePlayManager> Instance;  // set at creation
    // The slot, or the scene's manager (inactive too) when the slot is empty.
    static GamePlayManager* GetInstance();

    tq::Ref<tq::SceneObject> environment;
    std::vector<tq::Ref<tq::Canvas>> gamePanels;  // HUD, complete, failed, pause, ..., loading (last)
    tq::Ref<tq::Text> objectiveText;
    tq::Ref<tq::Text> playerCheckpointTextInGame;
    tq::Ref<tq::Canvas> congratesPanel;
    tq::Ref<tq::Canvas> motivatePanel;
    std::vector<tq::Ref<tq::SceneObject>> modelevels;  // one level group per mode
    std::vector<tq::Ref<tq::SceneObject>> cars;        // car templates by car number
    tq::Ref<tq::Text> lvlWinReward;
    tq::Ref<tq::Text> timeReward;
    tq::Ref<tq::Text> totalRewardText;
    tq::Ref<DataManager> dataManager;
    tq::Ref<AdsManager> adHandler;
    float rotationSpeed = 1;
    tq::Ref<tq::PostProcessEffect> beautify;
    tq::Ref<tq::SceneObject> playerPositionToReset;

    void OnCreate() override;
    void OnFirstFrame() override;
    void Update() override;

    void LevelComplete();
    void LevelFail();
    void GameComplete();
    void GameFail();
    void OpenCompletePanel();
    void OpenGameFail();
    void GamePause();
    void PauseGame();
    void GameResume();
    void HomeClick();
    void RestartClick();
    void NextLevel();
    void ShowAdForDoubleReward();
    void AfterRewardedAdGiveReward();
    void ShowVideoAdForSkip();
    void AfterRewardedAdSkipLvl();
    void ResetPosition();
    void AnalyticsLog(std::string log);
    tq::Routine LoadHomeScene();
    tq::Routine LoadGamePlay();

    // The reward of a completed level with base reward `rewardCoins` and bonus draw `bonus`.
    struct Reward {
        std::int32_t level = 0, bonus = 0, total = 0;
    };
    // The bonus is drawn from [rewardCoins/3, rewardCoins/2) (integer division); a replay pays a
    // third of the base and half the bonus. Sums saturate at the 32-bit limits.
    static Reward ComputeReward(std::int32_t rewardCoins, std::int32_t bonus, bool replay);
    static std::int32_t BonusLow(std::int32_t rewardCoins) { return rewardCoins / 3; }
    static std::int32_t BonusHigh(std::int32_t rewardCoins) { return rewardCoins / 2; }
    // "L" + level + "_Mode_" + (mode+1) + "_" + what ("Started", "Completed", "Failed"); empty for a
    // mode outside 0..3.
    static std::string LevelEventName(int mode, int level, const char* what);

    static void Bind(tq::ClassBinder<GamePlayManager>& b);

private:
    DataManager* Data();
    tq::Canvas* Panel(int index) const;
    tq::Canvas* LoadingPanel() const;
    void SendLevelEvent(const char* what);
    void Mute();
    // The player has chosen a way out: result and pause steps still pending are dropped, so none
    // of them can stop time again while the next scene waits to load.
    void BeginLeaving();
    bool Leaving(const char* what) const;

    // The first outcome reported in this play stands: a win after a win or after a loss, and a
    // loss after a win, are ignored. Repeated losses are reported as before.
    enum class Outcome { None, Won, Lost };
    Outcome outcome_ = Outcome::None;
    bool leaving_ = false;  // a scene load is on its way
    // Whether the complete panel's win (its unlock and coins) failed to store: the Double Reward
    // then pays nothing, since the win it doubles was never paid.
    bool winLost = false;
};
