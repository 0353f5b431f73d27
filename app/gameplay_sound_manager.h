#pragma once
// The gameplay scene's sound: as the menu's (volumes through the data store's callbacks, the
// listener volume from the sound switch), plus the checkpoint sound and the mute of the pause and
// result panels. Every source in `allAudioSourceList` follows the music volume.
#include <vector>

#include "app/scene_sound_manager.h"
#include "engine/audio.h"

class GamePlaySoundManager : public SceneSoundManager<GamePlaySoundManager> {
public:
    TQ_TYPE_NAME("GamePlaySoundManager")

    std::vector<tq::Ref<tq::SoundSource>> allAudioSourceList;  // refilled at the first frame
    tq::SoundClipRef CheckPointSound;

    void OnFirstFrame() override;

    // Master listener volume 0 (pause and result panels), kept there through the settings panel's
    // start-up refresh until SoundRestore; the player's own sound settings apply at once.
    void SoundOff();
    // Lifts the silence of SoundOff and applies the stored switch (resume).
    void SoundRestore();
    void UpdateMusicVolume(float volume);
    void PlaySfxButtonClick();
    void PlaySfxSounds(tq::SoundClipRef clip);
    void PlayCheckPointSound();

    static void Bind(tq::ClassBinder<GamePlaySoundManager>& b) {
        b.OnePerObject();
        b.Field("bgMusicAudioSource", &GamePlaySoundManager::bgMusicAudioSource);
        b.Field("sfxAudioSource", &GamePlaySoundManager::sfxAudioSource);
        b.Field("allAudioSourceList", &GamePlaySoundManager::allAudioSourceList);
        b.Field("buttonClickAudioClip", &GamePlaySoundManager::buttonClickAudioClip);
        b.Field("CheckPointSound", &GamePlaySoundManager::CheckPointSound);
        b.Field("dataManager", &GamePlaySoundManager::dataManager);
        b.Operation("SoundOnOff", &GamePlaySoundManager::SoundOnOff);
        b.Operation("SoundOff", &GamePlaySoundManager::SoundOff);
        b.Operation("SoundRestore", &GamePlaySoundManager::SoundRestore);
        b.Operation("UpdateMusicVolume", &GamePlaySoundManager::UpdateMusicVolume);
        b.Operation("UpdateSoundVolume", &GamePlaySoundManager::UpdateSoundVolume);
        b.Operation("PlaySfxButtonClick", &GamePlaySoundManager::PlaySfxButtonClick);
        b.Operation("PlaySfxSounds", &GamePlaySoundManager::PlaySfxSounds);
        b.Operation("PlayCheckPointSound", &GamePlaySoundManager::PlayCheckPointSound);
    }
};
