#pragma once
// The menu scene's sound: its music source and effects source follow the stored volumes through
// the data store's volume callbacks, and the master listener volume follows the sound switch.

#include "app/scene_sound_manager.h"
#include "engine/audio.h"

class MenuSoundManager : public SceneSoundManager<MenuSoundManager> {
public:
    TQ_TYPE_NAME("MenuSoundManager")

    void OnFirstFrame() override;

    void UpdateMusicVolume(float volume);
    void PlaySfxButtonClick();
    void PlaySfxSounds(tq::SoundClipRef clip);

    static void Bind(tq::ClassBinder<MenuSoundManager>& b) {
        b.OnePerObject();
        b.Field("buttonClickAudioClip", &MenuSoundManager::buttonClickAudioClip);
        b.Field("bgMusicAudioSource", &MenuSoundManager::bgMusicAudioSource);
        b.Field("sfxAudioSource", &MenuSoundManager::sfxAudioSource);
        b.Field("dataManager", &MenuSoundManager::dataManager);
        b.Operation("SoundOnOff", &MenuSoundManager::SoundOnOff);
        b.Operation("UpdateMusicVolume", &MenuSoundManager::UpdateMusicVolume);
        b.Operation("UpdateSoundVolume", &MenuSoundManager::UpdateSoundVolume);
        b.Operation("PlaySfxButtonClick", &MenuSoundManager::PlaySfxButtonClick);
        b.Operation("PlaySfxSounds", &MenuSoundManager::PlaySfxSounds);
    }
};
