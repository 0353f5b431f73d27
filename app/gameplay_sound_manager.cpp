#include "app/gameplay_sound_manager.h"

#include "engine/engine.h"

tq::Ref<GamePlaySoundManager> GamePlaySoundManager::instance;

TQ_REGISTER(GamePlaySoundManager);

GamePlaySoundManager* GamePlaySoundManager::Instance() {
    if (!instance) {
        tq::Debug::Log("WARRING: MISSING Instance");
        instance = tq::FindObjectOfType<GamePlaySoundManager>(true);
    }
    return instance.get();
}

DataManager* GamePlaySoundManager::Data() {
    if (!dataManager) dataManager = DataManager::Instance();
    return dataManager.get();
}

void GamePlaySoundManager::OnEnable() {
    dataManager = DataManager::Instance();
    tq::Ref<GamePlaySoundManager> self(this);
    volumes_.Subscribe(
        dataManager.get(), [self](float v) { if (self) self->UpdateMusicVolume(v); },
        [self](float v) { if (self) self->UpdateSoundVolume(v); });
}

void GamePlaySoundManager::OnDisable() { volumes_.Unsubscribe(); }

void GamePlaySoundManager::Start() {
    allAudioSourceList.clear();
    allAudioSourceList.push_back(bgMusicAudioSource);
    if (DataManager* d = Data()) {
        UpdateMusicVolume(d->MusicVolume());
        UpdateSoundVolume(d->SFXVolume());
    }
    SoundOnOff();
}

void GamePlaySoundManager::SoundOnOff() {
    DataManager* d = Data();
    if (d == nullptr) {
        tq::Debug::LogError("GamePlaySoundManager: no DataManager; the sound switch is not applied");
        return;
    }
    tq::AudioListener::SetVolume(d->SoundOnOff() != 0 ? 1.0f : 0.0f);
}

void GamePlaySoundManager::SoundOff() { tq::AudioListener::SetVolume(0); }

void GamePlaySoundManager::UpdateMusicVolume(float volume) {
    if (bgMusicAudioSource) bgMusicAudioSource->SetVolume(volume);
    for (const auto& source : allAudioSourceList)
        if (source) source->SetVolume(volume);
    SoundOnOff();
}

void GamePlaySoundManager::UpdateSoundVolume(float volume) {
    if (sfxAudioSource) sfxAudioSource->SetVolume(volume);
    SoundOnOff();
}

void GamePlaySoundManager::PlaySfxButtonClick() { PlaySfxSounds(buttonClickAudioClip); }

void GamePlaySoundManager::PlaySfxSounds(tq::AudioClipRef clip) {
    // As shipped, effects play only while the scene also has its button click clip.
    if (!sfxAudioSource || !buttonClickAudioClip) return;
    sfxAudioSource->PlayOneShot(clip);
    SoundOnOff();
}

void GamePlaySoundManager::PlayCheckPointSound() { PlaySfxSounds(CheckPointSound); }
