/*
 * Moves the sound and graphics choices between the data store and the panel's widgets. A button
 * handler writes the store first and then repaints the rows and sliders from it, so the panel
 * shows what was stored. A slider works the other way: its change event writes the volume and then
 * re-derives the sound switch from both volumes. Setting a slider from code can raise that same
 * event, so the button handlers also pass through the volume handlers. Each path fetches the store
 * through Data() and gives up when there is none.
 */
#include "menu/game_setting.h"

#include "app/gameplay_sound_manager.h"
#include "app/graphics_quality.h"
#include "app/menu_sound_manager.h"
#include "engine/engine.h"
#include "engine/save_transaction.h"

tq::Ref<GameSetting> GameSetting::instance;

TQ_REGISTER(SettingButtons);
TQ_REGISTER(GameSetting);

GameSetting* GameSetting::GetInstance() {
    if (!instance) {
        tq::Engine::Current().log().Error("WARRING: MISSING Instance");
        instance = tq::Engine::Current().FindComponent<GameSetting>(true);
    }
    return instance.get();
}

void GameSetting::OnCreate() { instance = this; }

// Sends the stored graphics level through SwitchGraphics, which writes it back unchanged, applies
// it and repaints the whole panel, sound included.
void GameSetting::OnFirstFrame() {
    dataManager = DataManager::GetInstance();
    // The first refresh shows the stored settings: a pause panel opening with it stays silent.
    const GamePlaySoundManager::QuietRefresh quiet;
    if (DataManager* d = Data()) SwitchGraphics(d->SelectedGraphics());
}

DataManager* GameSetting::Data() {
    if (!dataManager) dataManager = DataManager::GetInstance();
    if (!dataManager) engine().log().Error("GameSetting on " + object().Path() + ": no DataManager; settings are not stored");
    return dataManager.get();
}

void GameSetting::Mark(SettingButtons& row, int index, const char* what) {
    for (const auto& image : row.buttons)
        if (image) image->sprite = defaultSprite;
    // The rows come from scene data, so a stored index may have no button: with three buttons, -1
    // and 3 both end here and leave the row wholly unmarked.
    if (index < 0 || static_cast<std::size_t>(index) >= row.buttons.size()) {
        engine().log().Error("GameSetting on " + object().Path() + ": stored " + what + " " + std::to_string(index) +
                             " has no button to mark");
        return;
    }
    if (const auto& image = row.buttons[static_cast<std::size_t>(index)]) image->sprite = selected;
}

// Applies the level read back from the store instead of n, so the engine follows the value that
// was kept.
void GameSetting::SwitchGraphics(int n) {
    DataManager* d = Data();
    if (d == nullptr) return;
    d->SetSelectedGraphics(n);
    GraphicsQuality::Apply(engine(), d->SelectedGraphics());
    ResetButtonState();
}

void GameSetting::ResetButtonState() {
    DataManager* d = Data();
    if (d == nullptr) return;
    for (const auto& image : soundButtons.buttons)
        if (image) image->sprite = defaultSprite;
    Mark(graphicButtons, d->SelectedGraphics(), "SelectedGraphics");
    SoundOnOffInGame();
}

void GameSetting::SoundOnOffInGame() {
    DataManager* d = Data();
    if (d == nullptr) return;
    Mark(soundButtons, d->SoundOnOff(), "SoundOnOff");
    if (musicSlider) musicSlider->SetValue(d->MusicVolume());
    if (soundSlider) soundSlider->SetValue(d->SFXVolume());
    // The menu's sound manager takes precedence; the gameplay one is told only when there is no
    // menu manager.
    if (MenuSoundManager* menu = MenuSoundManager::Instance()) {
        menu->SoundOnOff();
    } else if (GamePlaySoundManager* gameplay = GamePlaySoundManager::Instance()) {
        gameplay->SoundOnOff();
    }
}

void GameSetting::SoundOn() {
    DataManager* d = Data();
    if (d == nullptr) return;
    const tq::SaveTransaction tx(engine().SharedStore());  // the switch and both volumes together
    // Stored before the sliders move, because their events re-derive the switch: 0.7 and 1.0 both
    // reach kMinAudible and so confirm the 1.
    d->SetSoundOnOff(1);
    if (musicSlider) musicSlider->SetValue(kDefaultMusic);
    if (soundSlider) soundSlider->SetValue(kDefaultSfx);
    SoundOnOffInGame();
}

void GameSetting::SoundOff() {
    DataManager* d = Data();
    if (d == nullptr) return;
    const tq::SaveTransaction tx(engine().SharedStore());  // the switch and both volumes together
    d->SetSoundOnOff(0);
    // With effects still at 1.0, the music event finds one volume above 0 and a change below
    // kMinAudible, so it leaves the switch alone. The effects event then finds both at 0 and
    // confirms off.
    if (musicSlider) musicSlider->SetValue(0);
    if (soundSlider) soundSlider->SetValue(0);
    SoundOnOffInGame();
}

// Between the two cases the switch keeps its state: music dragged to 0.05 with effects at 0
// neither turns it off nor on.
void GameSetting::RederiveSwitch(float changed) {
    DataManager* d = Data();
    if (d == nullptr) return;
    if (d->MusicVolume() == 0 && d->SFXVolume() == 0) {
        d->SetSoundOnOff(0);
        Mark(soundButtons, 0, "sound button");
    } else if (changed >= kMinAudible) {
        d->SetSoundOnOff(1);
        Mark(soundButtons, 1, "sound button");
    }
}

void GameSetting::ChangeMusicVolume() {
    DataManager* d = Data();
    if (d == nullptr) return;
    const tq::SaveTransaction tx(engine().SharedStore());  // the volume and the switch it re-derives together
    if (musicSlider) d->SetMusicVolume(musicSlider->GetValue());
    // Judges the stored volume, so without a slider the switch is still re-derived from what the
    // store holds.
    RederiveSwitch(d->MusicVolume());
}

void GameSetting::ChangeSoundVolume() {
    DataManager* d = Data();
    if (d == nullptr) return;
    const tq::SaveTransaction tx(engine().SharedStore());  // the volume and the switch it re-derives together
    if (soundSlider) d->SetSFXVolume(soundSlider->GetValue());
    RederiveSwitch(d->SFXVolume());
}
