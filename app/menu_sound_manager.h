#pragma once
// The menu scene's sound: its music source and effects source follow the stored volumes through
// the data store's volume callbacks, and the master listener volume follows the sound switch.

#include "app/data_manager.h"
#include "app/volume_subscription.h"
#include "engine/audio.h"
#include "engine/component.h"

class MenuSoundManager : public tq::Component {
public:
    TQ_TYPE_NAME("MenuSoundManager")

    static tq::Ref<MenuSoundManager> instance;
    // The slot; when it is empty, logs "WARRING: MISSING Instance", searches the loaded scenes and
    // fills it. Null when there is none.
    static MenuSoundManager* Instance();

    tq::AudioClipRef buttonClickAudioClip;
    tq::Ref<tq::AudioSource> bgMusicAudioSource;
    tq::Ref<tq::AudioSource> sfxAudioSource;
    tq::Ref<DataManager> dataManager;  // taken when enabled

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    // Master listener volume 1 while the stored switch is on (not 0), else 0.
    void SoundOnOff();
    void UpdateMusicVolume(float volume);
    void UpdateSoundVolume(float volume);
    void PlaySfxButtonClick();
    void PlaySfxSounds(tq::AudioClipRef clip);

    static void Bind(tq::ClassBinder<MenuSoundManager>& b) {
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

private:
    DataManager* Data();
    VolumeSubscription volumes_;
};
