/*
 * Runs a level from its first frame to the scene load that ends it. A win goes through
 * LevelComplete, GameComplete and OpenCompletePanel, a loss through LevelFail, GameFail and
 * OpenGameFail: first a banner, then an ad if there is a handler, then the end panel. `outcome_`
 * decides which reports still count, and `leaving_` drops steps that arrive after the player has
 * chosen to go. The complete panel pays and stores the reward, and its total label later feeds the
 * doubled reward. End panels and pause stop game time, so each way out sets the scale back to 1.
 */
#include "gameplay/game_play_manager.h"


#include "app/gameplay_sound_manager.h"
#include "app/number_text.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/save_transaction.h"
#include "gameplay/level_controller.h"

tq::Ref<GamePlayManager> GamePlayManager::Instance;

TQ_REGISTER(GamePlayManager);

using NumberText::SaturatingAdd;

// While the slot is empty this searches the loaded scenes, inactive objects included, and keeps
// what it finds. The result can still be null, so callers check it.
GamePlayManager* GamePlayManager::GetInstance() {
    if (!Instance) Instance = tq::Engine::Current().FindComponent<GamePlayManager>(true);
    return Instance.get();
}

void GamePlayManager::Bind(tq::ClassBinder<GamePlayManager>& b) {
    b.OnePerObject();
    b.Field("environment", &GamePlayManager::environment);
    b.Field("gamePanels", &GamePlayManager::gamePanels);
    b.Field("objectiveText", &GamePlayManager::objectiveText);
    b.Field("playerCheckpointTextInGame", &GamePlayManager::playerCheckpointTextInGame);
    b.Field("congratesPanel", &GamePlayManager::congratesPanel);
    b.Field("motivatePanel", &GamePlayManager::motivatePanel);
    b.Field("modelevels", &GamePlayManager::modelevels);
    b.Field("cars", &GamePlayManager::cars);
    b.Field("lvlWinReward", &GamePlayManager::lvlWinReward);
    b.Field("timeReward", &GamePlayManager::timeReward);
    b.Field("totalRewardText", &GamePlayManager::totalRewardText);
    b.Field("dataManager", &GamePlayManager::dataManager);
    b.Field("adHandler", &GamePlayManager::adHandler);
    b.Field("rotationSpeed", &GamePlayManager::rotationSpeed);
    b.Field("beautify", &GamePlayManager::beautify);
    b.Field("playerPositionToReset", &GamePlayManager::playerPositionToReset);
    b.Operation("LevelComplete", &GamePlayManager::LevelComplete);
    b.Operation("LevelFail", &GamePlayManager::LevelFail);
    b.Operation("GameComplete", &GamePlayManager::GameComplete);
    b.Operation("GameFail", &GamePlayManager::GameFail);
    b.Operation("OpenCompletePanel", &GamePlayManager::OpenCompletePanel);
    b.Operation("OpenGameFail", &GamePlayManager::OpenGameFail);
    b.Operation("GamePause", &GamePlayManager::GamePause);
    b.Operation("PauseGame", &GamePlayManager::PauseGame);
    b.Operation("GameResume", &GamePlayManager::GameResume);
    b.Operation("HomeClick", &GamePlayManager::HomeClick);
    b.Operation("RestartClick", &GamePlayManager::RestartClick);
    b.Operation("NextLevel", &GamePlayManager::NextLevel);
    b.Operation("ShowAdForDoubleReward", &GamePlayManager::ShowAdForDoubleReward);
    b.Operation("AfterRewardedAdGiveReward", &GamePlayManager::AfterRewardedAdGiveReward);
    b.Operation("ShowVideoAdForSkip", &GamePlayManager::ShowVideoAdForSkip);
    b.Operation("AfterRewardedAdSkipLvl", &GamePlayManager::AfterRewardedAdSkipLvl);
    b.Operation("ResetPosition", &GamePlayManager::ResetPosition);
    b.Operation("AnalyticsLog", &GamePlayManager::AnalyticsLog);
}

// ------------------------------------------------------------------ helpers

GamePlayManager::Reward GamePlayManager::ComputeReward(std::int32_t rewardCoins, std::int32_t bonus, bool replay) {
    Reward r;
    // A replay pays a third of the coins and half the bonus, each rounded down by the integer
    // division: 100 coins and a bonus of 25 give 33 + 12 = 45, where a first win gives 125.
    if (replay) {
        r.level = rewardCoins / 3;
        r.bonus = bonus / 2;
    } else {
        r.level = rewardCoins;
        r.bonus = bonus;
    }
    r.total = SaturatingAdd(r.level, r.bonus);
    return r;
}

// The mode is counted from 1 in the name while the level stays as stored: mode 0, level 4 and
// "Started" give "L4_Mode_1_Started". A mode outside 0..3 gives an empty name, which
// SendLevelEvent does not send.
std::string GamePlayManager::LevelEventName(int mode, int level, const char* what) {
    if (mode < 0 || mode > 3) return {};
    return "L" + std::to_string(level) + "_Mode_" + std::to_string(mode + 1) + "_" + what;
}

// Looks the manager up again whenever the reference is empty. It may still return null, so callers
// check before they read or store.
DataManager* GamePlayManager::Data() {
    if (!dataManager) dataManager = DataManager::GetInstance();
    return dataManager.get();
}

// An index outside the list is logged and gives null. A valid index whose entry is empty also
// gives null, but without a log line.
tq::Canvas* GamePlayManager::Panel(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= gamePanels.size()) {
        engine().log().Error("GamePlayManager on " + object().Path() + ": gamePanels has no panel " + std::to_string(index));
        return nullptr;
    }
    return gamePanels[static_cast<std::size_t>(index)].get();
}

// The loading panel is the last entry of gamePanels, so a panel added to the list must go before
// it. An empty list asks for index -1, which Panel logs and turns into null.
tq::Canvas* GamePlayManager::LoadingPanel() const { return Panel(static_cast<int>(gamePanels.size()) - 1); }

void GamePlayManager::SendLevelEvent(const char* what) {
    DataManager* d = Data();
    if (!adHandler || d == nullptr) return;
    const std::string name = LevelEventName(d->SelectedMode(), d->SelectedLevel(), what);
    if (!name.empty()) adHandler->Log_Analytics_Event(name);
}

// Cancels the end steps still waiting after a banner; the names must match those given to
// CallLater. The flag covers what cannot be cancelled here, such as an ad callback that returns
// during the wait before the scene load.
void GamePlayManager::BeginLeaving() {
    leaving_ = true;
    CancelCall("GameComplete");
    CancelCall("GameFail");
}

bool GamePlayManager::Leaving(const char* what) const {
    if (leaving_) engine().log().Info(std::string("GamePlayManager: leaving the level; ") + what + " is dropped");
    return leaving_;
}

void GamePlayManager::Mute() {
    if (GamePlaySoundManager* sound = GamePlaySoundManager::Instance()) sound->SoundOff();
}

// ------------------------------------------------------------------ lifecycle

void GamePlayManager::OnCreate() {
    Instance = this;
    if (environment) environment->SetActiveFlag(true);
    engine().log().Info(
        "<color=red>WARRING: Be Sure That All Vehicles and Levels and Ui Panels Disbale Before Play and Build. </color>");
}

void GamePlayManager::OnFirstFrame() {
    if (!Instance) Instance = GetInstance();
    // Both references are looked up afresh here, replacing whatever the bound fields held.
    adHandler = engine().FindComponent<AdsManager>(true);
    dataManager = DataManager::GetInstance();
    DataManager* d = dataManager.get();
    if (d == nullptr) engine().log().Error("GamePlayManager on " + object().Path() + ": no DataManager in the loaded scenes");

    // Hiding comes before the HUD and the chosen level group are switched on; the other way round,
    // this loop would switch them off again.
    for (std::size_t i = 0; i < gamePanels.size(); ++i) {
        tq::HidePanel(gamePanels[i].get());
        if (i < modelevels.size() && modelevels[i]) modelevels[i]->SetActiveFlag(false);
    }
    tq::ShowPanel(Panel(kHud));

    const int mode = d != nullptr ? d->SelectedMode() : 0;
    std::size_t group = static_cast<std::size_t>(mode);
    // A stored mode that is negative or past the end falls back to group 0. If the list is empty,
    // group 0 does not exist either and the next check logs that there is nothing to play.
    if (mode < 0 || group >= modelevels.size()) {
        engine().log().Error("GamePlayManager on " + object().Path() + ": stored SelectedMode " + std::to_string(mode) +
                             " has no level group in modelevels (" + std::to_string(modelevels.size()) + "); playing mode 0");
        group = 0;
    }
    if (group < modelevels.size() && modelevels[group]) {
        modelevels[group]->SetActiveFlag(true);
    } else {
        engine().log().Error("GamePlayManager on " + object().Path() + ": no level group to play");
    }

    if (adHandler) {
        adHandler->LoadAd_BannerLeft();
        adHandler->LoadAd_BannerRight();
        adHandler->HidAd_BannerMediumView();
        adHandler->LoadInterstitialAd();
        SendLevelEvent("Started");
    }

    if (beautify) beautify->SetEnabled(d != nullptr && d->BeautifyCheck);
}

void GamePlayManager::Update() {
    static const std::string kRotation = "_Rotation";  // written each frame: the key is made once
    // The angle is worked out from the current time instead of being summed frame by frame, so the
    // turning speed does not depend on the frame rate.
    if (tq::Material* sky = tq::SceneSky::skyMaterialNow()) sky->SetFloat(kRotation, engine().time().Now() * rotationSpeed);
}

// ------------------------------------------------------------------ win and loss

void GamePlayManager::LevelComplete() {
    // Either settled outcome returns before the banner, so a repeated win report does not queue
    // GameComplete again and a win after a loss changes nothing.
    if (outcome_ == Outcome::Won) {
        engine().log().Info("GamePlayManager: the level is already won; this win is not counted again");
        return;
    }
    if (outcome_ == Outcome::Lost) {
        engine().log().Info("GamePlayManager: the level is already lost; this win is ignored");
        return;
    }
    outcome_ = Outcome::Won;
    tq::HidePanel(Panel(kHud));
    tq::ShowPanel(congratesPanel.get());
    CallLater("GameComplete", kBannerSeconds);
}

void GamePlayManager::LevelFail() {
    // A win is final: a fail zone touched or a clock run out while the win banner shows does not
    // turn it into a loss.
    if (outcome_ == Outcome::Won) {
        engine().log().Info("GamePlayManager: the level is already won; this loss is ignored");
        return;
    }
    outcome_ = Outcome::Lost;
    tq::HidePanel(Panel(kHud));
    tq::ShowPanel(motivatePanel.get());
    CallLater("GameFail", kBannerSeconds);
}

void GamePlayManager::GameComplete() {
    if (Leaving("the win")) return;
    if (!adHandler) {
        OpenCompletePanel();
        return;
    }
    // The callback may run after this manager is gone, so it holds a Ref and checks it instead of
    // capturing `this`.
    tq::Ref<GamePlayManager> self(this);
    adHandler->ShowInt([self] {
        if (self) self->OpenCompletePanel();
    }, true);
}

void GamePlayManager::GameFail() {
    if (Leaving("the loss")) return;
    if (!adHandler) {
        OpenGameFail();
        return;
    }
    tq::Ref<GamePlayManager> self(this);
    adHandler->ShowInt([self] {
        if (self) self->OpenGameFail();
    }, true);
}

// Stops game time, pays and stores the win, then fills the reward labels. This is the step that
// raises UnlockedLevels, so a win dropped before it unlocks and pays nothing.
void GamePlayManager::OpenCompletePanel() {
    if (Leaving("the complete panel")) return;
    if (adHandler) adHandler->ShowAd_BannerMediumView();
    engine().time().SetScale(0);
    tq::HidePanel(congratesPanel.get());
    tq::ShowPanel(Panel(kCompletePanel));

    std::int32_t rewardCoins = 0;
    if (LevelController* levels = LevelController::GetInstance()) {
        rewardCoins = levels->CurrentRules().rewardCoins;
    } else {
        engine().log().Error("GamePlayManager: no level controller; the level pays no reward");
    }
    // The bonus is drawn from a range set by the level's coins, before it is known whether this is
    // a replay; ComputeReward halves it in that case.
    const std::int32_t bonus = engine().random().Range(BonusLow(rewardCoins), BonusHigh(rewardCoins));

    DataManager* d = Data();
    Reward reward;
    // Set again below when the commit fails, and read by AfterRewardedAdGiveReward to refuse the
    // doubled reward. Without a DataManager it stays false, but that method then stops at its own
    // null check.
    winLost = false;
    if (d != nullptr) {
        tq::SaveTransaction tx(engine().SharedStore());  // the unlock and the coins are stored together, or neither
        std::int32_t unlocked = d->UnlockedLevels();
        if (unlocked < 0) {
            // Level 0 is always open: a negative count is taken as 0, and the unlock below writes anew.
            engine().log().Error("GamePlayManager: stored UnlockedLevels " + std::to_string(unlocked) +
                                 " is negative; taken as 0");
            unlocked = 0;
        }
        // Levels count from 0, so a selected level below the unlocked count has been won before.
        // With 3 stored, level 2 is a replay, while level 3 is a first win and stores 4.
        const bool replay = d->SelectedLevel() < unlocked;
        if (!replay) d->SetUnlockedLevels(SaturatingAdd(unlocked, 1));
        reward = ComputeReward(rewardCoins, bonus, replay);
        // The sum stops at the integer limit instead of overflowing, so a very large balance
        // cannot turn negative.
        d->SetCoins(SaturatingAdd(d->Coins(), reward.total));
        const tq::WriteStatus stored = tx.Commit();
        winLost = !stored;
        if (!stored) {
            // Neither the unlock nor the coins are stored: the panel says the level paid nothing,
            // and its Double Reward pays nothing either.
            engine().store().Report(stored);
            engine().log().Error("GamePlayManager: the level's win was not stored; its reward is not paid");
            reward = Reward{};
        }
    } else {
        engine().log().Error("GamePlayManager: no DataManager; the reward is not paid");
    }
    if (lvlWinReward) lvlWinReward->SetText(std::to_string(reward.level));
    if (timeReward) timeReward->SetText(std::to_string(reward.bonus));
    // This label is more than display: AfterRewardedAdGiveReward reads the total back from it, so
    // it must stay a plain whole number with no unit or separator.
    if (totalRewardText) totalRewardText->SetText(std::to_string(reward.total));

    Mute();
    SendLevelEvent("Completed");
}

// The loss counterpart of OpenCompletePanel: it stops time and mutes in the same way, but pays and
// stores nothing.
void GamePlayManager::OpenGameFail() {
    if (Leaving("the fail panel")) return;
    if (adHandler) adHandler->ShowAd_BannerMediumView();
    engine().time().SetScale(0);
    tq::HidePanel(motivatePanel.get());
    tq::ShowPanel(Panel(kFailPanel));
    Mute();
    SendLevelEvent("Failed");
}

// ------------------------------------------------------------------ pause

void GamePlayManager::GamePause() {
    // Leaving is checked here and again in PauseGame, because the player may leave the level
    // between the ad request and its callback.
    if (Leaving("the pause")) return;
    if (!adHandler) {
        PauseGame();
        return;
    }
    tq::Ref<GamePlayManager> self(this);
    adHandler->ShowInt([self] {
        if (self) self->PauseGame();
    }, true);
}

void GamePlayManager::PauseGame() {
    if (Leaving("the pause panel")) return;
    tq::HidePanel(Panel(kHud));
    tq::ShowPanel(Panel(kPausePanel));
    if (adHandler) adHandler->ShowAd_BannerMediumView();
    Mute();
    engine().time().SetScale(0);
}

// Undoes PauseGame: the medium banner, the panels, the time scale and the sound all go back. It
// also requests an interstitial, as the first frame does.
void GamePlayManager::GameResume() {
    if (adHandler) {
        adHandler->HidAd_BannerMediumView();
        adHandler->LoadInterstitialAd();
    }
    tq::HidePanel(Panel(kPausePanel));
    tq::ShowPanel(Panel(kHud));
    engine().time().SetScale(1);
    if (GamePlaySoundManager* sound = GamePlaySoundManager::Instance()) sound->SoundRestore();
}

// ------------------------------------------------------------------ leaving the level

tq::Routine GamePlayManager::LoadHomeScene() {
    // The wait runs in game time, so the caller must have set the time scale back to 1; at scale
    // 0, left by a pause or an end panel, it would not end.
    co_await tq::WaitForSeconds(kLoadSeconds);
    engine().LoadScene(1);
}

tq::Routine GamePlayManager::LoadGamePlay() {
    co_await tq::WaitForSeconds(kLoadSeconds);
    engine().LoadScene(2);
}

// BeginLeaving comes first so that no banner step or ad callback opens a panel, and stops time
// again, during the wait before the load.
void GamePlayManager::HomeClick() {
    BeginLeaving();
    tq::ShowPanel(LoadingPanel());
    engine().time().SetScale(1);
    StartRoutine(LoadHomeScene());
}

// Leaves the stored SelectedLevel as it is, unlike NextLevel, and loads the same scene.
void GamePlayManager::RestartClick() {
    BeginLeaving();
    tq::ShowPanel(LoadingPanel());
    engine().time().SetScale(1);
    StartRoutine(LoadGamePlay());
}

void GamePlayManager::NextLevel() {
    BeginLeaving();
    engine().time().SetScale(1);
    if (DataManager* d = Data()) {
        const LevelController* levels = LevelController::GetInstance();
        const std::int64_t count = levels != nullptr ? static_cast<std::int64_t>(levels->levels.size()) : 0;
        std::int32_t next = SaturatingAdd(d->SelectedLevel(), 1);
        // After the last level the choice goes back to the first: with 10 levels, 9 + 1 = 10
        // becomes 0. Without a level controller the count is 0, so level 0 is chosen as well.
        if (next >= count) next = 0;
        d->SetSelectedLevel(next);
    }
    tq::ShowPanel(LoadingPanel());
    StartRoutine(LoadGamePlay());
}

// ------------------------------------------------------------------ rewarded ads

void GamePlayManager::ShowAdForDoubleReward() {
    if (!adHandler) return;
    tq::Ref<GamePlayManager> self(this);
    // Nothing is paid when the ad is requested; the payment happens only in the callback.
    adHandler->ShowBothRADs([self] {
        if (self) self->AfterRewardedAdGiveReward();
    });
}

// Takes the amount from the label on the complete panel and stores twice that: with 45 shown, 90
// is added to the coins and the label then reads 90. Text that does not parse, a missing
// DataManager or a win that was not stored ends it with a log line and no payment.
void GamePlayManager::AfterRewardedAdGiveReward() {
    const std::string shown = totalRewardText ? totalRewardText->GetText() : std::string();
    std::int32_t total = 0;
    if (!NumberText::ParseInt32(shown, total)) {
        engine().log().Error("GamePlayManager: the total reward text \"" + shown + "\" is not a whole number; nothing is paid");
        return;
    }
    DataManager* d = Data();
    if (d == nullptr) {
        engine().log().Error("GamePlayManager: no DataManager; the double reward is not paid");
        return;
    }
    if (winLost) {
        engine().log().Error("GamePlayManager: the level's win was not stored; the double reward is not paid");
        return;
    }
    const std::int32_t doubled = NumberText::SaturatingMul(total, 2);
    tq::SaveTransaction tx(engine().SharedStore());  // its own commit tells whether the doubled reward was stored
    d->SetCoins(SaturatingAdd(d->Coins(), doubled));
    // The label is rewritten only after a successful commit, so it does not show coins that were
    // not stored.
    if (const tq::WriteStatus stored = tx.Commit(); !stored) {
        engine().store().Report(stored);
        return;  // the panel keeps the total that was paid
    }
    totalRewardText->SetText(std::to_string(doubled));
}

void GamePlayManager::ShowVideoAdForSkip() {
    if (!adHandler) return;
    tq::Ref<GamePlayManager> self(this);
    adHandler->ShowBothRADs([self] {
        if (self) self->AfterRewardedAdSkipLvl();
    });
}

// Moves the stored selection on and reloads, but leaves UnlockedLevels and the coins alone: a
// skipped level does not count as won.
void GamePlayManager::AfterRewardedAdSkipLvl() {
    BeginLeaving();
    engine().time().SetScale(1);
    if (DataManager* d = Data()) {
        const LevelController* levels = LevelController::GetInstance();
        const std::int64_t count = levels != nullptr ? static_cast<std::int64_t>(levels->levels.size()) : 0;
        std::int32_t next = SaturatingAdd(d->SelectedLevel(), 1);
        if (next >= 2 * count) next = 0;
        d->SetSelectedLevel(next);
    }
    tq::ShowPanel(LoadingPanel());
    StartRoutine(LoadGamePlay());
}

// ------------------------------------------------------------------ other operations

void GamePlayManager::ResetPosition() {
    const LevelController* levels = LevelController::GetInstance();
    // Without a level controller, a current vehicle or a reset point the call does nothing.
    if (levels == nullptr || !levels->currentVehicle || !playerPositionToReset) return;
    const tq::Transform& point = playerPositionToReset->transform();
    // Only position and rotation are written here; no velocity is set.
    levels->currentVehicle->transform().SetPositionAndRotation(point.position(), point.rotation());
}

// Sends the text as given, without the level and mode prefix that SendLevelEvent builds.
void GamePlayManager::AnalyticsLog(std::string log) {
    if (adHandler) adHandler->Log_Analytics_Event(log);
}
