/*
 * Runs the gameplay scene's sound on top of the shared manager: music volume goes to a list of
 * sources, and silence set by SoundOff is lifted by SoundRestore.
 */
#include "app/gameplay_sound_manager.h"

#include "engine/engine.h"

TQ_REGISTER(GamePlaySoundManager);

void GamePlaySoundManager::OnFirstFrame() {
    // Refill before applying the stored volumes, since UpdateMusicVolume walks this list.
    allAudioSourceList.clear();
    allAudioSourceList.push_back(bgMusicAudioSource);
    ApplyStoredSound();
}

void GamePlaySoundManager::SoundOff() {
    silenced_ = true;
    tq::SoundListener::SetVolume(0);
}

void GamePlaySoundManager::SoundRestore() {
    // Cleared first; otherwise SoundOnOff would keep the listener at 0 during a QuietRefresh.
    silenced_ = false;
    SoundOnOff();
}

void GamePlaySoundManager::UpdateMusicVolume(float volume) {
    if (bgMusicAudioSource) bgMusicAudioSource->SetVolume(volume);
    for (const auto& source : allAudioSourceList)
        if (source) source->SetVolume(volume);
    SoundOnOff();
}

void GamePlaySoundManager::PlaySfxButtonClick() { PlaySfxSounds(buttonClickAudioClip); }

void GamePlaySoundManager::PlaySfxSounds(tq::SoundClipRef clip) {
    // As shipped, effects play only while the scene also has its button click clip.
    if (!sfxAudioSource || !buttonClickAudioClip) return;
    sfxAudioSource->PlayOnce(clip);
    SoundOnOff();
}

void GamePlaySoundManager::PlayCheckPointSound() { PlaySfxSounds(CheckPointSound); }
