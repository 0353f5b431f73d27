#include "app/menu_sound_manager.h"

#include "engine/engine.h"

tq::Ref<MenuSoundManager> MenuSoundManager::instance;

TQ_REGISTER(MenuSoundManager);

MenuSoundManager* MenuSoundManager::Instance() {
    if (!instance) {
        tq::Debug::Log("WARRING: MISSING Instance");
        instance = tq::FindObjectOfType<MenuSoundManager>(true);
    }
    return instance.get();
}

DataManager* MenuSoundManager::Data() {
    if (!dataManager) dataManager = DataManager::Instance();
    return dataManager.get();
}

void MenuSoundManager::OnEnable() {
    dataManager = DataManager::Instance();
    tq::Ref<MenuSoundManager> self(this);
    volumes_.Subscribe(
        dataManager.get(), [self](float v) { if (self) self->UpdateMusicVolume(v); },
        [self](float v) { if (self) self->UpdateSoundVolume(v); });
}

void MenuSoundManager::OnDisable() { volumes_.Unsubscribe(); }

void MenuSoundManager::Start() {
    instance = this;
    if (DataManager* d = Data()) {
        UpdateMusicVolume(d->MusicVolume());
        UpdateSoundVolume(d->SFXVolume());
    }
    SoundOnOff();
}

void MenuSoundManager::SoundOnOff() {
    DataManager* d = Data();
    if (d == nullptr) {
        tq::Debug::LogError("MenuSoundManager: no DataManager; the sound switch is not applied");
        return;
    }
    tq::AudioListener::SetVolume(d->SoundOnOff() != 0 ? 1.0f : 0.0f);
}

void MenuSoundManager::UpdateMusicVolume(float volume) {
    if (bgMusicAudioSource) bgMusicAudioSource->SetVolume(volume);
    SoundOnOff();
}

void MenuSoundManager::UpdateSoundVolume(float volume) {
    if (sfxAudioSource) sfxAudioSource->SetVolume(volume);
    SoundOnOff();
}

void MenuSoundManager::PlaySfxButtonClick() {
    if (sfxAudioSource && buttonClickAudioClip) sfxAudioSource->PlayOneShot(buttonClickAudioClip);
}

void MenuSoundManager::PlaySfxSounds(tq::AudioClipRef clip) {
    if (!sfxAudioSource) return;
    sfxAudioSource->PlayOneShot(clip);
    SoundOnOff();
}
