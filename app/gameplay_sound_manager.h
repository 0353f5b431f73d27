#pragma once
// The gameplay scene's sound: as the menu's (volumes through the data store's callbacks, the
// listener volume from the sound switch), plus the checkpoint sound and the mute of the pause and
// result panels. Every source in `allAudioSourceList` follows the music volume.
#include <vector>

#include "app/data_manager.h"
#include "app/volume_subscription.h"
#include "engine/audio.h"
#include "engine/component.h"

class GamePlaySoundManager : public tq::Component {
public:
    TQ_TYPE_NAME("GamePlaySoundManager")

    // Filled on first use through Instance.
    static tq::Ref<GamePlaySoundManager> instance;
    // The slot; when it is empty, logs "WARRING: MISSING Instance", searches the loaded scenes and
    // fills it. Null when there is none.
    static GamePlaySoundManager* Instance();

    tq::Ref<tq::AudioSource> bgMusicAudioSource;
    tq::Ref<tq::AudioSource> sfxAudioSource;
    std::vector<tq::Ref<tq::AudioSource>> allAudioSourceList;  // refilled at the first frame
    tq::AudioClipRef buttonClickAudioClip;
    tq::AudioClipRef CheckPointSound;
    tq::Ref<DataManager> dataManager;  // taken when enabled

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void SoundOnOff();
    // Master listener volume 0 (pause and result panels).
    void SoundOff();
    void UpdateMusicVolume(float volume);
    void UpdateSoundVolume(float volume);
    void PlaySfxButtonClick();
    void PlaySfxSounds(tq::AudioClipRef clip);
    void PlayCheckPointSound();

    static void Bind(tq::ClassBinder<GamePlaySoundManager>& b) {
        b.Field("bgMusicAudioSource", &GamePlaySoundManager::bgMusicAudioSource);
        b.Field("sfxAudioSource", &GamePlaySoundManager::sfxAudioSource);
        b.Field("allAudioSourceList", &GamePlaySoundManager::allAudioSourceList);
        b.Field("buttonClickAudioClip", &GamePlaySoundManager::buttonClickAudioClip);
        b.Field("CheckPointSound", &GamePlaySoundManager::CheckPointSound);
        b.Field("dataManager", &GamePlaySoundManager::dataManager);
        b.Operation("SoundOnOff", &GamePlaySoundManager::SoundOnOff);
        b.Operation("SoundOff", &GamePlaySoundManager::SoundOff);
        b.Operation("UpdateMusicVolume", &GamePlaySoundManager::UpdateMusicVolume);
        b.Operation("UpdateSoundVolume", &GamePlaySoundManager::UpdateSoundVolume);
        b.Operation("PlaySfxButtonClick", &GamePlaySoundManager::PlaySfxButtonClick);
        b.Operation("PlaySfxSounds", &GamePlaySoundManager::PlaySfxSounds);
        b.Operation("PlayCheckPointSound", &GamePlaySoundManager::PlayCheckPointSound);
    }

private:
    DataManager* Data();
    VolumeSubscription volumes_;
};
