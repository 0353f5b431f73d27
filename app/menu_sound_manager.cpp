/*
 * Plays the menu's effects and applies its music volume, re-applying the sound switch after each
 * volume change.
 */
#include "app/menu_sound_manager.h"

#include "engine/engine.h"

TQ_REGISTER(MenuSoundManager);

void MenuSoundManager::OnFirstFrame() {
    // Filling the slot here spares Instance its scene search.
    instance = this;
    ApplyStoredSound();
}

void MenuSoundManager::UpdateMusicVolume(float volume) {
    if (bgMusicAudioSource) bgMusicAudioSource->SetVolume(volume);
    SoundOnOff();
}

void MenuSoundManager::PlaySfxButtonClick() {
    // Unlike PlaySfxSounds, a click leaves the listener volume alone.
    if (sfxAudioSource && buttonClickAudioClip) sfxAudioSource->PlayOnce(buttonClickAudioClip);
}

void MenuSoundManager::PlaySfxSounds(tq::SoundClipRef clip) {
    if (!sfxAudioSource) return;
    sfxAudioSource->PlayOnce(clip);
    SoundOnOff();
}
